#pragma once
// What the benchmarks share: a widget application on the offscreen platform unless another is
// named, the median of their samples, and an Api whose tokens are read before timing starts.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <vector>

#include "core/api.h"
#include "kit/theme.h"
#include "kit/appearance.h"
#include "kit/scroll_bars.h"
#include "kit/foundation/animation.h"

namespace bench {

// Before the QApplication is made.
inline void offscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Once it is made: the fonts the screens draw with, the light theme and the thin scroll bars as
// the application installs them, and no animation between frames.
inline void prepareWidgets()
{
    kit::registerFonts();
    kit::foundation::setAnimationsEnabled(false);
    kit::theme::install(kit::veTheme(kit::Brightness::light), kit::veTheme(kit::Brightness::dark),
                        kit::Brightness::light);
    kit::useThinScrollBars();
}

inline double median(std::vector<double> v, double whenEmpty = 0)
{
    if (v.empty())
        return whenEmpty;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads the Api's stored tokens, driving the event loop until it has them (ten seconds at most).
inline void loadApi(core::Api& api)
{
    bool loaded = false;
    [](core::Api* a, bool* done) -> QCoro::Task<> {
        co_await a->load();
        *done = true;
    }(&api, &loaded);
    QElapsedTimer bound;
    bound.start();
    while (!loaded && bound.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace bench

// Every route of the tour with its content loaded, the window taken across both breakpoints and
// back (1280 -> 1000 -> 420 -> 1280): the client lives, each screen stands in the layout of the
// window's size and settles on its content again.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "kit/foundation/animation.h"
#include "kit/foundation/metrics.h"
#include "scaffold/screen.h"
#include "platform/time/timing.h"
#include "whole/tour/signed_in.h"
#include "whole/tour/stops.h"

using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

namespace {

class Resize : public tour::SignedIn<1280, 720> {
protected:
    // The screens shown now stand in the form the window's size asks for.
    QStringList misplaced(bool wide) const
    {
        QStringList out;
        for (Screen* s : _app.window()->findChildren<Screen*>()) {
            if (!s->isVisible() || PaneScope::kindOf(s) != PaneKind::page)
                continue;
            if ((s->form() == Screen::Form::wide) != wide)
                out << s->fields().title.value_or(QStringLiteral("a screen"));
        }
        return out;
    }
};

TEST_F(Resize, EveryRouteCrossesBothBreakpointsAndBack)
{
    const QSize sizes[] = {{1000, 720}, {420, 860}, {1280, 720}};
    for (const tour::Stop& stop : tour::stops) {
        const QString path = QString::fromLatin1(stop.path);
        _app.router()->go(path);
        ASSERT_TRUE(test::waitUntil([&] { return _app.router()->location() == path; }, 3000)) << stop.path;
        EXPECT_TRUE(_app.settle()) << stop.path << ": still loading at 1280";
        for (const QSize size : sizes) {
            _app.window()->resize(size);
            const std::string where = std::string(stop.path) + " at " + std::to_string(size.width());
            EXPECT_TRUE(_app.settle()) << where << ": still loading";
            EXPECT_EQ(_app.router()->location(), path) << where;
            EXPECT_EQ(misplaced(size.width() >= kWideMinWidth), QStringList()) << where;
        }
    }
}

} // namespace

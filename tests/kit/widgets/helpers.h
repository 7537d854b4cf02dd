#pragma once
// Small shared pieces of the kit tests: a shown window, a gate an action waits on, and the
// toast on screen.
#include "kit/theme.h"
#include "kit/appearance.h"
#include "kit/toast.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFontDatabase>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace kittest {

inline void loadFonts()
{
    static const bool done = [] {
        kit::registerFonts();
        return true;
    }();
    (void)done;
}

// A shown top-level window of the given size.
struct Window {
    QWidget w;
    explicit Window(QSize size = {800, 600})
    {
        loadFonts();
        kit::theme::apply(kit::veTheme(kit::Brightness::light));
        w.resize(size);
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
    }
    void resize(QSize size)
    {
        w.resize(size);
        (void)QTest::qWaitFor([&] { return w.size() == size; }, 2000);
        QCoreApplication::processEvents();
    }
};

// What an action awaits until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// The text of the toast on the window, or a null text when none shows.
inline QString toastText(QWidget* window)
{
    kit::ToastHost* host = kit::ToastHost::of(window);
    return host && host->current() && host->current()->isVisible() ? host->current()->text() : QString();
}

// Visible toasts among the window's children.
inline int visibleToasts(QWidget* window)
{
    int n = 0;
    for (kit::Toast* t : window->findChildren<kit::Toast*>())
        n += t->isVisible() ? 1 : 0;
    return n;
}

} // namespace kittest

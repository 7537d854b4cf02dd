#pragma once
// How the window adapts to its size: the place a screen is shown in (PaneKind, carried down the
// tree by PaneScope), the opener that lets a list show an item in its own pane, how screens
// open and leave in every layout, and the router pages that show a route as a slide-over
// panel or a centred dialog on the window's overlay host.
//
// The router's page builder chooses the page when it builds it:
//     if (wideWindow(state.navigator))
//         return new SlideOverPage(screen, state.pageKey);
//     return new platform::router::Page(screen, state.pageKey);
// and a router made with a WidePresenter shows slide-over and dialog pages as overlays.
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/router/page.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/overlay.h"

namespace platform::router {
class Router;
}

namespace kit {

// Where a screen is shown: a whole page (phone or wide), the detail pane beside a list, a
// slide-over panel, a dialog card.
enum class PaneKind { page, pane, slide, dialog };

// Tells the screens below it where they are shown. Looked up from below (kindOf); a change of
// kind is announced (kindChanged), a change of onClose is not.
class PaneScope : public QWidget {
    Q_OBJECT
public:
    PaneScope(PaneKind kind, QWidget* child, std::function<void()> onClose = {}, QWidget* parent = nullptr);

    PaneKind kind() const { return _kind; }
    void setKind(PaneKind kind);
    const std::function<void()>& onClose() const { return _onClose; }
    void setOnClose(std::function<void()> onClose) { _onClose = std::move(onClose); }
    QWidget* child() const { return _child; }
    void setChild(QWidget* child);

    // The nearest scope above `context`, or null.
    static PaneScope* of(const QWidget* context);
    // Its kind; page when there is none. To follow changes, connect to of(context)'s
    // kindChanged once the widget stands in its place.
    static PaneKind kindOf(const QWidget* context);

signals:
    void kindChanged(PaneKind kind);

private:
    PaneKind _kind;
    std::function<void()> _onClose;
    QPointer<QWidget> _child;
};

// Put above a list screen's rows: `open` gets a path and gives true when the screen showed it
// itself (in its detail pane); `path` is what that pane shows now. pathChanged fires only when
// the path differs.
class Opener : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<bool(const QString& path)>;

    Opener(Open open, std::optional<QString> path, QWidget* child, QWidget* parent = nullptr);

    const std::optional<QString>& path() const { return _path; }
    void setPath(std::optional<QString> path);
    void setOpen(Open open) { _open = std::move(open); }
    // False when there is no callback.
    bool open(const QString& path) const { return _open && _open(path); }
    QWidget* child() const { return _child; }
    void setChild(QWidget* child);

    // The opener of `context`: itself, the nearest one above it, or else one among its own
    // children (a screen that owns its opener); null when there is none.
    static Opener* of(const QWidget* context);

signals:
    void pathChanged(const std::optional<QString>& path);

private:
    Open _open;
    std::optional<QString> _path;
    QPointer<QWidget> _child;
};

// The size classes of the window that holds `context`. Both read the current size; a widget
// that must follow a crossing connects to metrics(context)'s wideChanged / fullChanged.
namespace WideContext {
// At least 900 wide and 480 high.
bool isWide(const QWidget* context);
// Wide and at least 1200 wide.
bool isFull(const QWidget* context);
foundation::WindowMetrics* metrics(QWidget* context);
} // namespace WideContext

namespace wide {

// The router that `context` belongs to: its page's, else the router whose root stack stands in
// the same window (a sheet or pop-over lies outside every page). Null when there is none.
platform::router::Router* routerOf(const QWidget* context);

// Opens an application path from a row: the nearest Opener may take it; otherwise it is
// pushed on the router.
void openPath(const QWidget* context, const QString& path);

// Leaves the current screen at once, asking nobody (after a save, a delete or any action that
// ends the screen): in a detail pane runs the pane's onClose (nothing without one); elsewhere
// pops the top route, or goes to "/home" when nothing can be popped.
void leave(const QWidget* context);
// The person's close or back button: a slide-over or dialog that holds unsent work asks the
// discard question first, as Esc does; a page asks its own pop check (Page::setMayPop) and
// stays when that refuses. Then leaves.
void close(const QWidget* context);

// The identifier right after `prefix` in `location`: none when the rest is empty, holds "/" or
// "?", or is "new" ("/task/new" is a form, not a task).
std::optional<QString> idIn(const QString& location, const QString& prefix);

// True when the nearest Opener above `context` has `path` open; false without one. A row that
// asks follows the opener's pathChanged to redraw when the open item changes.
bool isOpenHere(const QWidget* context, const QString& path);

// The router's current location as seen from `context`, without its query; "" without a router.
QString currentPath(const QWidget* context);

// The slide-over panel's width in a window `windowWidth` wide: all of it below 900, 560 up
// to 1199, 480 from 1200.
int slideOverWidth(int windowWidth);
// Room kept around a dialog card: 16 at the sides; 40 above and below when the window is
// more than 700 high, else 16.
QMargins dialogMargins(QSize window);

} // namespace wide

// The kinds of router page (platform::router::Page::kind) that WidePresenter tells apart.
enum class PageKind : int {
    standard = platform::router::Page::defaultKind, // the phone's page, in the stack
    plain = 1,                                      // a wide page: in the stack, no transition, opaque
    slide = 2,                                      // SlideOverPage
    dialog = 3,                                     // DialogPage
};
PageKind pageKindOf(const platform::router::Page* page);

// A route shown as a centred dialog card at most `maxWidth` wide: black barrier at 0x73 that
// a tap does not dismiss, fading in over 150 ms and out over 120 ms. The screen stands in a
// PaneScope of kind dialog.
class DialogPage : public platform::router::Page {
    Q_OBJECT
public:
    DialogPage(QWidget* screen, QString key, qreal maxWidth);

    QWidget* screen() const { return _screen; }
    qreal maxWidth() const { return _maxWidth; }
    // The overlay the page is shown in.
    static foundation::OverlayOptions overlayOptions(qreal maxWidth);

private:
    QPointer<QWidget> _screen;
    qreal _maxWidth;
};

// A route shown as a panel at the right edge, full height, as wide as slideOverWidth gives:
// black barrier at 0x52 whose tap is a back action, sliding in from a quarter of its width
// while fading in over 180 ms, out over 140 ms. The screen stands in a PaneScope of kind slide.
class SlideOverPage : public platform::router::Page {
    Q_OBJECT
public:
    SlideOverPage(QWidget* screen, QString key);

    QWidget* screen() const { return _screen; }
    static foundation::OverlayOptions overlayOptions();

private:
    QPointer<QWidget> _screen;
};

// Shows a navigator's pages: slide-over and dialog pages as layers of the window's overlay
// host, the others in the stack. A page pushed above a layer covers the window as a layer of
// its own, so it shows above the panel or dialog below it. Esc and the slide-over's barrier
// are back actions (Router::maybePop): a page that refuses stays.
class WidePresenter : public platform::router::PagePresenter {
public:
    void present(platform::router::Navigator& navigator, const platform::router::StackChange& change) override;
};

} // namespace kit

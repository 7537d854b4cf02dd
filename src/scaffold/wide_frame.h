#pragma once
// The frame of every page on a wide window: the side bar with the application's areas on the
// left; to its right the top bar (back, title, search, the inbox bell, the screen's actions,
// its "new" button), the connection strip, an optional banner, the body and an optional footer.
// Screen builds it for its wide form; a screen that needs a banner builds it itself.
//
// Also here: the area of a path that the side bar highlights, and the inbox pop-over of the bell.
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "api/models/tasks.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "scaffold/bars.h"

class QVBoxLayout;
namespace platform::state {
class ConsumerRef;
}

namespace scaffold {

class LiveStrip;

// The path of the side-bar entry that a route's path belongs to, or "": the first prefix that
// the path starts with decides ("/project" takes "/projects" and "/project/7").
QString areaOf(const QString& path);

// One side-bar entry.
struct Nav {
    QString label;
    kit::foundation::Icon icon = kit::foundation::Icon::none;         // not selected
    kit::foundation::Icon selectedIcon = kit::foundation::Icon::none; // selected
    QString path;                                                     // what a tap goes to
    qint64 badge = 0;                                                 // 0: none
    bool company = false;                                             // under the "Company" heading
    bool operator==(const Nav&) const = default;
};

// The entries a user sees, in order: eight main and three company entries for an owner, seven
// and two for anyone else, with their badges.
QList<Nav> navEntries(bool owner, const api::models::Badges& badges);
// The index of the entry selected for `area` (areaOf the current path), or -1: a main entry
// whose path is the area, "Numbers" for any area that starts with "/stats", a company entry
// whose path is the area.
int selectedNav(const QList<Nav>& entries, const QString& area);
// "<label>", or "<label>, <badge> waiting" from a badge of 1.
QString spokenLabel(const Nav& nav);

// A top bar action that pushes `path`: the way, on a wide window, to a screen that the phone
// reaches from More (which the wide frame does not show). Named "topBar.link:<path>".
QWidget* linkButton(const QString& label, kit::foundation::Icon icon, const QString& path);

// The search box's width in a top bar whose content is `innerWidth` wide: 30 %, within 200..320.
int searchBoxWidth(int innerWidth);
// Whether the top bar above `context` shows its back button: only when its route is not the
// first of its navigator.
bool showsBack(const QWidget* context);

// Opens the inbox pop-over over the window of `context` and completes when it closes. Opening a
// notice closes it first, then pushes the notice's path when `context` is still shown.
QCoro::Task<> showInbox(QWidget* context);

// What the pop-over shows: the inbox panel, made with the callback that opens a path. The
// application installs it (the kit knows no screen); without one the pop-over is empty.
using InboxPanelMaker = std::function<QWidget*(std::function<void(const QString& path)> open)>;
void setInboxPanel(InboxPanelMaker maker);

struct TopButtonFields {
    QString label = {};
    std::function<void()> onTap = {};
};

// The plus button at the right end of the top bar: 44 high, radius 10, a plus of 20.
class TopButton : public PlusButton {
    Q_OBJECT
public:
    explicit TopButton(TopButtonFields fields, QWidget* parent = nullptr);
};

// The side bar: 64 wide with icons only when compact, 232 with labels otherwise. It follows
// the session, the owner flag, the badges and the route, and the window's full breakpoint.
class SideBar : public QWidget {
    Q_OBJECT
public:
    explicit SideBar(QWidget* parent = nullptr);
    ~SideBar() override;

    bool compact() const { return _compact; }
    void setCompact(bool compact);
    // The highlighted area now.
    QString area() const { return _area; }
    const QList<Nav>& entries() const { return _entries; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void rebuild();
    void switchCompany();
    QWidget* buildHead();
    QWidget* buildFoot();

    bool _compact = false;
    QString _area;
    QList<Nav> _entries;
    QString _orgName;
    QString _orgId;
    QList<std::pair<QString, QString>> _orgs; // (id, name)
    QString _userName;
    QString _userId;
    QString _role;
    bool _signedIn = false;
    QPointer<QWidget> _inner;
    QPointer<QObject> _followed; // the router whose location it follows
    QPointer<QObject> _metrics;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

struct WideFrameFields {
    std::optional<QString> title = {};
    std::optional<QString> subtitle = {};
    QWidget* titleView = nullptr; // in place of the title text
    QList<QWidget*> actions = {}; // after the bell
    std::optional<NewButtonFields> newButton = {};
    QWidget* banner = nullptr; // under the connection strip
    QWidget* body = nullptr;
    QWidget* footer = nullptr;
};

class WideFrame : public QWidget {
    Q_OBJECT
public:
    explicit WideFrame(WideFrameFields fields, QWidget* parent = nullptr);

    SideBar* sideBar() const { return _side; }
    // The top bar (objectName "topBar"); its parts are "topBar.back", "topBar.title",
    // "topBar.subtitle", "searchBox", "topBar.bell", "topBar.bellBadge" and "topButton".
    QWidget* topBar() const { return _top; }
    LiveStrip* liveStrip() const { return _strip; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Tab in reading order: the side bar, the top bar, then the content, whichever of them
    // was built (or rebuilt) last.
    bool focusNextPrevChild(bool next) override;

private:
    SideBar* _side;
    QWidget* _top;
    LiveStrip* _strip;
};

} // namespace scaffold

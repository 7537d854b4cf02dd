#pragma once
// A declarative router for Qt Widgets: an ordered route table, one shell with branches that
// keep their own page stacks, a redirect run before every navigation, and go/push/replace/pop.
// Runs on the UI thread; navigations asked for while one is running are queued behind it.
//
//   Router router({
//       .routes = {
//           Route{.path = "/signin", .builder = [](const RouteState&) { return new SignIn; }},
//           ShellRoute{.branches = {ShellBranch{.routes = {Route{.path = "/home", .builder = home}}}, ...},
//                      .builder = [](NavigationShell& s) { return new Frame(&s); }},
//           Route{.path = "/task/:id", .pageBuilder = [](const RouteState& s) {
//               return new Page(new Task(s.param("id")), s.pageKey, slideKind); }},
//       },
//       .initialLocation = "/home",
//       .redirect = [](const Location& loc) -> std::optional<QString> { ... loc.path ... },
//   });
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "platform/router/location.h"
#include "platform/router/page.h"
#include "platform/router/shell.h"

namespace platform::router {

class Router;

// What a builder gets: where the page stands and what the location says.
struct RouteState {
    Location location;              // location.path is the matched location (no query)
    QHash<QString, QString> params; // path parameters, percent-decoded
    QString pattern;                // the matched route's pattern ("/task/:id")
    QString pageKey;                // stable for the page's life, unique in its stack
    QString error;                  // error pages only: what went wrong
    Router* router = nullptr;
    Navigator* navigator = nullptr; // the stack the page will stand in

    QString param(const QString& name) const { return params.value(name); }
    std::optional<QString> query(const QString& name) const { return location.queryValue(name); }
};

using Builder = std::function<QWidget*(const RouteState&)>;
using PageBuilder = std::function<Page*(const RouteState&)>;
using ShellBuilder = std::function<QWidget*(NavigationShell&)>;
// Another location to go to instead, or none to stay.
using Redirect = std::function<std::optional<QString>(const Location&)>;

// A route: `builder` gives a screen that the router wraps in its default page; `pageBuilder`
// gives the page itself (and so chooses its kind). Set one of the two.
struct Route {
    QString path = {};
    Builder builder = {};
    PageBuilder pageBuilder = {};
};

// One branch of the shell: its routes, and the location it starts at and goes back to
// (the first route's path when empty).
struct ShellBranch {
    QList<Route> routes = {};
    QString initialLocation = {};
};

// The shell: its branches, and the builder of the widget around them (which must place the
// NavigationShell it is given; without a builder the branches are shown bare).
struct ShellRoute {
    QList<ShellBranch> branches = {};
    ShellBuilder builder = {};
};

using RouteEntry = std::variant<Route, ShellRoute>;

struct RouterConfig {
    QList<RouteEntry> routes = {}; // in order: the first match wins; one shell at most
    QString initialLocation = QStringLiteral("/");
    Redirect redirect = {};
    int redirectLimit = 5;                         // redirects in a row before the error page
    Builder errorBuilder = {};                     // unknown locations and failures; a plain label if empty
    std::shared_ptr<PagePresenter> presenter = {}; // a StackPresenter if empty
};

struct RouteMatch {
    Location location;
    QHash<QString, QString> params;
    QString pattern;
    int branch = -1; // the shell branch that holds the route; -1 for a top-level route
};

class Router : public QObject {
    Q_OBJECT
public:
    // Builds the initial location at once (through the redirect). `parent` becomes the root
    // navigator's parent widget.
    explicit Router(RouterConfig config, QWidget* parent = nullptr);
    ~Router() override;

    // The root page stack, to be placed in the window. Top-level routes stand on it, and so
    // does the shell (as one page) when a branch location is shown.
    Navigator* root() const { return _root; }
    // The shell while it stands on the root stack, else null.
    NavigationShell* shell() const { return _shell; }
    // The page that shows: the root's top page, or the current branch's top when the shell is.
    Page* topPage() const;
    // The top page's location, with its query.
    QString location() const;

    // Replaces the whole stack. A branch location gives the shell (kept if it stands) on that
    // branch, with the branch's stack reset to its first location.
    void go(const QString& location);
    // Adds the location's page above the current one. A branch location switches to that
    // branch (dropping top-level pages above the shell) and stacks the page on the branch
    // unless it is the branch's first route.
    void push(const QString& location);
    // Like push, but the top page gives way to the new one.
    void replace(const QString& location);
    // Removes the top page without asking it; nothing when nothing can be popped.
    void pop();
    bool canPop() const;
    // A back action: pops only when there is something below and the top page agrees.
    // True when a page was popped.
    bool maybePop();
    // See NavigationShell::goBranch.
    void goBranch(int index, bool initialLocation = false);
    // Runs the redirect again for the current location (the refresh signal).
    void refresh();

    // The route table's verdict for a location, without redirect or navigation.
    std::optional<RouteMatch> match(const QString& location) const;

    PagePresenter& presenter() const { return *_presenter; }

    // The router of the page (or navigator) at or above `widget`.
    static Router* of(const QWidget* widget);

signals:
    void locationChanged(const QString& location);

private:
    struct Entry {
        PathPattern pattern;
        Route route;
        int branch;
    };
    struct Branch {
        Location initial;
        int firstEntry = -1;
    };
    struct Target {
        Location location;
        int entry = -1;
        QHash<QString, QString> params;
        QString error;
        bool redirected = false;
    };
    enum class Op { go, push, replace, pop, maybePop, goBranch, refresh };
    struct Request {
        Op op;
        QString location;
        int index = -1;
        bool flag = false;
    };

    void request(Request r);
    void run(const Request& r);
    int findEntry(const Location& loc, QHash<QString, QString>* params) const;
    Target resolve(const Location& start) const;
    Target plainTarget(const Location& loc) const;

    void doGo(const Target& t);
    void doPush(const Target& t);
    void doReplace(const Target& t);
    void doPop();
    void doGoBranch(int index, bool initialLocation);

    Page* buildPage(const Target& t, Navigator* nav, const QList<Page*>& staying);
    Page* errorPage(const Target& t, Navigator* nav, const QList<Page*>& staying, const QString& error);
    Page* createShellPage(const Target& t);
    void setRootPages(const QList<Page*>& pages, StackChange::Kind kind);
    QList<Page*> rootUpToShell() const;
    void resetBranch(int index, const Target& t);
    void enterBranch(int index, const Target& t);

    QList<Entry> _entries;
    QList<Branch> _branches;
    ShellBuilder _shellBuilder;
    Redirect _redirect;
    int _redirectLimit;
    Builder _errorBuilder;
    std::shared_ptr<PagePresenter> _presenter;

    QPointer<Navigator> _root;
    QPointer<Page> _shellPage;
    QPointer<NavigationShell> _shell;
    QList<Request> _pending;
    bool _busy = false;
};

} // namespace platform::router

/*
 * Turns a location into a page on screen and keeps that location in step with the session. The
 * router provider builds one router over the route table; a matching route builds its screen from
 * path and query values, and routes above the shell pass that screen through _open, which picks
 * the kind of page by window width. A status change travels through the refresh counter to the
 * router, which then asks statusRedirect again, while a change of company resets the shell's
 * branches and returns to home. The helpers at the end build encoded locations that the same
 * routes can read back.
 */
#include "app.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

#include "screens/auth.h"
#include "screens/buying.h"
#include "screens/chat.h"
#include "screens/expenses.h"
#include "screens/home.h"
#include "screens/inbox.h"
#include "screens/meetings.h"
#include "screens/money.h"
#include "screens/more.h"
#include "screens/people.h"
#include "screens/plan.h"
#include "screens/projects.h"
#include "screens/quotations.h"
#include "screens/stats.h"
#include "screens/task.h"
#include "pieces/shell.h"
#include "pieces/wide_frame.h"
#include "platform/router/shell.h"

namespace app {

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using platform::router::Route;
using platform::router::RouteState;

namespace {

// What a location that no route takes (or that failed to build) shows.
class NotFoundScreen : public QWidget {
public:
    // Takes the whole state because it needs two things from it: the router for the way back and
    // the error text for the detail line.
    explicit NotFoundScreen(const RouteState& state) : _router(state.router)
    {
        setObjectName(QStringLiteral("notFoundScreen"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 20, 24, 28);
        column->setSpacing(12);
        // Together with the stretch added last, this keeps the texts and the button in the
        // vertical middle at any height.
        column->addStretch(1);

        auto* heading = new QLabel(QStringLiteral("This page doesn't exist."), this);
        heading->setObjectName(QStringLiteral("notFoundTitle"));
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);

        // The location may come from outside (a pop-up, another screen's data): plain text.
        auto* detail = new QLabel(this);
        detail->setObjectName(QStringLiteral("notFoundDetail"));
        detail->setTextFormat(Qt::PlainText);
        detail->setAlignment(Qt::AlignCenter);
        detail->setWordWrap(true);
        detail->setText(state.error);
        column->addWidget(detail);

        auto* home = new QPushButton(QStringLiteral("Go to Home"), this);
        home->setObjectName(QStringLiteral("notFoundHome"));
        connect(home, &QPushButton::clicked, this, [this] {
            if (_router)
                _router->go(QStringLiteral("/home"));
        });
        // The alignment keeps the button at its own width; without it the layout would stretch it
        // across the column.
        column->addWidget(home, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

private:
    // A guarded pointer, since the screen does not own the router: it turns null when the router
    // is destroyed, and a click then does nothing.
    QPointer<platform::router::Router> _router;
};

using Screen = std::function<QWidget*(const RouteState&)>;

// Rows shown as the router's default page in every window size.
Route gate(const QString& path, Screen screen) { return Route{.path = path, .builder = std::move(screen)}; }

// Rows above the shell: the page kind comes from _open.
Route above(const QString& path, PaneKind how, Screen screen, qreal width = 720)
{
    // The builder outlives this call, so it holds its own copies of `how` and `width` and takes
    // over `screen`. For each page it first builds the widget from the route's values and then
    // lets _open choose the page around it, so the screen is built the same way whatever the
    // window's size.
    return Route{.path = path, .pageBuilder = [how, width, screen = std::move(screen)](const RouteState& s) {
                     return app::_open(s, screen(s), how, width);
                 }};
}

platform::router::ShellBranch branch(const QString& path, Screen screen)
{
    // A branch gets exactly one route, its first place. Deeper pages are separate routes above the
    // shell, not children of a branch.
    return platform::router::ShellBranch{.routes = {gate(path, std::move(screen))}};
}

std::optional<QString> query(const RouteState& s, const QString& name) { return s.query(name); }

// The ids in the "lines" query value, separated by commas. Empty pieces are skipped and duplicates
// merge: "a,,b,a" gives {a, b}. A missing value gives an empty set. The set keeps no order, so
// callers must not rely on the order in the location.
QSet<QString> lineIds(const RouteState& s)
{
    QSet<QString> ids;
    const QString raw = s.query(QStringLiteral("lines")).value_or(QString());
    for (const QString& id : raw.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(id);
    return ids;
}

} // namespace

void RefreshCounter::bump()
{
    // Raised before the signal, so a receiver that calls value() reads the same number as the
    // signal carries.
    ++_value;
    emit changed(_value);
}

const platform::state::Provider<SessionStatus> sessionStatusProvider =
    platform::state::provider<SessionStatus>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        return ref.watch(sessionProvider.select([](const SessionState& s) { return s.status; }));
    });

const platform::state::Provider<std::shared_ptr<platform::router::Router>> routerProvider =
    platform::state::provider<std::shared_ptr<platform::router::Router>>(
        platform::state::keepAlive, [](platform::state::Ref& ref) {
            // Made before the router because the status listener below needs it. It has no parent
            // yet, so until the router takes it over this body must delete it on failure.
            auto* counter = new RefreshCounter;
            counter->setObjectName(QStringLiteral("refreshCounter"));
            // Both the router, as parent, and the dispose callback can delete the counter. The
            // guarded pointer turns null at whichever comes first, so the other deletes null,
            // which does nothing, and a late status change is ignored.
            QPointer<RefreshCounter> held(counter);
            // Not for the current status: only its changes. Listening first creates the session.
            ref.listen(sessionStatusProvider, [held](const SessionStatus&) {
                if (held)
                    held->bump();
            });
            ref.onDispose([held] { delete held.data(); });

            std::shared_ptr<platform::router::Router> router;
            try {
                // The status is read at each call, not watched: watching would tie this provider
                // to the status and replace the router, with its open pages, on every change.
                router = app::makeRouter([ref] { return ref.read(sessionStatusProvider); });
            } catch (...) {
                delete counter;
                throw;
            }
            // From here the counter lives no longer than the router, and the catch above no longer
            // has to deal with it.
            counter->setParent(router.get());
            // Every bump queues its own refresh. The redirect reads the status when it runs, so
            // after two quick changes both refreshes see the latest status, not the one that
            // caused them.
            QObject::connect(counter, &RefreshCounter::changed, router.get(), &platform::router::Router::refresh,
                             Qt::QueuedConnection);
            // Another company chosen: every branch starts again from its first place and the app
            // from home, so that no page of the company left stays on a stack. Only a ready
            // session's company counts: a reload passes through none.
            auto chosen = std::make_shared<QString>();
            // The listener holds the router weakly, because a strong pointer here would let the
            // router's own provider keep it alive. `chosen` is shared so that all copies of the
            // callback remember the same company.
            ref.listen(sessionProvider, [chosen, held = std::weak_ptr(router)](const SessionState& s) {
                const QString org = s.org ? s.org->id : QString();
                if (s.status != SessionStatus::ready || org.isEmpty())
                    return;
                // The new company is stored before the checks, so it is remembered even when
                // nothing has to be reset. First ready session with A: the old value is empty,
                // nothing happens. Then B: the old value is A, so the branches are reset. A
                // sign-out in between returns earlier and leaves A stored, so signing in to B
                // still counts as a change.
                const QString was = std::exchange(*chosen, org);
                const std::shared_ptr<platform::router::Router> r = held.lock();
                if (!r || was.isEmpty() || was == org)
                    return;
                // Without a shell there are no branches to reset and only the final go applies.
                // The loop runs from the last branch down to 1, so 4, 3, 2, 1 for the five in the
                // table, and skips those that have no navigator. Branch 0 is home and is left to
                // the go below.
                if (platform::router::NavigationShell* shell = r->shell())
                    for (int i = shell->branchCount() - 1; i > 0; --i)
                        if (shell->navigator(i))
                            r->goBranch(i, true);
                r->go(QStringLiteral("/home"));
            });
            return router;
        });

// Every place this returns is one that the same status lets stay, so asking again with the result
// gives none and the redirect settles. Signed out, "/task/5" goes to "/signin" while "/join"
// stays; ready, "/signin" goes to "/home" while "/task/5" stays. The path left is not remembered:
// a start at "/task/5" passes through "/starting" and ends at "/home".
std::optional<QString> statusRedirect(SessionStatus status, const QString& path)
{
    static const QStringList signedOutMay = {QStringLiteral("/signin"), QStringLiteral("/join"),
                                             QStringLiteral("/reset")};
    // The places a ready session must leave. A new page meant only for other statuses has to be
    // listed here too, or a user who becomes ready while on it would stay there.
    static const QStringList gates = {QStringLiteral("/signin"),  QStringLiteral("/join"),
                                      QStringLiteral("/reset"),   QStringLiteral("/starting"),
                                      QStringLiteral("/offline"), QStringLiteral("/waiting")};
    // For statuses with a single allowed place. Answering none when already there is what stops
    // the redirect from sending the router to the same place again.
    auto only = [&](const QString& place) -> std::optional<QString> {
        if (path == place)
            return std::nullopt;
        return place;
    };
    switch (status) {
    case SessionStatus::starting: return only(QStringLiteral("/starting"));
    case SessionStatus::offline: return only(QStringLiteral("/offline"));
    case SessionStatus::signedOut:
        if (signedOutMay.contains(path))
            return std::nullopt;
        return QStringLiteral("/signin");
    case SessionStatus::noCompany: return only(QStringLiteral("/waiting"));
    case SessionStatus::ready:
        if (gates.contains(path))
            return QStringLiteral("/home");
        return std::nullopt;
    }
    // Reached only by a value that no case names; the location then stays as it is.
    return std::nullopt;
}

// Since the first match wins, fixed words must stand before a parameter in the same position:
// "/task/new" before "/task/:id" and "/project/start" before "/project/:id". The other way round,
// "new" would be opened as a task's id.
QList<platform::router::RouteEntry> table()
{
    return {
        gate("/starting", [](const RouteState&) { return new screens::auth::StartingScreen; }),
        gate("/offline", [](const RouteState&) { return new screens::auth::OfflineScreen; }),
        gate("/signin", [](const RouteState&) { return screens::auth::SignInScreen::make(); }),
        gate("/join", [](const RouteState&) { return new screens::auth::JoinScreen; }),
        gate("/reset", [](const RouteState&) { return new screens::auth::ResetPasswordScreen; }),
        gate("/waiting", [](const RouteState&) { return new screens::auth::WaitingScreen; }),
        platform::router::ShellRoute{
            .branches = {branch("/home", [](const RouteState&) { return new screens::home::HomeScreen; }),
                         branch("/projects", [](const RouteState&) { return new screens::projects::ProjectsScreen; }),
                         branch("/buying", [](const RouteState&) { return new screens::buying::PurchasesScreen; }),
                         branch("/chat", [](const RouteState&) { return new screens::chat::ChatRoomsScreen; }),
                         branch("/more", [](const RouteState&) { return new screens::more::MoreScreen; })},
            .builder = [](platform::router::NavigationShell& shell) { return new Shell(&shell); },
        },
        above("/inbox", PaneKind::slide, [](const RouteState&) { return new screens::inbox::InboxScreen; }),
        above("/profile", PaneKind::page, [](const RouteState&) { return new screens::more::ProfileScreen; }),
        above("/tasks", PaneKind::page,
              [](const RouteState& s) {
                  return new screens::task::TaskListScreen(
                      {.title = query(s, "title"), .path = query(s, "path"), .show = query(s, "show")});
              }),
        above(
            "/task/new", PaneKind::dialog,
            [](const RouteState& s) {
                return screens::task::newTaskScreen(
                    {.project = query(s, "project"), .step = query(s, "step"), .quotation = query(s, "quotation")});
            },
            880),
        above(
            "/task/:id/edit", PaneKind::dialog,
            [](const RouteState& s) { return screens::task::newTaskScreen({.task = s.param("id")}); }, 880),
        above("/task/:id", PaneKind::slide,
              [](const RouteState& s) { return screens::task::taskScreen(s.param("id")); }),
        above("/project/start", PaneKind::page,
              [](const RouteState& s) {
                  // Only the exact text "1" means internal; a missing value or "true" gives false.
                  return new screens::projects::StartProjectScreen(query(s, "quotation"),
                                                                   query(s, "internal") == QStringLiteral("1"));
              }),
        above("/project/:id", PaneKind::page,
              [](const RouteState& s) {
                  // A location without a tab opens on the overview.
                  return new screens::projects::ProjectScreen(s.param("id"),
                                                              query(s, "tab").value_or(QStringLiteral("overview")));
              }),
        above("/project/:id/meetings", PaneKind::slide,
              [](const RouteState& s) { return new screens::meetings::MeetingsScreen(s.param("id")); }),
        above("/meeting/:id", PaneKind::slide,
              [](const RouteState& s) { return new screens::meetings::MeetingScreen(s.param("id")); }),
        above("/project/:id/lists", PaneKind::page,
              [](const RouteState& s) { return new screens::buying::ProjectListsScreen(s.param("id")); }),
        above("/project/:id/money", PaneKind::slide,
              [](const RouteState& s) { return new screens::money::ProjectMoneyScreen(s.param("id")); }),
        above("/project/:id/history", PaneKind::slide,
              [](const RouteState& s) { return new screens::plan::PlanHistoryScreen(s.param("id")); }),
        above("/step/:id", PaneKind::slide,
              [](const RouteState& s) { return new screens::plan::StepScreen(s.param("id")); }),
        above("/quotations", PaneKind::page,
              [](const RouteState&) { return new screens::quotations::QuotationsScreen; }),
        above("/quotation/:id", PaneKind::slide,
              [](const RouteState& s) { return new screens::quotations::QuotationScreen(s.param("id")); }),
        above("/purchase/:id", PaneKind::slide,
              [](const RouteState& s) { return new screens::buying::PurchaseScreen(s.param("id")); }),
        above(
            "/buy", PaneKind::dialog,
            [](const RouteState& s) {
                return new screens::buying::AskToBuyScreen(
                    {.project = query(s, "project"), .lines = lineIds(s), .edit = query(s, "edit")});
            },
            760),
        above("/expenses", PaneKind::page, [](const RouteState&) { return new screens::expenses::ExpensesScreen; }),
        above(
            "/expenses/add", PaneKind::dialog,
            [](const RouteState& s) { return new screens::expenses::AddExpenseScreen(query(s, "project")); }, 560),
        above("/expenses/pay", PaneKind::slide,
              [](const RouteState&) { return new screens::expenses::ExpensesPayScreen; }),
        above("/stats/me", PaneKind::page,
              [](const RouteState&) { return new screens::stats::StatsScreen(std::nullopt); }),
        above("/stats/people", PaneKind::page, [](const RouteState&) { return new screens::stats::PeopleStatsScreen; }),
        above("/stats/person/:id", PaneKind::slide,
              [](const RouteState& s) { return new screens::stats::StatsScreen(s.param("id")); }),
        above("/money", PaneKind::page, [](const RouteState&) { return new screens::money::MoneyScreen; }),
        above("/people", PaneKind::page, [](const RouteState&) { return new screens::people::PeopleScreen; }),
        above("/standard-steps", PaneKind::page,
              [](const RouteState&) { return new screens::plan::StandardStepsScreen; }),
        above("/chat/:room", PaneKind::slide,
              [](const RouteState& s) {
                  // The title comes with the location, so a link that leaves it out shows "Chat"
                  // as the title given to the screen.
                  return new screens::chat::ChatRoomScreen(s.param("room"),
                                                           query(s, "title").value_or(QStringLiteral("Chat")));
              }),
    };
}

// Also installs the inbox panel's maker through a free function, not through this router's
// configuration, so each call sets it again.
std::shared_ptr<platform::router::Router> makeRouter(std::function<SessionStatus()> status, const QString& initial)
{
    // The wide frame's bell shows the inbox's panel; the kit knows no screen of its own.
    pieces::setInboxPanel(
        [](std::function<void(const QString&)> open) { return new screens::inbox::InboxPanel(std::move(open)); });
    // The redirect gets the path alone, so "/signin?x=1" is compared as "/signin" and query values
    // cannot change where a status leads. `status` is called anew at every redirect and must stay
    // callable as long as the router lives.
    platform::router::RouterConfig config{
        .routes = table(),
        .initialLocation = initial,
        .redirect = [status = std::move(status)](
                        const platform::router::Location& location) { return statusRedirect(status(), location.path); },
        .errorBuilder = [](const RouteState& state) -> QWidget* { return new NotFoundScreen(state); },
        .presenter = std::make_shared<WidePresenter>(),
    };
    return std::make_shared<platform::router::Router>(std::move(config));
}

// `width` matters only for a dialog in a wide window: "/task/new" opens there as a dialog of at
// most 880, and in a narrow window as the standard page. Each kind of page receives the route's
// pageKey, so the choice of kind does not alter the key.
platform::router::Page* _open(const RouteState& state, QWidget* screen, PaneKind how, qreal width)
{
    // Read without following the size: the page keeps the kind it was built with.
    if (wideWindow(state.navigator)) {
        // The cases return, so only a value outside them falls through to the standard page below.
        switch (how) {
        case PaneKind::dialog: return new DialogPage(screen, state.pageKey, width);
        case PaneKind::slide: return new SlideOverPage(screen, state.pageKey);
        case PaneKind::page:
        case PaneKind::pane: return new platform::router::Page(screen, state.pageKey, int(PageKind::plain));
        }
    }
    return new platform::router::Page(screen, state.pageKey, int(PageKind::standard));
}

// Percent-encodes the UTF-8 bytes of everything except ASCII letters, digits and "-", ".", "_",
// "~": "a/b?c" becomes "a%2Fb%3Fc". The result is plain ASCII, so reading it as Latin-1 loses
// nothing.
QString pathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// `path` is used as given, so its segments must already be encoded and it must not hold a "?" yet.
// For "/tasks" with title "A & B" and an absent show, the result is "/tasks?title=A%20%26%20B". A
// value that is present but empty is kept as "name=", and with no values at all the path comes
// back without a "?".
QString withQuery(const QString& path, const QList<std::pair<QString, std::optional<QString>>>& values)
{
    QStringList parts;
    for (const auto& [name, value] : values)
        if (value)
            parts << pathSegment(name) + QLatin1Char('=') + pathSegment(*value);
    return parts.isEmpty() ? path : path + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

// Encoding keeps an id such as "x/edit" in one segment, "/task/x%2Fedit", so that it does not take
// the form of the edit route.
QString taskPath(const QString& id) { return QStringLiteral("/task/") + pathSegment(id); }

} // namespace app

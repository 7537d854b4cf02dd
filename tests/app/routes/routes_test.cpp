/*
 * Drives the app's route table through its real router and checks which screen each location
 * builds, with which values and as which kind of page. Most tests make a Window of a chosen size,
 * set its status, send the router to a location and read the top page at once. The big table of
 * rows is replayed in a narrow and a wide window, with argsOf turning a screen's values into one
 * comparable line. The status must be set before navigating, because the router asks for it to
 * decide on a redirect. The last test leaves Window out and reads the router from its provider, to
 * count how often a session change makes it redirect again.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app.h"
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
#include "screens/task/screen.h"
#include "screens/task/form_screen.h"
#include "core/api.h"
#include "support/memory_token_store.h"
#include "support/wait.h"
#include "velmo_app.h"
#include "kit/foundation/animation.h"
#include "scaffold/shell.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

using platform::router::Page;
using S = SessionStatus;

namespace {

// A route value as the checks below spell it: itself, or "none" when absent.
QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("none"); }
// A string literal passed to text() would land here, since pointer to bool beats a conversion to
// optional, so wrap literals in a QString first.
QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// A QSet has no fixed order, so the values are sorted to give the same text on each run. An empty
// set reads as "none", just like an absent value. For /buy?lines=a,,b, the screen holds two values
// and this gives "a, b".
QString text(const QSet<QString>& values)
{
    if (values.isEmpty())
        return QStringLiteral("none");
    QStringList sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QStringLiteral(", "));
}

// The values a screen was made with, in one line.
QString argsOf(const QWidget* w)
{
    // The first cast that fits decides the line, and qobject_cast also accepts subclasses, so a
    // screen derived from another one listed here would have to be tested before it. A null widget
    // fails each cast and ends up with the empty result.
    if (auto* s = qobject_cast<const screens::task::TaskListScreen*>(w))
        return "title=" + text(s->title()) + " path=" + text(s->path()) + " show=" + text(s->show());
    // The edit route lands here too: /task/7/edit?project=p1 gives task=7 and project=none, so the
    // row also pins that the query's project is not taken over when editing.
    if (auto* s = qobject_cast<const screens::task::NewTaskScreen*>(w))
        return "project=" + text(s->project()) + " step=" + text(s->step()) + " quotation=" + text(s->quotation())
            + " task=" + text(s->task());
    if (auto* s = qobject_cast<const screens::task::TaskScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::projects::StartProjectScreen*>(w))
        return "quotation=" + text(s->quotation()) + " internal=" + text(s->internal());
    if (auto* s = qobject_cast<const screens::projects::ProjectScreen*>(w))
        return "id=" + s->id() + " tab=" + s->tab();
    if (auto* s = qobject_cast<const screens::buying::ProjectListsScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::money::ProjectMoneyScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::plan::PlanHistoryScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::plan::StepScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::stats::StatsScreen*>(w))
        return "person=" + text(s->person());
    if (auto* s = qobject_cast<const screens::buying::PurchaseScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::buying::AskToBuyScreen*>(w))
        return "project=" + text(s->project()) + " lines=" + text(s->lines()) + " edit=" + text(s->edit());
    if (auto* s = qobject_cast<const screens::quotations::QuotationScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::expenses::AddExpenseScreen*>(w))
        return "project=" + text(s->project());
    if (auto* s = qobject_cast<const screens::chat::ChatRoomScreen*>(w))
        return "room=" + s->room() + " title=" + s->title();
    if (auto* s = qobject_cast<const screens::meetings::MeetingsScreen*>(w))
        return "id=" + s->id();
    if (auto* s = qobject_cast<const screens::meetings::MeetingScreen*>(w))
        return "id=" + s->id();
    // Compares equal to the "" in a row. A screen that gains values needs its own branch above, or
    // its row would go on matching "" without checking them.
    return {};
}

// Finds the screen whatever page wraps it: slide-over and dialog pages are asked for their screen,
// any other page for its child. No page gives null, which the callers assert on before using the
// result.
QWidget* screenOf(const Page* page)
{
    if (!page)
        return nullptr;
    if (auto* p = qobject_cast<const SlideOverPage*>(page))
        return p->screen();
    if (auto* p = qobject_cast<const DialogPage*>(page))
        return p->screen();
    return page->child();
}

// A window of a chosen size holding a router over the route table.
struct Window {
    // Read through the router's callback at redirect time, not copied. Setting it moves nothing by
    // itself; it counts from the next navigation.
    SessionStatus status = S::ready;
    // The run's container, which screens take when they are made; signed out, no server.
    platform::state::Container box{
        {tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(std::make_shared<test::MemoryTokenStore>())),
         serverProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:9"))}};
    // Member order matters here: the scope is built after the container it refers to and before
    // the router, so it is in place when the constructor opens the first screens.
    platform::state::ContainerScope scope{box};
    QWidget widget;
    std::shared_ptr<platform::router::Router> router;

    explicit Window(QSize size)
    {
        // The tests look at the top page straight after go() or push(), so a transition must not
        // be under way then.
        kit::foundation::setAnimationsEnabled(false);
        // The callback holds this Window's address, so the router must not be used after the
        // Window is gone.
        router = app::makeRouter([this] { return status; });
        auto* column = new QVBoxLayout(&widget);
        column->setContentsMargins(0, 0, 0, 0);
        // Adding the root to the layout makes it a child of the widget, so it takes the window's
        // size, from which the page kind is chosen.
        column->addWidget(router->root());
        widget.resize(size);
    }
    // The body runs before the members are destroyed, so the window lets go of the router while
    // the widget, the scope and the container still exist.
    ~Window() { router.reset(); }

    Page* top() const { return router->topPage(); }
    QWidget* screen() const { return screenOf(top()); }
    OverlayHost* host() { return OverlayHost::of(&widget); }
};

// How a location opens in a wide window. Both gate and branch expect the standard page; they
// differ in that a branch sits inside the shell and a gate does not. In a narrow window the
// distinction between page kinds disappears.
enum class Opens { gate, branch, plain, slide, dialog };

// Filled by position, so a gate row has to spell out width 0 to reach the status. The status must
// be one that allows the location: with the default ready, /signin would be redirected to /home
// and the row would find the wrong screen.
struct Row {
    QString location;
    QString screen; // objectName
    QString args;   // argsOf, empty for screens without values
    Opens opens;
    // Compared with the dialog's maximum width. Rows that are not dialogs keep 0, which is also
    // what the check uses when the page is no dialog.
    qreal width = 0; // dialogs
    SessionStatus status = S::ready;
};

// Every path of the table, and the query cases that matter.
const Row rows[] = {
    {"/starting", "StartingScreen", "", Opens::gate, 0, S::starting},
    {"/offline", "OfflineScreen", "", Opens::gate, 0, S::offline},
    {"/signin", "SignInScreen", "", Opens::gate, 0, S::signedOut},
    {"/join", "JoinScreen", "", Opens::gate, 0, S::signedOut},
    {"/reset", "ResetPasswordScreen", "", Opens::gate, 0, S::signedOut},
    {"/waiting", "WaitingScreen", "", Opens::gate, 0, S::noCompany},
    {"/home", "HomeScreen", "", Opens::branch},
    {"/projects", "ProjectsScreen", "", Opens::branch},
    {"/buying", "PurchasesScreen", "", Opens::branch},
    {"/chat", "ChatRoomsScreen", "", Opens::branch},
    {"/more", "MoreScreen", "", Opens::branch},
    {"/inbox", "InboxScreen", "", Opens::slide},
    {"/profile", "ProfileScreen", "", Opens::plain},
    {"/tasks", "TaskListScreen", "title=none path=none show=none", Opens::plain},
    {"/tasks?title=Late%20jobs&path=%2Ftasks%2F%3Fstate%3Dopen%26mine%3D1&show=done", "TaskListScreen",
     "title=Late jobs path=/tasks/?state=open&mine=1 show=done", Opens::plain},
    {"/tasks?title=", "TaskListScreen", "title= path=none show=none", Opens::plain},
    {"/task/new", "NewTaskScreen", "project=none step=none quotation=none task=none", Opens::dialog, 880},
    {"/task/new?project=p1&step=s2&quotation=q3", "NewTaskScreen", "project=p1 step=s2 quotation=q3 task=none",
     Opens::dialog, 880},
    {"/task/7/edit?project=p1", "NewTaskScreen", "project=none step=none quotation=none task=7", Opens::dialog, 880},
    {"/task/7", "TaskScreen", "id=7", Opens::slide},
    {"/project/start", "StartProjectScreen", "quotation=none internal=false", Opens::plain},
    {"/project/start?internal=1&quotation=q9", "StartProjectScreen", "quotation=q9 internal=true", Opens::plain},
    {"/project/start?internal=true", "StartProjectScreen", "quotation=none internal=false", Opens::plain},
    {"/project/p1", "ProjectScreen", "id=p1 tab=overview", Opens::plain},
    {"/project/p1?tab=plan", "ProjectScreen", "id=p1 tab=plan", Opens::plain},
    {"/project/p1/meetings", "MeetingsScreen", "id=p1", Opens::slide},
    {"/meeting/m1", "MeetingScreen", "id=m1", Opens::slide},
    {"/project/p1/lists", "ProjectListsScreen", "id=p1", Opens::plain},
    {"/project/p1/money", "ProjectMoneyScreen", "id=p1", Opens::slide},
    {"/project/p1/history", "PlanHistoryScreen", "id=p1", Opens::slide},
    {"/step/s1", "StepScreen", "id=s1", Opens::slide},
    {"/quotations", "QuotationsScreen", "", Opens::plain},
    {"/quotation/q1", "QuotationScreen", "id=q1", Opens::slide},
    {"/purchase/r1", "PurchaseScreen", "id=r1", Opens::slide},
    {"/buy", "AskToBuyScreen", "project=none lines=none edit=none", Opens::dialog, 760},
    {"/buy?project=p1&lines=a,,b,&edit=r2", "AskToBuyScreen", "project=p1 lines=a, b edit=r2", Opens::dialog, 760},
    {"/expenses", "ExpensesScreen", "", Opens::plain},
    {"/expenses/add", "AddExpenseScreen", "project=none", Opens::dialog, 560},
    {"/expenses/add?project=p1", "AddExpenseScreen", "project=p1", Opens::dialog, 560},
    {"/expenses/pay", "ExpensesPayScreen", "", Opens::slide},
    {"/stats/me", "StatsScreen", "person=none", Opens::plain},
    {"/stats/people", "PeopleStatsScreen", "", Opens::plain},
    {"/stats/person/u1", "StatsScreen", "person=u1", Opens::slide},
    {"/money", "MoneyScreen", "", Opens::plain},
    {"/people", "PeopleScreen", "", Opens::plain},
    {"/standard-steps", "StandardStepsScreen", "", Opens::plain},
    {"/chat/org", "ChatRoomScreen", "room=org title=Chat", Opens::slide},
    {"/chat/p1?title=Site%20A", "ChatRoomScreen", "room=p1 title=Site A", Opens::slide},
};

// Flattens the table into a list of path patterns, taking those of the shell from its branches.
// Adding or removing a route means changing the count here, and a new route also wants a row in
// the table above.
TEST(RouteTable, EveryPathHasOneRoute)
{
    QStringList paths;
    for (const platform::router::RouteEntry& entry : app::table()) {
        if (const auto* route = std::get_if<platform::router::Route>(&entry))
            paths << route->path;
        else {
            // An entry that is not a plain route is taken to be the shell; std::get throws if a
            // third kind of entry ever appears.
            for (const platform::router::ShellBranch& b : std::get<platform::router::ShellRoute>(entry).branches)
                for (const platform::router::Route& r : b.routes)
                    paths << r.path;
        }
    }
    // Counted before the next line, because removeDuplicates changes the list. It returns how many
    // it removed, so 0 means no pattern occurs twice.
    EXPECT_EQ(paths.size(), 39);
    EXPECT_EQ(paths.removeDuplicates(), 0);
}

// Both windows live through the whole table, so each location is also reached from the one before
// it, across changes of status. The screen and its values must be the same at both sizes; only the
// page around them may differ.
TEST(RouteTable, EveryLocationBuildsItsScreenWithItsValues)
{
    Window narrow({800, 600});
    Window wide({1280, 720});
    for (const Row& row : rows) {
        // Adds the location to any failure message below, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(row.location.toStdString());
        for (Window* w : {&narrow, &wide}) {
            w->status = row.status;
            w->router->go(row.location);
            QWidget* screen = w->screen();
            // A missing screen ends the whole test, so the rows after it go unchecked; the other
            // mismatches are reported and the loop goes on.
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->objectName(), row.screen);
            EXPECT_EQ(argsOf(screen), row.args);
        }

        // A narrow window: always the standard page.
        EXPECT_EQ(pageKindOf(narrow.top()), PageKind::standard);
        // Only branches keep the shell around them. A gate or a plain page has to stand outside it
        // even in a wide window.
        const bool inShell = InShell::of(wide.screen());
        EXPECT_EQ(inShell, row.opens == Opens::branch);

        // Gate and branch both fall through to the standard kind.
        const PageKind expected = row.opens == Opens::plain ? PageKind::plain
            : row.opens == Opens::slide                     ? PageKind::slide
            : row.opens == Opens::dialog                    ? PageKind::dialog
                                                            : PageKind::standard;
        EXPECT_EQ(pageKindOf(wide.top()), expected);
        const auto* dialog = qobject_cast<DialogPage*>(wide.top());
        // For /buy this compares 760 with 760; for /profile the cast gives null and 0 is compared
        // with 0.
        EXPECT_EQ(dialog ? dialog->maxWidth() : 0, row.width);
    }
}

// Calls the redirect rule directly, without a router, for each pairing of status and place. No
// value means the place is allowed, and is compared as "". Signed out, for example, /join stays
// while /home goes to /signin.
TEST(RouteTable, StatusRedirectKeepsTheUserOnTheAllowedScreens)
{
    // The order here is the order of the eight answers in each case below, so a new place needs an
    // answer at the same position in every case and a higher loop limit.
    const QString places[] = {"/starting", "/offline", "/signin", "/join", "/reset", "/waiting", "/home", "/task/1"};
    const struct {
        SessionStatus status;
        QStringList to; // per place; "" stays
    } cases[] = {
        {S::starting, {"", "/starting", "/starting", "/starting", "/starting", "/starting", "/starting", "/starting"}},
        {S::offline, {"/offline", "", "/offline", "/offline", "/offline", "/offline", "/offline", "/offline"}},
        {S::signedOut, {"/signin", "/signin", "", "", "", "/signin", "/signin", "/signin"}},
        {S::noCompany, {"/waiting", "/waiting", "/waiting", "/waiting", "/waiting", "", "/waiting", "/waiting"}},
        {S::ready, {"/home", "/home", "/home", "/home", "/home", "/home", "", ""}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 8; ++i) {
            const std::optional<QString> got = app::statusRedirect(c.status, places[i]);
            EXPECT_EQ(got.value_or(""), c.to[i])
                << toString(c.status).toStdString() << " at " << places[i].toStdString();
        }
    }
}

// An allowed path keeps its query: /signin?next=x stays as it is when signed out. A redirect, on
// the other hand, gives the bare target.
TEST(RouteTable, RedirectComparesThePathOnly)
{
    Window w({800, 600});
    w.status = S::signedOut;
    w.router->go("/signin?next=x");
    EXPECT_EQ(w.router->location(), "/signin?next=x");
    w.router->go("/task/1");
    EXPECT_EQ(w.router->location(), "/signin");
    // The router still stands at /signin after this line; the go() below is what makes it ask for
    // the status again.
    w.status = S::ready;
    w.router->go("/waiting");
    EXPECT_EQ(w.router->location(), "/home");
}

// An unknown path gets a screen of its own instead of an empty page, and its button must really
// navigate, which is why it is clicked rather than just found.
TEST(RouteTable, UnknownLocationSaysSoAndLeadsHome)
{
    Window w({800, 600});
    w.widget.show();
    w.router->go("/nowhere?x=<b>bold</b>");
    QWidget* screen = w.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), "notFoundScreen");
    auto* home = screen->findChild<QPushButton*>("notFoundHome");
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(w.router->location(), "/home");

    // Before sign-in the redirect wins.
    w.status = S::signedOut;
    // The same kind of unknown path now ends at /signin, so a signed-out user does not see the
    // not-found screen.
    w.router->go("/nowhere");
    EXPECT_EQ(w.router->location(), "/signin");
}

TEST(RouteTable, EncodedValuesStayOneSegmentOrOneValue)
{
    Window w({800, 600});
    // Holds each character that could split a location: a slash, a question mark, an ampersand and
    // a hash. Unencoded, the id would break into two segments, a query and a fragment.
    const QString id = "a/b?tab=x&y#z";
    w.router->go(app::taskPath(id));
    auto* task = qobject_cast<screens::task::TaskScreen*>(w.screen());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->id(), id);
    // The tab=x inside the id must not have leaked into the query.
    EXPECT_FALSE(w.top()->location().query.hasQueryItem("tab"));

    // An ampersand or a plus sign in a value has to survive the round trip, the plus not turning
    // into a space. An absent value is left out altogether, so the screen sees none rather than an
    // empty text.
    w.router->go(app::withQuery(
        "/tasks", {{"title", "A & B + C"}, {"path", "/tasks/?state=open&page=2"}, {"show", std::nullopt}}));
    EXPECT_EQ(argsOf(w.screen()), "title=A & B + C path=/tasks/?state=open&page=2 show=none");
    // With nothing left to add, not even a question mark is appended.
    EXPECT_EQ(app::withQuery("/buy", {{"edit", std::nullopt}}), "/buy");
}

// The sizes sit on both sides of the limits: wide needs a width of at least 900 and a height of at
// least 480. So 899x800 and 1600x479 are narrow, while 900x480 is just wide.
TEST(RouteTable, PageKindIsChosenByTheWindowWhenThePageIsBuilt)
{
    const struct {
        QSize size;
        bool wide;
    } sizes[] = {{{899, 800}, false},  {{900, 800}, true},   {{900, 480}, true},
                 {{1600, 479}, false}, {{1000, 470}, false}, {{1280, 720}, true}};
    const std::pair<QString, PageKind> places[] = {
        {"/task/1", PageKind::slide}, {"/task/new", PageKind::dialog}, {"/profile", PageKind::plain}};
    for (const auto& s : sizes) {
        // A fresh window for each size, since a page keeps the kind it was built with.
        Window w(s.size);
        for (const auto& [place, kind] : places) {
            // Starts each push from /home, so the pages of earlier places do not pile up beneath
            // it.
            w.router->go("/home");
            w.router->push(place);
            EXPECT_EQ(pageKindOf(w.top()), s.wide ? kind : PageKind::standard)
                << place.toStdString() << " at " << s.size.width() << "x" << s.size.height();
        }
    }

    // Built wide, it stays a slide-over after the window narrows (then as wide as the window).
    Window w({1280, 720});
    w.widget.show();
    // The card's geometry is read below, so the window has to be on screen with its layout done
    // before it is resized.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.widget));
    w.router->push("/task/1");
    w.widget.resize(800, 600);
    EXPECT_EQ(pageKindOf(w.top()), PageKind::slide);
    ASSERT_NE(w.host()->top(), nullptr);
    // The card now fills the window from its left edge; at 1280 wide the same location gives a
    // panel of 480.
    EXPECT_EQ(w.host()->top()->cardRect(), QRect(0, 0, 800, 600));
}

// Goes one step past the page kind and looks at what is really drawn: the overlay's placement and
// rectangle, and the pane kind that the screen finds around itself.
TEST(RouteTable, TaskOpensAsPanelAndNewTaskAsDialogInAWideWindowAndAsPagesInANarrowOne)
{
    Window wide({1280, 720});
    wide.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide.widget));
    wide.router->push("/task/1");
    Overlay* panel = wide.host()->top();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->options().placement, OverlayPlacement::panel);
    // The panel stands against the right edge at full height: 1280 - 480 = 800 for its left side.
    EXPECT_EQ(panel->cardRect(), QRect(800, 0, 480, 720));
    EXPECT_TRUE(wide.screen()->isVisible());
    EXPECT_EQ(PaneScope::kindOf(wide.screen()), PaneKind::slide);

    // Leaves the task panel first, so the top overlay read next belongs to the dialog.
    wide.router->go("/home");
    wide.router->push("/task/new");
    Overlay* dialog = wide.host()->top();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->options().placement, OverlayPlacement::dialog);
    // The same 880 as in the table's row, here measured on the card. The window is wider than
    // that, so the maximum is reached.
    EXPECT_EQ(dialog->cardRect().width(), 880);
    EXPECT_EQ(PaneScope::kindOf(wide.screen()), PaneKind::dialog);

    Window narrow({800, 600});
    narrow.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow.widget));
    for (const QString place : {"/task/1", "/task/new"}) {
        narrow.router->go("/home");
        narrow.router->push(place);
        // A short wait before the check that there are no layers, so that an overlay opening a
        // little late would still be noticed.
        test::settle(10);
        EXPECT_TRUE(narrow.host()->layers().isEmpty()) << place.toStdString();
        EXPECT_TRUE(narrow.screen()->isVisible()) << place.toStdString();
        EXPECT_EQ(PaneScope::kindOf(narrow.screen()), PaneKind::page);
        EXPECT_FALSE(InShell::of(narrow.screen())) << "above the shell, covering its bar";
        // Going back uncovers /home, which is a branch and so is inside the shell again.
        narrow.router->pop();
        EXPECT_TRUE(InShell::of(narrow.screen()));
    }
}

// ---- routerProvider, with the session's state in a notifier of the test's own.

const auto testSession = platform::state::notifierProvider<platform::state::StateNotifier<SessionState>>(
    platform::state::keepAlive, [](platform::state::Ref&) {
        // The starting state's status sends the router to /starting, where it stays until the test
        // sets another one.
        return std::make_shared<platform::state::StateNotifier<SessionState>>(SessionState::start());
    });

// Follows the chain from session state to status to refresh counter to redirect. The counter
// should go 0, 1, 2, 3 for ready, noCompany and signed out, with an unrelated change in between
// that leaves it alone.
TEST(RouterProvider, RedirectsAgainOnlyWhenTheStatusChanges)
{
    // No Window is made here, so the switch its constructor would have set is set by hand.
    kit::foundation::setAnimationsEnabled(false);
    platform::state::Container container({app::sessionStatusProvider.overrideWith([](platform::state::Ref& ref) {
        // Select narrows the watch to the status, so a change in the organisations or the user
        // alone does not reach whatever listens to this provider.
        return ref.watch(testSession.select([](const SessionState& s) { return s.status; }));
    })});
    const std::shared_ptr<platform::router::Router> router = container.read(app::routerProvider);
    EXPECT_EQ(container.read(app::routerProvider), router) << "one router for the run";
    auto* counter = router->findChild<app::RefreshCounter*>("refreshCounter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(router->location(), "/starting") << "the first location /home waits for the session";
    EXPECT_EQ(counter->value(), 0) << "the current status is not a change";

    auto session = container.read(testSession.notifier);
    SessionState ready = SessionState::start();
    ready.status = S::ready;
    session->setState(ready);
    // The location is waited for, not read at once, as the change has to travel through the
    // providers before the router redirects.
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == "/home"; }, 2000));
    EXPECT_EQ(counter->value(), 1);

    // Same status, other fields: no refresh.
    router->push("/waiting?x=1"); // turned back by the redirect
    // Moves off /home, so that a needless redirect or reset would show in the location as well as
    // in the counter.
    router->push("/task/1");
    SessionState same = ready;
    api::models::Organisation org;
    org.id = "o1";
    same.orgs.append(org);
    same.me = std::make_shared<const api::models::Me>();
    session->setState(same);
    // There is no event to wait for when nothing should happen, so a refresh is given a moment to
    // arrive before its absence is checked.
    test::settle(30);
    EXPECT_EQ(counter->value(), 1);
    EXPECT_EQ(router->location(), "/task/1");

    SessionState noCompany = same;
    noCompany.status = S::noCompany;
    session->setState(noCompany);
    // The screen that was open, /task/1, is not allowed without a company, so the refresh alone
    // moves the router; no go() is called.
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == "/waiting"; }, 2000));
    EXPECT_EQ(counter->value(), 2);

    session->setState(SessionState::signedOut());
    EXPECT_TRUE(test::waitUntil([&] { return router->location() == "/signin"; }, 2000));
    EXPECT_EQ(counter->value(), 3);
}

} // namespace

/*
 * Checks the frame around wide pages at three levels: plain functions that choose and sum the side
 * bar entries, a WideFrame shown by a Router without a session, and widgets fed by a session over
 * a test server. In FrameTest each page has its own WideFrame, so the helpers look parts up again
 * after a navigation. CompanySession answers requests with fixed JSON; its tests switch the
 * company by clicking and then read orgIdProvider. Navigation, resizing and session changes are
 * awaited with waitUntil before what depends on them is checked.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/prefs.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "support/memory_token_store.h"
#include "support/qt_print.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "kit/foundation/pressable.h"
#include "api/models/tasks.h"
#include "scaffold/search.h"
#include "scaffold/wide_frame.h"
#include "screens/home/home.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// Goes from path to area to entry and gives that entry's label, or an empty text when none is
// selected, so "" in the table below means no selection. Badge counts are left empty, as only the
// label is read.
QString selectedLabel(bool owner, const QString& path)
{
    const QList<scaffold::Nav> entries = scaffold::navEntries(owner, {});
    const int at = scaffold::selectedNav(entries, scaffold::areaOf(path));
    return at < 0 ? QString() : entries[at].label;
}

} // namespace

TEST(SideBarRules, EveryPathSelectsItsAreaForOwnerAndMember)
{
    // Paths of single items and forms count under their list, as /task/7 under Tasks. Quotations
    // and Standard steps exist only for an owner, so the same path gives a member no selection.
    struct Case {
        QString path;
        QString owner;  // the entry selected for an owner ("" none)
        QString member; // for anyone else
    };
    const QList<Case> cases = {
        {"/home", "Home", "Home"},
        {"/tasks", "Tasks", "Tasks"},
        {"/task/7", "Tasks", "Tasks"},
        {"/task/new", "Tasks", "Tasks"},
        {"/projects", "Projects", "Projects"},
        {"/project/7", "Projects", "Projects"},
        {"/project/start", "Projects", "Projects"},
        {"/buying", "Buying", "Buying"},
        {"/buy", "Buying", "Buying"},
        {"/purchase/3", "Buying", "Buying"},
        {"/expenses", "Expenses", "Expenses"},
        {"/expenses/pay", "Expenses", "Expenses"},
        {"/quotations", "Quotations", ""},
        {"/quotation/4", "Quotations", ""},
        {"/chat", "Chat", "Chat"},
        {"/chat/r1", "Chat", "Chat"},
        {"/stats/me", "Numbers", "Numbers"},
        {"/stats/people", "Numbers", "Numbers"},
        {"/stats/person/5", "Numbers", "Numbers"},
        {"/money", "", ""},
        {"/people", "People", "People"},
        {"/standard-steps", "Standard steps", ""},
        {"/profile", "Settings", "Settings"},
        {"/inbox", "", ""},
        {"/more", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(selectedLabel(true, c.path), c.owner);
        EXPECT_EQ(selectedLabel(false, c.path), c.member);
    }
    EXPECT_EQ(scaffold::areaOf("/projects"), "/projects");
    // An extra segment is cut off, so a deeper path still belongs to its area.
    EXPECT_EQ(scaffold::areaOf("/stats/me/extra"), "/stats/me");
}

TEST(SideBarRules, EntriesAndBadgeSumsForOwnerAndMember)
{
    // Each count is a different power of two, so a sum tells exactly which counts went into it. An
    // owner's Home shows 15 = 1 + 2 + 4 + 8, a member's 3 = 1 + 2; the 64 notifications turn up in
    // no entry.
    api::models::Badges b;
    b.notifications = 64;
    b.toApprove = 1;
    b.stepsToCheck = 2;
    b.purchasesToApprove = 4;
    b.expensesToPay = 8;
    b.joinRequests = 16;
    b.chat = 32;
    // One line per entry, as label, path and badge; a leading + marks the entries with company
    // set.
    auto table = [](const QList<scaffold::Nav>& entries) {
        QStringList out;
        for (const scaffold::Nav& n : entries)
            out << QString("%1%2 %3 %4").arg(n.company ? "+" : "", n.label, n.path).arg(n.badge);
        return out;
    };
    EXPECT_EQ(
        table(scaffold::navEntries(true, b)),
        (QStringList{"Home /home 15", "Tasks /tasks 1", "Projects /projects 0", "Buying /buying 4",
                     "Expenses /expenses 8", "Quotations /quotations 0", "Chat /chat 32", "Numbers /stats/people 0",
                     "+People /people 16", "+Standard steps /standard-steps 0", "+Settings /profile 0"}));
    EXPECT_EQ(table(scaffold::navEntries(false, b)),
              (QStringList{"Home /home 3", "Tasks /tasks 1", "Projects /projects 0", "Buying /buying 0",
                           "Expenses /expenses 0", "Chat /chat 32", "Numbers /stats/me 0", "+People /people 0",
                           "+Settings /profile 0"}));
    const QList<scaffold::Nav> owner = scaffold::navEntries(true, b);
    EXPECT_EQ(scaffold::spokenLabel(owner[1]), "Tasks, 1 waiting");
    EXPECT_EQ(scaffold::spokenLabel(owner[2]), "Projects");
}

TEST(TopBarRules, TheSearchBoxIsClampedTo200Through320)
{
    // The box takes 30 % of the inner width, held between 200 and 320. 700 gives 210; 1066 gives
    // 319.8, which has to be rounded to 320 and not cut to 319; 0 falls back to the lower bound.
    const QList<std::pair<int, int>> cases = {{600, 200},  {666, 200},  {700, 210}, {800, 240},
                                              {1066, 320}, {1200, 320}, {0, 200}};
    for (const auto& [inner, width] : cases)
        EXPECT_EQ(scaffold::searchBoxWidth(inner), width) << inner;
}

namespace {

// A page in a frame, for the router.
QWidget* framed(const QString& name)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new WideFrame({.title = name,
                                 .subtitle = "Second line",
                                 .newButton = NewButtonFields{.onPressed = [] {}, .label = "New task"}});
    column->addWidget(frame);
    return w;
}

class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFonts(); }
    void SetUp() override
    {
        kit::foundation::setAnimationsEnabled(false);
        _window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        QList<platform::router::RouteEntry> routes;
        // The routes share one builder, which names the page after the visited path: /task/7
        // rather than the pattern /task/:id.
        for (const char* path : {"/home", "/tasks", "/profile", "/task/:id", "/stats/me"})
            routes << Route{.path = path, .builder = [](const RouteState& s) { return framed(s.location.path); }};
        _router = std::make_unique<Router>(platform::router::RouterConfig{
            .routes = routes, .initialLocation = "/home", .presenter = std::make_shared<WidePresenter>()});
        column->addWidget(_router->root());
        _window->resize(1280, 720);
        _window->show();
        // Visibility and widths are checked later, so the window must really be on screen; a
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
    }
    void TearDown() override
    {
        // The router goes first: the layout has made its root widget a child of the window, and
        // the window deletes its children.
        _router.reset();
        _window.reset();
    }
    // Looks on the page now in front, so a result should not be kept across a navigation. It can
    // be null, which part() and sideEntry() do not check, so tests assert frame() first.
    WideFrame* frame() const { return _router->topPage() ? _router->topPage()->findChild<WideFrame*>() : nullptr; }
    QWidget* part(const char* name) const { return frame()->topBar()->findChild<QWidget*>(name); }
    QWidget* sideEntry(const QString& path) const { return frame()->sideBar()->findChild<QWidget*>("nav:" + path); }

    std::unique_ptr<QWidget> _window;
    std::unique_ptr<Router> _router;
};

} // namespace

TEST_F(FrameTest, TheTopBarShowsBackOnlyAboveTheFirstPage)
{
    ASSERT_TRUE(frame());
    EXPECT_FALSE(part("topBar.back")->isVisible());
    EXPECT_EQ(static_cast<VText*>(part("topBar.title"))->text(), "/home");
    EXPECT_EQ(static_cast<VText*>(part("topBar.subtitle"))->text(), "Second line");
    EXPECT_EQ(static_cast<Pressable*>(part("topBar.bell"))->accessibleName(), "Inbox");
    EXPECT_FALSE(part("topBar.bellBadge")->isVisible());
    EXPECT_TRUE(part("topButton"));
    // 1280 - 232 side bar, 32 at each side: 30 % of 984.
    EXPECT_EQ(part("searchBox")->width(), 295);

    _router->push("/task/7");
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/task/7"; }));
    // part() is called anew on each try, because the page in front, and with it the button,
    // changes during the wait.
    ASSERT_TRUE(test::waitUntil([&] { return part("topBar.back")->isVisible(); }));
    EXPECT_TRUE(static_cast<Pressable*>(sideEntry("/tasks"))->isChosen());
    static_cast<Pressable*>(part("topBar.back"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));

    // An entry replaces the location; on "/stats/me" an owner's or member's "Numbers" is selected.
    static_cast<Pressable*>(sideEntry("/tasks"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/tasks"; }));
    // Going by an entry leaves no page beneath, unlike the push above, so there is no way back.
    EXPECT_FALSE(_router->canPop());
    EXPECT_FALSE(part("topBar.back")->isVisible());
    _router->go("/stats/me");
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/stats/me"; }));
    EXPECT_TRUE(static_cast<Pressable*>(sideEntry("/stats/me"))->isChosen());
}

TEST_F(FrameTest, TheSideBarIsCompactBelow1200)
{
    ASSERT_TRUE(frame());
    EXPECT_EQ(frame()->sideBar()->width(), 232);
    EXPECT_FALSE(frame()->sideBar()->compact());
    _window->resize(1199, 720);
    ASSERT_TRUE(test::waitUntil([&] { return frame()->sideBar()->compact(); }));
    EXPECT_EQ(frame()->sideBar()->width(), 64);
    // Compact entries carry their label as a tooltip.
    EXPECT_EQ(sideEntry("/home")->toolTip(), "Home");
    _window->resize(1200, 720);
    ASSERT_TRUE(test::waitUntil([&] { return !frame()->sideBar()->compact(); }));
    EXPECT_EQ(frame()->sideBar()->width(), 232);
    // Without a session: "Velmo" at the head, "?" and "Employee" at the foot.
    QAccessibleInterface* home = QAccessible::queryAccessibleInterface(sideEntry("/home"));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->role(), QAccessible::Button);
    // The selected state is checked through accessibility as well, since a screen reader cannot
    // see the highlight.
    EXPECT_TRUE(home->state().selected);
    EXPECT_EQ(home->text(QAccessible::Name), "Home");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sideEntry("/tasks"))->state().selected);
    EXPECT_EQ(frame()->sideBar()->findChild<VText*>("sideBar.org")->text(), "Velmo");
    EXPECT_EQ(frame()->sideBar()->findChild<VText*>("sideBar.role")->text(), "Employee");
    EXPECT_FALSE(frame()->sideBar()->findChild<QWidget*>("sideBar.switch"));
}

// ---- with a real session over the loopback server

// A user in two companies, heading the first.
class CompanySession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFonts(); }
    // The answers are registered before a test builds its first widget. The user owns the first
    // company and is a plain member of the second, so role, entries and subtitles differ after a
    // switch.
    CompanySession()
    {
        kit::foundation::setAnimationsEnabled(false);
        test::answerLive(_server);
        const QString stamp = "2025-03-01T09:00:00Z";
        _server.on("GET", "/api/v1/me/",
                   test::Reply::json(QJsonObject{
                       {"id", "u1"}, {"full_name", "Ann Smith"}, {"job_title", "Site lead"}, {"created_at", stamp}}));
        _server.on(
            "GET", "/api/v1/orgs/",
            test::Reply::json(QJsonArray{
                QJsonObject{{"id", "o1"}, {"name", "Acme Builders"}, {"my_role", "owner"}, {"created_at", stamp}},
                QJsonObject{{"id", "o2"}, {"name", "Acme Services"}, {"my_role", "member"}, {"created_at", stamp}}}));
        _server.on("GET", "/api/v1/me/badges/",
                   test::Reply::json(QJsonObject{{"notifications", 3}, {"to_approve", 2}}));
    }

    // The order matters: the overrides in _box use the address of _server and a path in _dir, and
    // _scope refers to _box. Destruction runs in reverse, so nothing here goes before what uses
    // it.
    test::TestServer _server;
    QTemporaryDir _dir;
    platform::state::Container _box{{
        serverProvider.overrideWithValue(_server.base()),
        tokenStoreProvider.overrideWithValue(
            std::shared_ptr<TokenStore>(std::make_shared<test::MemoryTokenStore>("a1", "r1"))),
        prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini"))),
    }};
    platform::state::ContainerScope _scope{_box};
};

TEST_F(CompanySession, TheSideBarHeadSwitchesTheCompanyThroughTheSession)
{
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* frame = new WideFrame({.title = "Home"});
        column->addWidget(frame);
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Gives an empty text while the label is not there yet, so waitUntil goes on trying
        // instead of following a null pointer.
        auto text = [&](const char* name) {
            auto* v = frame->sideBar()->findChild<VText*>(name);
            return v ? v->text() : QString();
        };
        ASSERT_TRUE(test::waitUntil([&] { return text("sideBar.org") == "Acme Builders"; }));
        // An owner is shown as CEO; in the second company the job title from the me reply, Site
        // lead, takes its place.
        EXPECT_EQ(text("sideBar.role"), "CEO");
        EXPECT_EQ(frame->sideBar()->entries().size(), 11);
        // The counts come from a request of their own, so they need their own wait. Once the bell
        // says 3, the 2 from the same reply can be checked on Tasks.
        ASSERT_TRUE(test::waitUntil([&] {
            return frame->topBar()->findChild<QWidget*>("topBar.bell")->accessibleName() == "Inbox, 3 unread";
        }));
        EXPECT_TRUE(frame->topBar()->findChild<QWidget*>("topBar.bellBadge")->isVisible());
        EXPECT_EQ(frame->sideBar()->findChild<QWidget*>("nav:/tasks")->accessibleName(), "Tasks, 2 waiting");
        ASSERT_TRUE(frame->sideBar()->findChild<QWidget*>("sideBar.switch"));

        // The head opens the choice as an overlay on the same window. Row order follows the orgs
        // reply, so rows[1] is Acme Services.
        static_cast<Pressable*>(frame->sideBar()->findChild<QWidget*>("sideBar.head"))->click();
        OverlayHost* host = OverlayHost::of(&window);
        ASSERT_TRUE(host->top());
        const auto rows = host->top()->findChildren<VeRow*>("pickOne.row");
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0]->subtitle(), "You own it");
        rows[1]->click();
        ASSERT_TRUE(test::waitUntil([&] { return text("sideBar.org") == "Acme Services"; }));
        EXPECT_EQ(text("sideBar.role"), "Site lead");
        EXPECT_EQ(frame->sideBar()->entries().size(), 9);
        // The labels alone would not prove it; this shows that the choice reached the state other
        // providers read.
        EXPECT_EQ(_box.read(orgIdProvider), "o2");
    }
}

TEST_F(CompanySession, TheHomeTitleAsksTheSameQuestionWithItsOwnOwnerLine)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* title = new screens::home::OrgTitle;
    column->addWidget(title);
    window.resize(420, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits for canSwitch as well as the name, since the click below relies on a choice being
    // offered.
    ASSERT_TRUE(test::waitUntil([&] { return title->canSwitch() && title->name() == "Acme Builders"; }));

    title->click();
    OverlayHost* host = OverlayHost::of(&window);
    ASSERT_TRUE(host->top());
    const auto rows = host->top()->findChildren<VeRow*>("pickOne.row");
    ASSERT_EQ(rows.size(), 2);
    // The same two companies as in the side bar's choice, but the owner's line is worded
    // differently here and the member's row has none.
    EXPECT_EQ(rows[0]->subtitle(), "You are the CEO");
    EXPECT_FALSE(rows[1]->showsSubtitle());
    rows[1]->click();
    ASSERT_TRUE(test::waitUntil([&] { return title->name() == "Acme Services"; }));
    EXPECT_EQ(_box.read(orgIdProvider), "o2");
}

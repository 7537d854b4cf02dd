// The home screen against the scripted server: the greeting and the date, the mine/everyone
// choice across a restart, the owner's and the member's panels, the projects' cap, the team on
// wide windows, a failed work record and the "See all" link.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "core/format.h"
#include "core/prefs.h"
#include "core/session.h"
#include "platform/time/timing.h"
#include "screens/home/home.h"
#include "screens/home/replies.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "support/records.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "pieces/task_rows.h"
#include "kit/foundation/text.h"
#include "kit/foundation/icons.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;

namespace {

using home_test::card;
using test::brief;
using test::page;

// The count and the tasks are set apart, so a test can make the server report more than it sends:
// `bucket(9, {card("n1"), card("n2")})` is nine tasks with two of them in hand.
QJsonObject bucket(qint64 count, const QJsonArray& tasks = {}) { return {{"count", count}, {"tasks", tasks}}; }

// A work record with every bucket empty; `more` replaces buckets.
QJsonObject work(QJsonObject more = {})
{
    // The counts in the summary stand on their own too; nothing here derives them from the
    // buckets, so a test that adds a late task must also pass a matching summary.
    QJsonObject w{{"todo", bucket(0)},       {"in_progress", bucket(0)},
                  {"on_hold", bucket(0)},    {"waiting_approval", bucket(0)},
                  {"to_approve", bucket(0)}, {"assigned_by_me", bucket(0)},
                  {"declined", bucket(0)},   {"summary", QJsonObject{{"overdue", 0}, {"due_today", 0}}}};
    // Each value is replaced whole, not merged. A test that passes `summary` must give both of its
    // numbers, or the one left out is missing from the reply.
    for (auto it = more.begin(); it != more.end(); ++it)
        w[it.key()] = it.value();
    return w;
}

QJsonObject project(int n)
{
    // The number makes the id and both names distinct: `project(3)` is "p3", "Project 3" for
    // "Client 3". The rest is the same for every project.
    return test::projectJson("p" + QString::number(n),
                             {{"name", "Project " + QString::number(n)},
                              {"client", "Client " + QString::number(n)},
                              {"color", "#4F7CAC"},
                              {"manager", brief("boss", "Anil Gupta")},
                              {"created_at", "2026-03-01T08:00:00Z"},
                              {"updated_at", "2026-03-01T08:00:00Z"}});
}

// Only the join requests vary. With the other numbers at zero, a total on the screen can come only
// from these requests and the work record.
QJsonObject badges(qint64 joinRequests = 0)
{
    return {{"notifications", 0},
            {"to_approve", 0},
            {"steps_to_check", 0},
            {"purchases_to_approve", 0},
            {"expenses_to_pay", 0},
            {"join_requests", joinRequests},
            {"chat", 0}};
}

std::shared_ptr<const api::models::Me> maya()
{
    auto me = std::make_shared<api::models::Me>();
    // The same id is given to `myIdProvider` in `signInAs`; keep the two alike, or the signed-in
    // person and "my id" no longer agree.
    me->id = "me";
    // The greeting tests expect this first name alone, as in "Good morning, Maya".
    me->firstName = "Maya";
    me->lastName = "Rao";
    me->fullName = "Maya Rao";
    return me;
}

QString textOf(const QWidget* w)
{
    // `qobject_cast` passes null through, so a widget not built yet, or one of another type, gives
    // an empty string. That lets the polling conditions call this on whatever `shown` returns.
    const auto* v = qobject_cast<const VText*>(w);
    return v ? v->text() : QString();
}

// Sets up a server where each request has a plain answer, then lets a test swap single answers
// with another `on` for the same path. The usual order is answers, clock if needed, `signInAs`,
// `openHome`, then polling with `waitUntil`. A test that opens the screen more than once drops the
// router and the window in between.
class HomeScreenTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        _server.on("GET", "/api/v1/me/work/", test::Reply::json(work()));
        _server.on("GET", "/api/v1/me/badges/", test::Reply::json(badges()));
        _server.on("GET", "/api/v1/orgs/o1/tasks/", test::Reply::json(page({card("e1")})));
        _server.on("GET", "/api/v1/orgs/o1/projects/", test::Reply::json(page({})));
        _server.on("GET", "/api/v1/orgs/o1/purchases/", test::Reply::json(page({})));
    }
    void TearDown() override
    {
        ScreenFixture::TearDown();
        // The clock is shared by the whole process, so one set by a test would otherwise carry
        // over into the tests run after it.
        platform::time::setClock(nullptr);
    }
    void signInAs(bool owner, std::vector<platform::state::Override> more = {})
    {
        // The person, the id and the role are handed in as ready values, after the test's own
        // overrides. The role is a plain flag here, so one test can run as owner and as member
        // against the same server answers.
        more.push_back(meProvider.overrideWithValue(maya()));
        more.push_back(myIdProvider.overrideWithValue(QString("me")));
        more.push_back(isOwnerProvider.overrideWithValue(owner));
        signIn(std::move(more));
    }
    void openHome(QSize size)
    {
        // Only "/" builds a real screen. The other routes are stubs, enough for a click to land on
        // them and for the test to read the router's location.
        open(size,
             {Route{.path = "/", .builder = [](const RouteState&) { return new screens::home::HomeScreen; }},
              Route{.path = "/tasks", .builder = stub}, Route{.path = "/task/:id", .builder = stub},
              Route{.path = "/stats/person/:id", .builder = stub}},
             "/");
    }
    screens::home::HomeScreen* home() const { return find<screens::home::HomeScreen>(); }
    // The panels are built anew from each value; the one on show, not one on its way out.
    QWidget* shown(const QString& name) const
    {
        // The window is null before the first open and after a reset; the empty list then makes
        // this return null. `isVisible` is also false when a parent is hidden, so a panel inside a
        // hidden page doesn't count.
        for (QWidget* w : _window ? _window->findChildren<QWidget*>(name) : QList<QWidget*>{})
            if (w->isVisible())
                return w;
        return nullptr;
    }
    bool bodyShown() const
    {
        // The null checks must come first, since this is polled while the screen is still being
        // built. It needs the "mine" panel, so it stays false while everyone's tasks are chosen.
        return home() && home()->loaded() && home()->loaded()->view() == LoadedBase::View::content
            && shown("home.myTasks");
    }
};

} // namespace

TEST_F(HomeScreenTest, GreetingFollowsTheHourAndTheDateIsToday)
{
    // On the phone in the body; on wide windows in the frame's title and subtitle.
    struct Case {
        int hour;
        QSize size;
        QString greetingAt, dateAt;
        QString greeting;
    };
    const QList<Case> cases = {
        {8, {420, 860}, "home.greeting", "home.date", "Good morning, Maya"},
        {13, {420, 860}, "home.greeting", "home.date", "Good afternoon, Maya"},
        {19, {420, 860}, "home.greeting", "home.date", "Good evening, Maya"},
        {9, {1280, 720}, "topBar.title", "topBar.subtitle", "Good morning, Maya"},
        {20, {1280, 720}, "topBar.title", "topBar.subtitle", "Good evening, Maya"},
    };
    for (const Case& c : cases) {
        // Half past the hour keeps each case well inside its part of the day, so the exact hours
        // at which the greeting changes are not tested here.
        const QDateTime at(QDate(2026, 3, 10), QTime(c.hour, 30));
        // `at` is captured by value because the clock is called after this statement, and stays
        // set until the next case or `TearDown` replaces it.
        platform::time::setClock([at] { return at; });
        signInAs(false);
        openHome(c.size);
        ASSERT_TRUE(test::waitUntil([&] { return textOf(shown(c.greetingAt)) == c.greeting; }))
            << c.hour << " " << textOf(shown(c.greetingAt)).toStdString();
        EXPECT_EQ(textOf(shown(c.dateAt)), format::longDay(at)) << c.hour;
        _router.reset();
        _window.reset();
    }
}

TEST_F(HomeScreenTest, TheMineOrEveryoneChoiceIsKeptAcrossARestart)
{
    QTemporaryDir dir;
    // Both runs open this one path. The directory object must live to the end of the test, as its
    // destructor deletes the file.
    const QString file = dir.filePath("prefs.ini");
    signInAs(false, {prefsProvider.overrideWithValue(Prefs::openFile(file))});
    openHome({420, 860});
    auto* sw = waitFor<SwitcherBase>("home.whose");
    ASSERT_TRUE(sw);
    // With a new, empty file the choice starts at "mine", the first segment.
    EXPECT_EQ(sw->selectedIndex(), 0);
    sw->segments()[1]->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown("home.everyonesTasks") != nullptr; }));

    // A new run: a new container over the same file.
    _router.reset();
    _window.reset();
    // Dropping the scope and the container as well as the window leaves no state in memory, so the
    // choice in the second run can only have come from the file.
    _scope.reset();
    _box.reset();
    signInAs(false, {prefsProvider.overrideWithValue(Prefs::openFile(file))});
    openHome({420, 860});
    sw = waitFor<SwitcherBase>("home.whose");
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->selectedIndex(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return shown("home.everyonesTasks") != nullptr; }));
    // Checked only once the other panel is up; any earlier, a missing panel could just mean that
    // nothing had loaded.
    EXPECT_FALSE(shown("home.myTasks"));
}

TEST_F(HomeScreenTest, TheMembersTasksAreRankedIntoTheNextJobTilesTodayAndNotStarted)
{
    // The due dates below are fixed, so the clock must be too: on 10 March, the 8th is late, the
    // 10th is today and the 20th is still ahead.
    const QDateTime at(QDate(2026, 3, 10), QTime(10, 0));
    platform::time::setClock([at] { return at; });
    // The task is taken by value, so the caller's object is left alone. Lateness is a separate
    // flag because the server sends it as its own field; the date alone doesn't set it.
    auto due = [](QJsonObject t, const QString& day, bool late = false) {
        t["due_date"] = day;
        t["is_overdue"] = late;
        return t;
    };
    _server.on(
        "GET", "/api/v1/me/work/",
        test::Reply::json(
            work({{"todo",
                   bucket(4, {card("later"), due(card("today"), "2026-03-10"), due(card("late"), "2026-03-08", true)})},
                  {"in_progress", bucket(1, {due(card("going", "in_progress"), "2026-03-20")})},
                  {"summary", QJsonObject{{"overdue", 1}, {"due_today", 1}}}})));
    signInAs(false);
    openHome({420, 860});
    QWidget* mine = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (mine = shown("home.myTasks")) != nullptr; }));
    // A group that isn't there gives an empty list, so the comparison fails with a readable
    // message instead of a crash. The paths come in the order `findChildren` meets the rows.
    auto rows = [&](const QString& group) {
        QStringList out;
        if (QWidget* g = mine->findChild<QWidget*>("home.group:" + group))
            for (auto* r : g->findChildren<TaskRow*>())
                out << r->path();
        return out;
    };
    auto* next = mine->findChild<QWidget*>("home.nextJob");
    ASSERT_TRUE(next);
    // The late task wins over the one due today and the one in progress, and then appears in
    // neither group below.
    EXPECT_EQ(next->accessibleName(), "Your next job: Task late");
    // "going" is due only on the 20th but is listed under today because it is already in progress,
    // and it comes before the task due today.
    EXPECT_EQ(rows("Today"), (QStringList{"/task/going", "/task/today"}));
    EXPECT_EQ(rows("Not started"), QStringList{"/task/later"});
    QStringList tiles;
    // A missing tile adds nothing, so the list comes out shorter and the comparison below fails.
    for (const QString word : {"late", "working", "todo"})
        if (QWidget* tile = mine->findChild<QWidget*>("home.tile:" + word))
            tiles << textOf(tile->findChild<QWidget*>("tile.number"));
    // Four not started on the server, whatever was sent.
    EXPECT_EQ(tiles, (QStringList{"1", "1", "4"}));
    // Four of five open tasks sent: a link to the rest of those not started.
    EXPECT_TRUE(mine->findChild<QWidget*>("home.seeAll:todo"));
}

TEST_F(HomeScreenTest, TheOwnerSeesWhatWaitsWithItsTotalAndTheMemberTheTasksGiven)
{
    // Three are counted but two sent, so the total of 5 expected below (3 to check plus 2 asking
    // to join) proves that the count is used, not the length of the list.
    _server.on("GET", "/api/v1/me/work/",
               test::Reply::json(work({{"to_approve", bucket(3, {card("a1", "submitted"), card("a2", "submitted")})},
                                       {"assigned_by_me", bucket(2)}})));
    _server.on("GET", "/api/v1/me/badges/", test::Reply::json(badges(2)));
    for (const bool owner : {true, false}) {
        signInAs(owner);
        openHome({420, 860});
        ASSERT_TRUE(test::waitUntil([&] { return bodyShown(); })) << owner;
        if (owner) {
            // Three tasks to check and two people asking to join.
            QWidget* waiting = nullptr;
            // The badges come from a request of their own, so the panel may be up before the join
            // row; waiting for both keeps the total from being read too early.
            ASSERT_TRUE(test::waitUntil(
                [&] { return (waiting = shown("home.waitingForYou")) && waiting->findChild<QWidget*>("wait:join"); }));
            auto* title = waiting->findChild<GroupTitle*>();
            ASSERT_TRUE(title && title->countDot());
            EXPECT_EQ(title->countDot()->text(), "5");
            EXPECT_TRUE(waiting->findChild<QWidget*>("wait:toCheck"));
            // Each role is checked for the other's panel as well: the owner has no list of tasks
            // given, and the member has neither the waiting panel nor the projects.
            EXPECT_FALSE(shown("home.tasksYouGave"));
        } else {
            QWidget* gave = nullptr;
            ASSERT_TRUE(test::waitUntil([&] { return (gave = shown("home.tasksYouGave")) != nullptr; }));
            EXPECT_TRUE(gave->findChild<QWidget*>("wait:toCheck"));
            EXPECT_TRUE(gave->findChild<QWidget*>("wait:gave"));
            EXPECT_FALSE(shown("home.waitingForYou"));
            EXPECT_FALSE(shown("home.projects"));
        }
        _router.reset();
        _window.reset();
    }
}

TEST_F(HomeScreenTest, TheTasksToCheckRowOpensTheTaskOrTheList)
{
    // The location is compared as text, so the encoding and the order of the parameters both
    // matter. Decoded, the title is "Waiting for your check" and the path is
    // `/me/tasks/?bucket=to_approve`.
    const QString list = "/tasks?title=Waiting+for+your+check&path=%2Fme%2Ftasks%2F%3Fbucket%3Dto_approve";
    struct Case {
        const char* name;
        QJsonObject toApprove;
        QString location;
    };
    // The row goes straight to a task only when exactly one waits and it was sent. With a count of
    // one and no task there is no id to open, so the list is used, as it is for two.
    const QList<Case> cases = {
        {"one, sent", bucket(1, {card("a1", "submitted")}), "/task/a1"},
        {"one, none sent", bucket(1), list},
        {"two", bucket(2, {card("a1", "submitted"), card("a2", "submitted")}), list},
    };
    for (const Case& c : cases) {
        _server.on("GET", "/api/v1/me/work/", test::Reply::json(work({{"to_approve", c.toApprove}})));
        signInAs(true);
        openHome({420, 860});
        QAbstractButton* row = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            return (row = qobject_cast<QAbstractButton*>(shown("wait:toCheck"))) != nullptr;
        })) << c.name;
        row->click();
        EXPECT_TRUE(test::waitUntil([&] { return _router->location() == c.location; }))
            << c.name << " " << _router->location().toStdString();
        _router.reset();
        _window.reset();
    }
}

TEST_F(HomeScreenTest, AtMostSixProjectCards)
{
    QJsonArray eight;
    // Eight is over the cap of six, so the last two must be left out and the link to all projects
    // is the way to them.
    for (int n = 1; n <= 8; ++n)
        eight << project(n);
    _server.on("GET", "/api/v1/orgs/o1/projects/", test::Reply::json(page(eight)));
    signInAs(true);
    openHome({420, 860});
    ASSERT_TRUE(test::waitUntil([&] {
        QWidget* projects = shown("home.projects");
        return projects && !projects->findChildren<QWidget*>("projectCard").isEmpty();
    }));
    EXPECT_EQ(shown("home.projects")->findChildren<QWidget*>("projectCard").size(), 6);
    EXPECT_TRUE(find("home.allProjects"));
}

TEST_F(HomeScreenTest, TeamTodayOnlyOnWideWindowsAndARowOpensThePerson)
{
    // Only the people are filled in. The user's id "u2" names the row and ends up in the route
    // that a click opens.
    const QJsonObject overview{
        {"tasks", QJsonObject{}},
        {"people", QJsonArray{QJsonObject{{"user", brief("u2", "Ravi Shah")}, {"open", 2}, {"overdue", 1}}}},
        {"purchases", QJsonObject{}},
        {"quotations", QJsonObject{}}};
    _server.on("GET", "/api/v1/orgs/o1/overview/", test::Reply::json(overview));
    signInAs(true);

    openHome({420, 860});
    ASSERT_TRUE(test::waitUntil([&] { return bodyShown(); }));
    // Not built at all on the phone, so nothing waits on the overview.
    EXPECT_FALSE(find("home.teamToday"));
    _router.reset();
    _window.reset();

    openHome({1280, 720});
    auto* row = waitFor<VeRow>("team:u2");
    ASSERT_TRUE(row);
    row->click();
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/stats/person/u2"; }))
        << _router->location().toStdString();

    // The same window made narrow drops it.
    _router->go("/");
    ASSERT_TRUE(test::waitUntil([&] { return shown("home.teamToday") != nullptr; }));
    _window->resize(420, 860);
    // `bodyShown` is part of the condition so that the panel's absence counts only while the rest
    // of the home screen is still up.
    EXPECT_TRUE(test::waitUntil([&] { return shown("home.teamToday") == nullptr && bodyShown(); }));
}

TEST_F(HomeScreenTest, AFailedWorkRecordOffersTryAgainInsideTheFrame)
{
    for (const QSize size : {QSize(420, 860), QSize(1280, 720)}) {
        // The replies are used in order: the first request fails, and the one made by the retry
        // succeeds. The list is set anew for each size, so the second size starts with a failure
        // too.
        _server.on("GET", "/api/v1/me/work/",
                   QList<test::Reply>{test::Reply::error(500, "Down for a moment"), test::Reply::json(work())});
        signInAs(false);
        openHome(size);
        ASSERT_TRUE(test::waitUntil([&] {
            return home() && home()->loaded() && home()->loaded()->view() == LoadedBase::View::error;
        })) << size.width();
        VeButton* retry = home()->loaded()->retryButton();
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->label(), "Try again");
        // Inside the screen's frame, not in place of it.
        EXPECT_TRUE(home()->screen()->isAncestorOf(retry));
        EXPECT_TRUE(retry->isVisible());
        retry->click();
        EXPECT_TRUE(test::waitUntil([&] { return bodyShown(); })) << size.width();
        _router.reset();
        _window.reset();
    }
}

TEST_F(HomeScreenTest, SeeAllOpensTheTaskListWithTheEncodedServerPath)
{
    struct Case {
        bool owner;
        QJsonObject work;
        QString link, text, location;
    };
    // Each link's number comes from the server's counts, not from the tasks sent: 9 with two sent,
    // 5 + 2 = 7 with three sent, 4 with one sent. A link for one bucket names it in the path,
    // while the owner's joint list opens `/me/tasks/` with no bucket.
    const QList<Case> cases = {
        // Nine not started, two sent, both later than today.
        {false, work({{"todo", bucket(9, {card("n1"), card("n2")})}}), "home.seeAll:todo", "See all 9",
         "/tasks?title=Not+started&path=%2Fme%2Ftasks%2F%3Fbucket%3Dtodo"},
        // The owner's one list: seven open, three sent.
        {true,
         work({{"todo", bucket(5, {card("n1"), card("n2")})}, {"in_progress", bucket(2, {card("w1", "in_progress")})}}),
         "home.seeAll:mine", "See all 7", "/tasks?title=My+tasks&path=%2Fme%2Ftasks%2F"},
        {false, work({{"on_hold", bucket(4, {card("h1", "on_hold")})}}), "home.seeAll:on_hold", "See all 4",
         "/tasks?title=On+hold&path=%2Fme%2Ftasks%2F%3Fbucket%3Don_hold"},
    };
    for (const Case& c : cases) {
        _server.on("GET", "/api/v1/me/work/", test::Reply::json(c.work));
        signInAs(c.owner);
        openHome({420, 860});
        LinkText* link = nullptr;
        // The cast gives null both for a link not shown yet and for a widget of another type, so
        // the wait ends only on a visible `LinkText`.
        ASSERT_TRUE(test::waitUntil([&] { return (link = qobject_cast<LinkText*>(shown(c.link))) != nullptr; }))
            << c.link.toStdString();
        EXPECT_EQ(link->text(), c.text);
        link->click();
        EXPECT_TRUE(test::waitUntil([&] { return _router->location() == c.location; }))
            << _router->location().toStdString();
        _router.reset();
        _window.reset();
    }
}

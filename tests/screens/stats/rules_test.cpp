/*
 * Checks the rules behind the statistics and project screens, first as plain functions and then
 * through the running app. The plain tests build their models by hand and compare what the rule
 * returns, with no window or server. The last part signs in against a test server and opens the
 * project list on a phone-sized window. There a tap on the general work row is followed through
 * the router's address to the task list and the request it sends. The server's replies must be
 * registered before the app is shown, because the screens ask for them on opening.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "app.h"
#include "core/api.h"
#include "core/session.h"
#include "screens/projects/projects_screen.h"
#include "screens/stats/rules.h"
#include "screens/task.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "support/records.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "kit/foundation/icons.h"
#include "platform/state/async.h"
#include "api/models/common.h"
#include "pieces/project_card.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace pieces;

namespace {

// Sets only what the rules under test read; the other fields keep their defaults. The name is made
// from the id.
api::models::StatsRow row(const QString& id, qint64 finished, qint64 onTime = 0, qint64 late = 0)
{
    api::models::StatsRow r;
    r.user.id = id;
    r.user.fullName = "Person " + id;
    r.tasksFinished = finished;
    r.onTime = onTime;
    r.late = late;
    return r;
}

// The job word is the one field the jobs line depends on, so the project has no id or name.
api::models::StatsProject job(const QString& j)
{
    api::models::StatsProject p;
    p.job = j;
    return p;
}

} // namespace

TEST(StatsRules, OnTimeShareInWholeNumbersHalvesAwayFromZero)
{
    struct Case {
        qint64 onTime, late;
        QString text;
    };
    // The share is out of on time plus late. The halves are the telling cases: 7 of 8 is 87.5 and
    // gives 88, and 1 of 200 is 0.5 and gives 1, while 1 of 201 falls just below a half and gives
    // 0. Nothing finished gives a dash, which differs from the 0% of three late tasks.
    const QList<Case> cases = {
        {2, 1, "67%"},    {1, 7, "13%"}, {1, 8, "11%"},  {1, 1, "50%"},  {7, 1, "88%"},  {1, 2, "33%"},
        {0, 0, "\u2014"}, {0, 3, "0%"},  {5, 0, "100%"}, {1, 199, "1%"}, {1, 200, "0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::stats::shareText(c.onTime, c.late), c.text) << c.onTime << " of " << c.onTime + c.late;
    EXPECT_EQ(screens::stats::onTimeShare(1, 7), 13); // 12.5 rounds up
    // No finished tasks means there is no share at all, not a share of zero.
    EXPECT_EQ(screens::stats::onTimeShare(0, 0), std::nullopt);
}

TEST(StatsRules, JobsLinesLabelsAndSentBack)
{
    EXPECT_EQ(screens::stats::_jobs({job("manager"), job("helper"), job("helper"), job("helper")}),
              "Manager of 1 project \u00B7 Helper on 3 projects");
    // Checking alone is not counted as a job on a project, so it reads the same as an empty list,
    // although the word has a label of its own below.
    EXPECT_EQ(screens::stats::_jobs({job("checker")}), "No job on a project");
    EXPECT_EQ(screens::stats::_jobs({}), "No job on a project");
    EXPECT_EQ(screens::stats::_jobs({job("helper")}), "Helper on 1 project");
    // A word the app does not know, or an empty one, falls back to the same general label.
    for (auto [word, label] : QList<std::pair<QString, QString>>{{"manager", "Manager"},
                                                                 {"helper", "Helper"},
                                                                 {"checker", "Checker"},
                                                                 {"other", "Has tasks here"},
                                                                 {"", "Has tasks here"}})
        EXPECT_EQ(screens::stats::jobLabel(word), label);
    EXPECT_EQ(screens::stats::sentBackLine(0), "Nothing was sent back.");
    EXPECT_EQ(screens::stats::sentBackLine(1), "1 task was sent back and done again.");
    EXPECT_EQ(screens::stats::sentBackLine(3), "3 tasks were sent back and done again.");
}

TEST(StatsRules, EveryoneButMeMostFinishedFirst)
{
    api::models::PeopleStats s;
    // The signed-in person leads with 20 and is still dropped. Then 9 comes before the two fives,
    // and those keep the order in which they were given, a before c.
    s.people = {row("a", 5), row("me", 20), row("b", 9), row("c", 5)};
    QStringList order;
    for (const auto& r : screens::stats::sorted(s, "me"))
        order << r.user.id;
    EXPECT_EQ(order, (QStringList{"b", "a", "c"}));
    EXPECT_EQ(screens::stats::share(row("x", 0)), "\u2014");
}

TEST(ProjectRules, StatusFirstRuleWins)
{
    // Without a checker id the project has no checker at all, which the rule treats differently
    // from a checker who is someone else.
    auto project = [](QString status, qint64 overdue, qint64 waiting, qint64 working, std::optional<QString> checker) {
        api::models::Project p;
        p.status = status;
        p.taskOverdue = overdue;
        p.stepsWaiting = waiting;
        p.stepsWorking = working;
        if (checker) {
            p.checker = api::models::UserBrief{};
            p.checker->id = *checker;
        }
        return p;
    };
    struct Case {
        const char* name;
        api::models::Project p;
        bool owner;
        Lamp lamp;
    };
    // Several cases meet more than one condition, so they pin the order: closed, then late, then
    // waiting for a check, then working, then not started. The owner stands in only where there is
    // no checker; with another checker named, even the owner just waits. Being on hold does not
    // change the outcome.
    const QList<Case> cases = {
        {"closed beats late", project("closed", 3, 1, 1, {}), true, {"done", "Closed"}},
        {"one late task", project("active", 1, 1, 0, {}), true, {"late", "1 task late"}},
        {"three late tasks", project("active", 3, 0, 0, {}), false, {"late", "3 tasks late"}},
        {"no checker, owner", project("active", 0, 1, 1, {}), true, {"waiting", "Your check"}},
        {"no checker, someone else", project("active", 0, 1, 1, {}), false, {"waiting", "Waiting for check"}},
        {"I am the checker", project("active", 0, 2, 0, QString("me")), false, {"waiting", "Your check"}},
        {"another checker, owner", project("on_hold", 0, 2, 0, QString("u9")), true, {"waiting", "Waiting for check"}},
        {"working", project("active", 0, 0, 2, {}), true, {"working", "Working"}},
        {"nothing yet", project("active", 0, 0, 0, {}), true, {"todo", "Not started"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::projects::statusOf(c.p, "me", c.owner), c.lamp) << c.name;
}

TEST(ProjectRules, RunningIsActiveThenOnHoldWithTheStateOfActive)
{
    using L = platform::state::Async<QList<api::models::Project>>;
    // Different ids make it possible to tell which list an entry came from.
    api::models::Project a, h;
    a.id = "a";
    h.id = "h";
    const auto err = std::make_exception_ptr(ApiError(500, "Down."));
    // The active list decides the state: while it loads or after it fails, projects on hold are
    // not shown by themselves.
    EXPECT_TRUE(screens::projects::running(L{}, L::data({h})).isLoading());
    EXPECT_TRUE(screens::projects::running(L::failure(err), L::data({h})).hasError());
    EXPECT_FALSE(screens::projects::running(L::failure(err), L::data({h})).hasValue());
    EXPECT_EQ(screens::projects::running(L::data({a}), L::data({h})).value().size(), 2);
    EXPECT_EQ(screens::projects::running(L::data({a}), L::data({h})).value().at(1).id, "h");
    // Once the active list is there, one on hold that is still loading or has failed adds nothing
    // and raises no error.
    EXPECT_EQ(screens::projects::running(L::data({a}), L{}).value().size(), 1);
    EXPECT_EQ(screens::projects::running(L::data({a}), L::failure(err)).value().size(), 1);
    EXPECT_FALSE(screens::projects::running(L::data({a}), L::failure(err)).hasError());
}

TEST(ProjectRules, MoneyColumnsAndStillToCome)
{
    using F = platform::state::Async<QList<api::models::FinanceRow>>;
    // The columns need a list that has arrived and has at least one row. Loading, an empty list
    // and a refused request all keep them away.
    EXPECT_FALSE(screens::projects::showsMoney(F{}));
    EXPECT_FALSE(screens::projects::showsMoney(F::data({})));
    EXPECT_FALSE(screens::projects::showsMoney(F::failure(std::make_exception_ptr(ApiError(403, "No.")))));
    EXPECT_TRUE(screens::projects::showsMoney(F::data({api::models::FinanceRow{}})));
    // An order value that is zero, empty or not a number counts as unknown, and then the
    // outstanding 500 is not shown.
    for (const QString po : {"0", "", "abc", "0.00"}) {
        api::models::FinanceRow r;
        r.poValue = po;
        r.outstanding = "500";
        EXPECT_EQ(screens::projects::stillToCome(r), "Not known") << po.toStdString();
    }
    // With a known order value the outstanding amount is shown as it was sent, not worked out from
    // the order.
    api::models::FinanceRow r;
    r.poValue = "150000";
    r.outstanding = "50000";
    EXPECT_EQ(screens::projects::stillToCome(r), "\u20B950,000");
}

namespace {

// The name is qualified in the call because this helper has the same name as the shared one and
// would otherwise hide it.
QJsonObject projectJson(const QString& id, const QString& status, qint64 open = 0)
{
    return test::projectJson(id, {{"kind", "internal"}, {"client", ""}, {"status", status}, {"task_open", open}});
}

class ProjectsScreenTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // All three statuses share one address, so each reply is chosen by the status in the
        // query. Each list holds one project named after its status, which lets the closed one be
        // missed if it is counted by mistake.
        for (const char* s : {"active", "on_hold", "closed"})
            _server.on(
                "GET", "/api/v1/orgs/o1/projects/",
                [s](const test::Request& r) { return r.query("status") == QString(s); },
                test::Reply::json(QJsonObject{{"results", QJsonArray{projectJson(QString("p-") + s, s)}}}));
        // The slash in the id is deliberate: it breaks the path unless the id is encoded.
        _server.on("GET", "/api/v1/orgs/o1/general-project/", test::Reply::json(projectJson("g/1", "active", 1)));
        _server.on("GET", "/api/v1/projects/g/1/tasks/", test::Reply::json(QJsonObject{{"results", QJsonArray{}}}));
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(false),
                app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
        show(app::makeRouter([] { return SessionStatus::ready; }, "/projects"), {420, 860});
    }
};

} // namespace

TEST_F(ProjectsScreenTest, RunningCountsActiveAndOnHoldAndGeneralWorkOpensItsOpenTasks)
{
    ASSERT_TRUE(waitFor<VeRow>("projects.generalRow"));
    // Two cards are the active project and the one on hold. The closed one is not among them, and
    // general work has a row of its own.
    ASSERT_TRUE(test::waitUntil([&] { return _window->findChildren<ProjectCard*>().size() == 2; }));
    auto* general = _window->findChild<VeRow*>("projects.generalRow");
    EXPECT_EQ(general->subtitle(), "1 open tasks");
    general->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location().startsWith("/tasks"); }));
    // The id is encoded twice. As part of the path, g/1 becomes g%2F1; the whole path is then
    // encoded as a query value, which turns that percent sign into %25.
    EXPECT_EQ(_router->location(), "/tasks?title=General%20work&path=%2Fprojects%2Fg%252F1%2Ftasks%2F%3Fstate%3Dopen");
    screens::task::TaskListScreen* list = nullptr;
    ASSERT_TRUE(
        test::waitUntil([&] { return (list = _window->findChild<screens::task::TaskListScreen*>()) != nullptr; }));
    ASSERT_TRUE(list->path());
    // Reading the address undoes one layer only. The id must still be encoded here, or its slash
    // would split the path.
    EXPECT_EQ(*list->path(), "/projects/g%2F1/tasks/?state=open");
    EXPECT_EQ(list->title(), QString("General work"));
    // What the task list itself sends for that path (the loopback server shows the path decoded).
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/projects/g/1/tasks/", 1));
    // The list keeps the state filter from the path and adds its own page size after it.
    EXPECT_EQ(_server.requests("GET", "/api/v1/projects/g/1/tasks/").last().rawQuery, "state=open&page_size=100");
}

// The task list against the scripted server: my two lists merged without repeats, a refused
// path, and the first task in the detail pane at full width.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/session.h"
#include "data/data.h"
#include "screens/task.h"
#include "screens/tasks/task_list.h"
#include "support/screen_fixture.h"
#include "ui/loaded.h"

using routing::Route;
using routing::RouteState;

namespace {

// Drives the task list screen through a router and a scripted server, and checks what it shows and
// what it asks for. The helpers build JSON replies, and the fixture registers them before signing
// in and opening the screen at a chosen size and location. The list's title and path come from the
// location's query, so a test picks a list by address alone. Loading is asynchronous, so the tests
// poll the view, which may not exist yet.
QJsonObject user(const QString& id, const QString& name)
{
    return {{"id", id}, {"email", id + "@x.example"}, {"full_name", name}, {"avatar_url", QJsonValue::Null}};
}

// A complete task record in which only the id, title and status vary. It is assigned to "me", the
// id the fixture signs in with.
QJsonObject card(const QString& id, const QString& status = "todo")
{
    return {{"id", id},
            {"org", "o1"},
            {"project", QJsonObject{{"id", "p1"}, {"name", "Kothari residence"}, {"color", "#4F7CAC"}}},
            {"step", QJsonValue::Null},
            {"number", 1},
            {"title", "Task " + id},
            {"status", status},
            {"priority", "none"},
            {"assignee", user("me", "Maya Rao")},
            {"created_by", user("boss", "Anil Gupta")},
            {"needs_approval", true},
            {"allowed_actions", QJsonArray{}},
            {"people", QJsonArray{}},
            {"created_at", "2026-03-01T08:00:00Z"},
            {"updated_at", "2026-03-01T08:00:00Z"}};
}

// A single page that holds everything: the count equals the number of results.
QJsonObject page(const QJsonArray& tasks) { return {{"count", tasks.size()}, {"results", tasks}}; }

class TaskListScreenTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The two lists of mine: what waits for my check, then my open tasks; one task in both.
        server.on("GET", "/api/v1/me/tasks/", [](const test::Request& r) {
            // Only the presence of "bucket" tells the two lists apart. t2 is in both replies,
            // which gives the merge a repeat to drop.
            return r.query("bucket") ? test::Reply::json(page({card("t2", "submitted")}))
                                     : test::Reply::json(page({card("t1"), card("t2", "submitted"), card("t3")}));
        });
        // The detail of t2, which the pane asks for at full width.
        server.on("GET", "/api/v1/tasks/t2/", test::Reply::json(card("t2", "submitted")));
        signIn({myIdProvider.overrideWithValue(QString("me"))});
    }
    void openList(QSize size, const QString& first = "/tasks")
    {
        open(size,
             {Route{.path = "/tasks",
                    .builder = [](const RouteState& s) {
                        // A plain "/tasks" has neither parameter and shows my own lists.
                        return new TaskListScreen({.title = s.query("title"), .path = s.query("path")});
                    }},
              Route{.path = "/task/:id", .builder = stub}},
             first);
    }
    tasks::TaskListView* view() const { return find<tasks::TaskListView>("taskList"); }
    // Empty while there is no view, so it can be polled from the start.
    QStringList ids() const
    {
        QStringList out;
        if (view())
            for (const models::TaskCard& t : view()->tasks())
                out << t.id;
        return out;
    }
};

} // namespace

// The approval list comes first: t2, then t1, t2, t3 become t2, t1, t3, the repeat keeping its
// earlier place.
TEST_F(TaskListScreenTest, MyListsAreMergedWithoutRepeats)
{
    openList({420, 860});
    ASSERT_TRUE(test::waitUntil([&] { return ids().size() == 3; })) << ids().join(",").toStdString();
    EXPECT_EQ(ids(), (QStringList{"t2", "t1", "t3"}));
    QStringList asked;
    for (const test::Request& r : server.requests("GET", "/api/v1/me/tasks/"))
        asked << QString::fromLatin1(r.rawQuery).section('&', 0, 0);
    // Asking for a list more than once is accepted; the order of the first requests still counts.
    asked.removeDuplicates();
    EXPECT_EQ(asked, (QStringList{"bucket=to_approve", "state=open"}));
    // The phone shows no pane.
    EXPECT_FALSE(view()->shownTask());
}

// Tries a path that climbs out with "..", one of another organisation and a full URL.
TEST_F(TaskListScreenTest, APathFromOutsideTheAllowedListsIsRefusedAndSendsNothing)
{
    for (const QString& path : {QString("/tasks/../auth/"), QString("/orgs/o2/tasks/"), QString("https://x.example/me/")}) {
        server.clearLog();
        // Encoded so that the whole path stays one parameter: "/tasks/../auth/" travels as
        // %2Ftasks%2F..%2Fauth%2F.
        openList({420, 860}, "/tasks?title=Odd&path=" + QString::fromLatin1(QUrl::toPercentEncoding(path)));
        ASSERT_TRUE(test::waitUntil([&] {
            return view() && view()->loaded()->view() == LoadedBase::View::error;
        })) << path.toStdString();
        EXPECT_EQ(view()->loaded()->errorMessage(), "This list cannot be shown here.");
        EXPECT_FALSE(find<QWidget>("taskList.new")) << path.toStdString();
        // Other requests may occur, but none for tasks, so a refused path doesn't fall back to my
        // own lists either.
        for (const test::Request& r : server.requests())
            EXPECT_FALSE(r.path.contains("tasks")) << r.path.toStdString();
        // Each round starts with a new screen; otherwise the previous error could satisfy the next
        // wait.
        router.reset();
        window.reset();
    }
}

TEST_F(TaskListScreenTest, AtFullWidthTheFirstTaskStandsInThePane)
{
    openList({1280, 720});
    // t2 heads the merged list, so it is chosen without a click.
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->shownTask() == QString("t2"); }));
    EXPECT_TRUE(waitFor<TaskScreen>());
    EXPECT_TRUE(server.waitForRequests("GET", "/api/v1/tasks/t2/", 1));
}

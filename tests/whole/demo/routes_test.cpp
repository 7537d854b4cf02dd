// The demo server's route table: a path registered twice stops the program at start, and the
// paths several screens read answer what each of them needs.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/api.h"
#include "demo.h"
#include "demo_world.h"
#include "support/memory_token_store.h"
#include "support/wait.h"

using namespace core;

namespace {

// Checks the demo's routing on bare route tables, then what the server answers on paths that
// several screens share. The first test registers this do-nothing handler and asks only whether a
// path finds one, so no server runs there. The later tests read and write through one signed-in
// client, made anew for each test. They compare answers with each other as well as with fixed seed
// values: a count with its list of names, a task's step with its project's plan.
demo::Reply nothing(demo::Call&) { return demo::Reply::ok(); }

TEST(DemoRoutes, ASecondRegistrationOfAPathStopsTheProgramNamingIt)
{
    // In this style the child process runs the test binary afresh up to the death test instead of
    // going on from a fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        QString first;
        QString second;
    };
    // The second row must collide although the names differ: ":id" and ":task" match the same
    // addresses, so the table could not tell the two routes apart.
    const Case cases[] = {
        {"the same pattern", "/orgs/:org/projects/", "/orgs/:org/projects/"},
        {"parameters named otherwise", "/tasks/:id/", "/tasks/:task/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The block runs in a child process, so the parent survives and goes on to the next row.
        // The last argument is a regular expression matched against the child's error output,
        // hence the escaped parentheses. For the second row it expects "GET /tasks/:task/ is
        // registered twice", the pattern of the later registration.
        EXPECT_DEATH(
            {
                demo::Routes routes;
                routes.setArea("one");
                routes.get(c.first, nothing);
                routes.setArea("two");
                routes.get(c.second, nothing);
            },
            "GET " + c.second.toStdString() + " is registered twice \\(areas one and two\\)");
    }

    // Another method, or a fixed segment where the other has a parameter, is another route.
    demo::Routes routes;
    routes.get("/tasks/:id/", nothing);
    routes.patch("/tasks/:id/", nothing);
    routes.get("/tasks/mine/", nothing);
    // Getting this far is part of the check, since a registration taken for a duplicate would have
    // ended the program above. Here "t1" fills the ":id" of the PATCH route.
    EXPECT_TRUE(routes.find("PATCH", "/tasks/t1/").handler);

    // Every area of the demo together registers each path once.
    demo::Routes all;
    demo::registerAreas(all);
    EXPECT_TRUE(all.find("GET", "/orgs/o/projects/").handler);
}

class DemoShared : public DemoWorld {
protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the client is made.
        if (HasFatalFailure())
            return;
        _api = signedIn("u-anita");
    }

    // Hides the base class's get, which takes the client as well; the qualified call reaches it.
    QJsonValue get(const QString& path) { return DemoWorld::get(*_api, path); }

    std::shared_ptr<Api> _api;
};

// Gives the first record with this id, or an empty object when there is none, which callers test
// with isEmpty(). An empty id would match a record that has no id, so an optional id must be
// checked before the call.
QJsonObject byId(const QJsonArray& list, const QString& id)
{
    for (const QJsonValue& v : list)
        if (v.toObject().value("id").toString() == id)
            return v.toObject();
    return {};
}

TEST_F(DemoShared, TheProjectListCarriesWhatHomeTheTabAndTheFormRead)
{
    const QJsonArray list = get("/orgs/o-brightline/projects/?status=active").toObject().value("results").toArray();
    struct Case {
        const char* id;
        int waiting;       // steps to check, for the owner's home
        const char* named; // the first of them
    };
    const Case cases[] = {
        {"proj-kapoor-villa", 1, "Electrical layout"}, // counted from its plan steps
        {"p-lodha", 2, "False ceiling"},               // as its record states
        {"p-seaview", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QJsonObject p = byId(list, c.id);
        ASSERT_FALSE(p.isEmpty());
        EXPECT_EQ(p.value("steps_waiting").toInt(), c.waiting);
        // A project with no waiting steps has no first name to compare.
        if (c.named) {
            EXPECT_EQ(p.value("waiting_steps").toArray().first().toString(), c.named);
        }
        EXPECT_TRUE(p.value("manager").toObject().contains("full_name"));
        EXPECT_TRUE(p.value("helpers").isArray());
        EXPECT_TRUE(p.contains("updated_at"));
    }
    // A project without the "general" key reads as false and passes; only an explicit true fails.
    for (const QJsonValue& p : list)
        EXPECT_FALSE(p.toObject().value("general").toBool()) << "general work is listed apart";
    EXPECT_EQ(byId(list, "proj-kapoor-villa").value("checker").toObject().value("id"), "u-anita");

    // Every project names the steps it counts, so a row that says two wait says which.
    for (const QJsonValue& v : get("/orgs/o-brightline/projects/").toObject().value("results").toArray()) {
        // This list is asked for without the status filter used above, so the rule is not limited
        // to active projects.
        const QJsonObject p = v.toObject();
        SCOPED_TRACE(p.value("id").toString().toStdString());
        EXPECT_EQ(p.value("waiting_steps").toArray().size(), p.value("steps_waiting").toInt());
        EXPECT_EQ(p.value("working_steps").toArray().size(), p.value("steps_working").toInt());
    }

    // The form's projects have their plan steps.
    const QJsonArray steps = get("/projects/p-seaview/steps/").toArray();
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.first().toObject().value("name"), "Site measurement");
}

TEST_F(DemoShared, EverySeededTaskBelongsToAProjectWhosePlanIsServed)
{
    // The ids are written out, so a task added to the seed is covered only once it is added here.
    const QStringList tasks = {"t-101", "t-102", "t-103", "t-104", "t-105", "t-106"};
    for (const QString& id : tasks) {
        SCOPED_TRACE(id.toStdString());
        const QJsonObject task = get("/tasks/" + id + "/").toObject();
        const QString project = task.value("project").toObject().value("id").toString();
        ASSERT_FALSE(project.isEmpty());
        const QJsonArray steps = get("/projects/" + project + "/steps/").toArray();
        const QString step = task.value("step").toObject().value("id").toString();
        // A task may have no step; only a step that is named must be found in the plan of the
        // task's own project.
        if (!step.isEmpty()) {
            EXPECT_FALSE(byId(steps, step).isEmpty()) << "its step is in its project's plan";
        }
    }
}

TEST_F(DemoShared, ATaskTheFormMadeOpensAndItsChecklistTakesEditsAndTicks)
{
    QJsonObject made{{"title", "Fix the handles"},
                     {"assignee_id", "u-rahul"},
                     {"step_id", "s-sv-2"},
                     {"checklist", QJsonArray{QJsonObject{{"text", "Unpack"}}, QJsonObject{{"text", "Fix"}}}}};
    const auto out = test::run(_api->post("/projects/p-seaview/tasks/", made));
    ASSERT_TRUE(out.ok());
    const QString id = out.get().toObject().value("id").toString();

    // The task is read back by its id, so the checks cover what was stored and not just the answer
    // to the post.
    const QJsonObject task = get("/tasks/" + id + "/").toObject();
    EXPECT_EQ(task.value("project").toObject().value("name"), "Seaview Residence");
    EXPECT_EQ(task.value("step").toObject().value("name"), "Kitchen carcass");
    const QJsonArray lines = task.value("checklist").toArray();
    ASSERT_EQ(lines.size(), 2);
    // The rows below all patch this one line, so its id is kept while its words and place change.
    const QString first = lines[0].toObject().value("id").toString();

    struct Case {
        const char* what;
        QJsonObject body;
        QString field; // empty: accepted
    };
    // The rows run in order on the same line and their effects add up. The three accepted ones
    // come first; the refused ones follow, and the final read shows that they changed nothing: the
    // blank text, for one, did not replace "Unpack and count".
    const Case cases[] = {
        {"new words", {{"text", "Unpack and count"}}, ""},
        {"to the end", {{"position", 2}}, ""},
        {"ticked", {{"is_done", true}}, ""},
        {"nothing said", {}, "is_done"},
        {"a tick that is no yes or no", {{"is_done", "yes"}}, "is_done"},
        {"empty words", {{"text", " "}}, "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = test::run(_api->patch("/tasks/" + id + "/checklist/" + first + "/", c.body));
        ASSERT_TRUE(answer.done);
        if (c.field.isEmpty()) {
            EXPECT_TRUE(answer.ok());
            continue;
        }
        const auto error = answer.errorAs<ApiError>();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->field(c.field).has_value());
    }
    const QJsonArray after = get("/tasks/" + id + "/").toObject().value("checklist").toArray();
    ASSERT_EQ(after.size(), 2);
    // Positions count from 1: the line sent to position 2 of two is at index 1 here.
    EXPECT_EQ(after[1].toObject().value("text").toString(), "Unpack and count");
    EXPECT_TRUE(after[1].toObject().value("is_done").toBool());
    // No patch named a person; the server filled in the signed-in user.
    EXPECT_EQ(after[1].toObject().value("done_by").toObject().value("id").toString(), "u-anita");
}

TEST_F(DemoShared, ATaskThatNeedsACheckNamesWhoChecksIt)
{
    struct Case {
        const char* what;
        QJsonObject extra;
        QString checker; // empty: nobody checks it
    };
    // The first row sends no checker_id, so the check falls to the user who posts the task, here
    // u-anita.
    const Case cases[] = {
        {"the giver, when no checker is named", {{"needs_approval", true}}, "u-anita"},
        {"the checker named", {{"needs_approval", true}, {"checker_id", "u-priya"}}, "u-priya"},
        {"nobody, when it needs no check", {{"needs_approval", false}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject body{{"title", "Fix the handles"}, {"assignee_id", "u-rahul"}, {"step_id", "s-sv-2"}};
        // Insert replaces a key that is already there, so a row could also override one of the
        // common values.
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            body.insert(it.key(), it.value());
        const auto out = test::run(_api->post("/projects/p-seaview/tasks/", body));
        ASSERT_TRUE(out.ok());
        const QJsonObject task = get("/tasks/" + out.get().toObject().value("id").toString() + "/").toObject();
        const QJsonArray approvers = task.value("approvers").toArray();
        if (c.checker.isEmpty()) {
            EXPECT_TRUE(approvers.isEmpty());
            continue;
        }
        ASSERT_EQ(approvers.size(), 1);
        EXPECT_EQ(approvers[0].toObject().value("id").toString(), c.checker);
        // The same person must stand in both places, as the single entry of "approvers" and as
        // "checker".
        EXPECT_EQ(task.value("checker").toObject().value("id").toString(), c.checker);
    }
}

} // namespace

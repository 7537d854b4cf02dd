/*
 * Checks the rules behind the task form without building a widget or asking a server. Most tests
 * start from a State made by presetNew, change it directly or through the tap and choose
 * functions, and then compare a label, a refusal or the JSON body made from it. An edited task
 * goes through fill first, which also keeps the baseline that patchBody compares against. Days are
 * passed in as arguments, and the one test that replaces the shared clock puts it back.
 */
#include <gtest/gtest.h>

#include "platform/time/timing.h"
#include "screens/task/form_rules.h"
#include "support/qt_print.h"

using namespace core;
using namespace screens::task;

namespace {

// A membership with just the id and the full name set, which is what the labels are checked
// against.
api::models::Membership member(const QString& id, const QString& name)
{
    api::models::Membership m;
    m.user.id = id;
    m.user.fullName = name;
    return m;
}

// "me" has a full name here too, so a label that says "Me" shows that the id was compared with the
// signed-in person's.
const QList<api::models::Membership> kMembers{member("me", "Anita Desai"), member("u2", "Rahul Verma"),
                                              member("u3", "Priya Nair")};

} // namespace

// The label names the first person and counts the others: me and u2 give "Me + 1", three people
// give "Me + 2". Another person appears by first name, so "Rahul Verma" becomes "Rahul". Me alone
// has wording of its own, and editing comes before all of this: the last case has me alone and
// still says "Save changes".
TEST(TaskFormRules, FooterLabels)
{
    struct Case {
        QStringList people;
        bool editing;
        QString label;
    };
    const QList<Case> cases{{{}, false, "Give task"},
                            {{"me"}, false, "Add to my tasks"},
                            {{"u2"}, false, "Give task to Rahul"},
                            {{"me", "u2"}, false, "Give task to Me + 1"},
                            {{"me", "u2", "u3"}, false, "Give task to Me + 2"},
                            {{"me"}, true, "Save changes"}};
    for (const Case& c : cases) {
        // The presence of a task id is what makes the state an edit; there is no separate flag to
        // set.
        State s = presetNew({.id = c.editing ? std::optional<QString>("t1") : std::nullopt});
        s.people = c.people;
        EXPECT_EQ(footerLabel(s, "me", kMembers), c.label);
    }
}

TEST(TaskFormRules, CalendarDaysAcrossAClockChange)
{
    // Europe/Berlin puts its clocks back on 25 October 2026: tomorrow is still the 26th.
    const QDate sunday(2026, 10, 25);
    EXPECT_EQ(dayFor("tomorrow", sunday), QDate(2026, 10, 26));
    EXPECT_EQ(dayFor("today", sunday), sunday);
    // "week" means the Friday: from Sunday the 25th that is the 30th.
    EXPECT_EQ(dayFor("week", sunday), QDate(2026, 10, 30));
    EXPECT_EQ(fridayOf(QDate(2026, 10, 30)), QDate(2026, 10, 30)); // a Friday gives itself
    EXPECT_EQ(fridayOf(QDate(2026, 10, 31)), QDate(2026, 11, 6));  // a Saturday the next one
    // Half past midnight is the telling hour. In Berlin this day has 25 hours, so adding 24 hours
    // to 00:30 gives 23:30 on the same date, and "tomorrow" would still be the 25th. Counting
    // calendar days gives the 26th.
    platform::time::setClock([] { return QDateTime(QDate(2026, 10, 25), QTime(0, 30)); });
    EXPECT_EQ(dayFor("tomorrow", platform::time::today()), QDate(2026, 10, 26));
    // The clock is shared by the whole program, so it is put back before other tests run.
    platform::time::setClock(nullptr);
}

// A second tap on "today" clears both the day and the choice. "pick" is the exception: it brings a
// day with it, so a second pick moves the due day from the 9th to the 10th instead of clearing it.
TEST(TaskFormRules, TappingTheChosenPillClearsTheDay)
{
    State s = presetNew({});
    tapWhen(s, "today", QDate(2026, 3, 1));
    EXPECT_EQ(s.dueDay, QDate(2026, 3, 1));
    tapWhen(s, "today", QDate(2026, 3, 1));
    EXPECT_FALSE(s.dueDay);
    EXPECT_EQ(s.dueChoice, "");
    tapWhen(s, "pick", QDate(2026, 3, 9));
    tapWhen(s, "pick", QDate(2026, 3, 10));
    EXPECT_EQ(s.dueDay, QDate(2026, 3, 10));
}

TEST(TaskFormRules, MovingALine)
{
    struct Case {
        int from, drop;
        QString order;
    };
    const QList<Case> cases{{0, 2, "bac"}, {0, 3, "bca"}, {2, 0, "cab"}, {1, 1, "abc"}, {1, 2, "abc"}};
    for (const Case& c : cases) {
        State s;
        for (const char* t : {"a", "b", "c"})
            s.addLine(t);
        moveItem(s.items, c.from, c.drop);
        QString order;
        for (const Item& i : s.items)
            order += i.text;
        EXPECT_EQ(order, c.order) << c.from << "->" << c.drop;
    }
}

// A step is open unless its state is one of the three closed ones. An empty state and "planned"
// therefore count as open.
TEST(TaskFormRules, OpenStepsAreThoseNotWaitingFinishedOrLeftOut)
{
    for (const auto& [state, open] : QList<std::pair<QString, bool>>{{"not_started", true},
                                                                     {"in_progress", true},
                                                                     {"", true},
                                                                     {"planned", true},
                                                                     {"waiting_check", false},
                                                                     {"finished", false},
                                                                     {"left_out", false}}) {
        api::models::PlanStep st;
        st.state = state;
        EXPECT_EQ(isOpenStep(st), open) << state.toStdString();
    }
}

// Compares whole bodies, so a field that should have been left out fails the test just as a
// missing one does.
TEST(TaskFormRules, NewTaskBodies)
{
    // One person and no extras: the title is trimmed, and the fields for a due day, a checklist, a
    // checker and taking part are absent rather than null.
    State me = presetNew({});
    me.people = {"me"};
    me.title = "  Fit the mesh ";
    me.general = true;
    EXPECT_EQ(newTaskBody(me),
              (QJsonObject{{"title", "Fit the mesh"},
                           {"assignee_id", "me"},
                           {"co_worker_ids", QJsonArray{}},
                           {"needs_approval", true},
                           {"priority", "none"}}));

    // The first person becomes the assignee and the rest co-workers. A line without an owner has
    // no owner_id, and 9:05 is padded to "09:05". The project is not in the body; newTaskProject
    // returns it separately.
    State three = presetNew({.project = "p1", .step = "s1"});
    three.people = {"me", "u2", "u3"};
    three.checklistMode = "per_person";
    three.addLine("one");
    three.items.last().ownerId = "u2";
    three.addLine("two");
    three.dueDay = QDate(2026, 3, 2);
    three.time = QTime(9, 5);
    three.checkerId = "u9";
    EXPECT_EQ(newTaskBody(three),
              (QJsonObject{{"title", ""},
                           {"assignee_id", "me"},
                           {"co_worker_ids", QJsonArray{"u2", "u3"}},
                           {"needs_approval", true},
                           {"priority", "none"},
                           {"checker_id", "u9"},
                           {"take_part", "everyone"},
                           {"checklist_mode", "per_person"},
                           {"due_date", "2026-03-02"},
                           {"due_time", "09:05"},
                           {"checklist",
                            QJsonArray{QJsonObject{{"text", "one"}, {"owner_id", "u2"}}, QJsonObject{{"text", "two"}}}},
                           {"step_id", "s1"}}));
    EXPECT_EQ(newTaskProject(three), std::optional<QString>("p1"));

    // A quotation takes the place of the step: although s1 is given, the body has quotation_id and
    // no step_id.
    State quote = presetNew({.step = "s1", .quotation = "q1"});
    quote.people = {"u2"};
    const QJsonObject body = newTaskBody(quote);
    EXPECT_EQ(body.value("quotation_id"), "q1");
    EXPECT_FALSE(body.contains("step_id"));
    EXPECT_EQ(newTaskProject(quote), std::nullopt);
}

// The refusals come in a fixed order, people, then project, then step, with one field named at a
// time. The first case lacks both people and a step, yet only assignee_id is reported.
TEST(TaskFormRules, LocalRefusals)
{
    // An internal project needs no step, so the last case passes. "p1" is not in the list given to
    // refuseNew and still needs one.
    api::models::Project internal;
    internal.id = "pi";
    internal.kind = "internal";
    struct Case {
        QStringList people;
        std::optional<QString> project;
        std::optional<QString> key;
    };
    const QList<Case> cases{{{}, "p1", "assignee_id"},
                            {{"me"}, std::nullopt, "project"},
                            {{"me"}, "p1", "step_id"},
                            {{"me"}, "pi", std::nullopt}};
    for (const Case& c : cases) {
        State s = presetNew({.project = c.project});
        s.people = c.people;
        const std::optional<ApiError> e = refuseNew(s, {internal}, true);
        EXPECT_EQ(e ? std::optional(e->fields.keys().value(0)) : std::nullopt, c.key);
        if (e) {
            EXPECT_EQ(e->status, 400);
        }
    }
}

TEST(TaskFormRules, PeopleAndChecker)
{
    State s = presetNew({});
    s.people = {"u2", "me"};
    s.checkerId = "u3";
    s.addLine("x");
    s.items.last().ownerId = "u2";
    // The new choice replaces the old people and then clears whatever no longer fits: u3 now does
    // the task, and u2 no longer owns a line.
    choosePeople(s, {"u3", "me"});
    EXPECT_EQ(s.people, (QStringList{"me", "u3"}));
    EXPECT_FALSE(s.checkerId);            // a doer cannot check
    EXPECT_FALSE(s.items.last().ownerId); // the owner left
    EXPECT_EQ(doerNote(s, "me"), "You are doing this task yourself");
    EXPECT_FALSE(checkerText(s, "me", kMembers));
    // An empty choice is a decision that nobody checks, and is different from having chosen no
    // checker yet, for which checkerText above gives nothing.
    chooseChecker(s, {}, "me");
    EXPECT_EQ(checkerText(s, "me", kMembers), "Nobody: done when finished");
    EXPECT_FALSE(doerNote(s, "me"));
    // Choosing me takes that decision back but stores no checker id.
    chooseChecker(s, {"me"}, "me");
    EXPECT_FALSE(s.noCheck);
    EXPECT_FALSE(s.checkerId);
}

// Fills the form from a loaded task and checks that the step and the approval are sent only once
// they differ from it.
TEST(TaskFormRules, EditBodyAgainstTheBaseline)
{
    api::models::TaskDetail t;
    t.id = "t1";
    t.assignee.id = "u2";
    t.createdBy.id = "me";
    t.needsApproval = true;
    t.step = api::models::StepRef{.id = "s1", .name = "Step"};
    t.dueTime = "09:05:00";
    t.dueDate = QDate(2026, 3, 2);
    // The co-worker is the same person as the assignee, so fill must not list u2 twice.
    api::models::UserBrief co;
    co.id = "u2";
    t.coWorkers = {co};
    State s = presetNew({.id = "t1"});
    fill(s, t);
    EXPECT_EQ(s.people, QStringList{"u2"});
    EXPECT_EQ(s.time, QTime(9, 5));
    EXPECT_EQ(s.dueChoice, "pick");
    // The seconds of "09:05:00" are dropped when the time goes back out.
    QJsonObject body = patchBody(s);
    EXPECT_FALSE(body.contains("step_id"));
    EXPECT_FALSE(body.contains("needs_approval"));
    EXPECT_EQ(body.value("due_time"), "09:05");
    s.noCheck = true;
    // Clearing the day takes the time with it: s.time is not touched here, yet due_time below is
    // null. isNull() is false for a key that is absent, so these checks need an explicit null in
    // the body.
    s.dueDay.reset();
    s.step = "s2";
    body = patchBody(s);
    EXPECT_EQ(body.value("needs_approval"), false);
    EXPECT_TRUE(body.value("checker_id").isNull());
    EXPECT_TRUE(body.value("due_date").isNull());
    EXPECT_TRUE(body.value("due_time").isNull());
    EXPECT_EQ(body.value("step_id"), "s2");
}

// The list pieces: the eight task groups, the task row's lamp, tags and notes and its open
// look, the tab switcher, the purchase rows' table and the project card's rules.
#include "pieces/widgets/fixture.h"

#include "core/format.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/status.h"
#include "pieces/project_card.h"
#include "pieces/purchase_rows.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

#include <QAccessible>
#include <QApplication>
#include <gtest/gtest.h>

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using piecestest::Fixture;

namespace {

api::models::UserBrief person(QString id, QString name)
{
    api::models::UserBrief u;
    u.id = id;
    u.fullName = name;
    return u;
}

api::models::ProjectRef projectRef(QString id, QString name)
{
    api::models::ProjectRef r;
    r.id = id;
    r.name = name;
    return r;
}

api::models::StepRef step(QString id)
{
    api::models::StepRef s;
    s.id = id;
    return s;
}

// Leaves the name empty, because the project rules compare the checker by identifier and no
// expected text names them.
api::models::UserBrief checker(QString id) { return person(id, {}); }

// The default card has a project, a step, Asha as the one doing it and Kiran as its creator, who
// is also the one who checks it. The callback runs last, so it can replace a default as well as
// add to it. Removing the step turns "Project work" into "General work".
api::models::TaskCard task(QString id, QString status, std::function<void(api::models::TaskCard&)> more = {})
{
    api::models::TaskCard t;
    t.id = id;
    t.title = "Task " + id;
    t.status = status;
    t.project = projectRef("p1", "Sunrise Mill");
    t.step = step("s1");
    t.assignee = person("u2", "Asha Iyer");
    t.createdBy = person("u3", "Kiran Rao");
    if (more)
        more(t);
    return t;
}

// Writes a tag as "<part>:<text>", so one comparison covers which tags there are, their order and
// their words. The 12 characters cut off are the prefix "taskRow.tag.", so "taskRow.tag.due"
// becomes "due". A widget of none of the three types adds nothing to the result.
QStringList texts(const QList<QWidget*>& widgets)
{
    QStringList out;
    for (QWidget* w : widgets) {
        if (auto* f = qobject_cast<Fact*>(w))
            out.append(w->objectName().mid(12) + ":" + f->text());
        else if (auto* v = qobject_cast<VText*>(w))
            out.append(w->objectName().mid(12) + ":" + v->text());
        else if (auto* k = qobject_cast<KindChip*>(w))
            out.append(w->objectName().mid(12) + ":" + k->fields().label);
    }
    return out;
}

} // namespace

TEST(TaskGroupsRule, EachTaskInTheFirstGroupThatTakesIt)
{
    // A submitted task waits for its creator's check, so this moves it from "Finished, waiting for
    // check" to "Waiting for your check" when the signed-in user is "me".
    auto mine = [](api::models::TaskCard& t) { t.createdBy = person("me", "Me Myself"); };
    auto late = [](api::models::TaskCard& t) { t.isOverdue = true; };
    const QList<api::models::TaskCard> tasks{
        task("a", "submitted", mine),   task("b", "todo", late), task("c", "in_progress"), task("d", "todo"),
        task("e", "on_hold", late),     task("f", "submitted"),  task("g", "done"),        task("h", "cancelled"),
        task("i", "in_progress", late), task("j", "archived"),   task("k", "in_progress"), task("l", "submitted", mine),
    };
    // Eleven of the twelve tasks appear, as "j" is archived and belongs to no group. Task "i" is
    // both in progress and late and goes to Late, which comes before Working. Task "e" is late too
    // but stays in On hold, so being late does not take a held task. Within a group the input's
    // order is kept: "a" comes before "l".
    const QList<std::pair<QString, QStringList>> expected{
        {"Waiting for your check", {"a", "l"}},
        {"Late", {"b", "i"}},
        {"Working", {"c", "k"}},
        {"Not started", {"d"}},
        {"On hold", {"e"}},
        {"Finished, waiting for check", {"f"}},
        {"Done", {"g"}},
        {"Cancelled", {"h"}},
    };
    const auto groups = task_widgets::groupTasks(tasks, "me");
    // Fatal, because the loop below indexes the expected list by the position of the actual group.
    ASSERT_EQ(groups.size(), expected.size());
    for (int i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].title, expected[i].first);
        QStringList ids;
        for (const auto& t : groups[i].tasks)
            ids.append(t.id);
        EXPECT_EQ(ids, expected[i].second) << groups[i].title.toStdString();
    }
    EXPECT_EQ(task_widgets::groupTitles().size(), 8);
    // Groups that get nothing are left out; the input is not changed.
    EXPECT_EQ(task_widgets::groupTasks({task("x", "done")}, "me").size(), 1);
    EXPECT_EQ(tasks.size(), 12);
}

TEST(TaskGroupsRule, EmptyNoteForNothingShown)
{
    // An archived task counts as nothing shown, so a list that holds just that gets the same note
    // as an empty list. A given emptyText replaces the default words.
    for (const auto& [tasks, empty, text] :
         QList<std::tuple<QList<api::models::TaskCard>, std::optional<QString>, QString>>{
             {{}, std::nullopt, "No open tasks."},
             {{task("z", "archived")}, std::nullopt, "No open tasks."},
             {{}, QString("Nothing here."), "Nothing here."}}) {
        TaskGroups g({.tasks = tasks, .myId = "me", .emptyText = empty});
        auto* note = g.findChild<EmptyNote*>("taskGroups.empty");
        ASSERT_TRUE(note);
        EXPECT_EQ(note->textView()->text(), text);
    }
    // The done task stands between the two open ones on purpose: "a" and "b" must still come
    // together under one title with the count 2, and Done must follow as the second group.
    TaskGroups g({.tasks = {task("a", "todo"), task("c", "done"), task("b", "todo")}, .myId = "me"});
    const auto titles = g.findChildren<GroupTitle*>();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0]->titleText()->text(), "Not started");
    EXPECT_EQ(titles[0]->countDot()->text(), "2");
    // Each group's rows are its own tasks, in the input's order.
    g.resize(600, 800);
    g.show();
    piecestest::turn();
    QList<QStringList> rows;
    // Takes the group blocks directly under the widget and then searches inside one block at a
    // time, so that a row is counted for the group it really sits in.
    for (QWidget* block : g.findChildren<QWidget*>("taskGroups.group", Qt::FindDirectChildrenOnly)) {
        rows.append(QStringList());
        for (TaskRow* r : block->findChildren<TaskRow*>())
            rows.back().append(r->fields().task.id);
    }
    EXPECT_EQ(rows, (QList<QStringList>{{"a", "b"}, {"c"}}));
}

TEST_F(Fixture, TaskRowTagsAndNotes)
{
    // The rows read the signed-in user from the container, so the user is set and settled before
    // the first row is built.
    setMe("me");
    piecestest::turn();
    // Due dates are counted from the current day, so the expected "Was due yesterday" and "Today"
    // need no fixed clock.
    const QDate today = platform::time::today();
    struct Case {
        const char* what;
        api::models::TaskCard task;
        TaskRow::Fields flags;
        QString lamp;
        QStringList tags;
        QStringList notes;
    } cases[] = {
        {"several parts, late",
         task("1", "in_progress",
              [&](auto& t) {
                  // Everyone takes part and one of three parts is sent, which gives "1 of 3 sent
                  // to check". The overdue flag makes the lamp "late" although the status is
                  // in_progress, and yesterday's date gives the due words.
                  t.partsTotal = 3;
                  t.partsSent = 1;
                  t.takePart = "everyone";
                  t.isOverdue = true;
                  t.dueDate = today.addDays(-1);
              }),
         {.showProject = true},
         "late",
         {"lamp:Late", "sent:1 of 3 sent to check", "kind:Project work", "project:Sunrise Mill",
          "due:Was due yesterday"},
         {}},
        {"one part, anyone",
         task("2", "todo",
              [](auto& t) {
                  // Three parts again, but any one person may do the task, so there is no sent
                  // count. Without a step it is general work, and the project tag stays away even
                  // though showProject is on and the card still has its project.
                  t.partsTotal = 3;
                  t.takePart = "any";
                  t.step.reset();
              }),
         {.showProject = true},
         "todo",
         {"lamp:Not started", "kind:General work"},
         {}},
        {"done has no due fact",
         task("3", "done",
              [&](auto& t) {
                  // A due date on a done task gives no tag, while the cancelled task in the next
                  // case keeps its "Today". Two parts without a takePart value give no sent count
                  // either.
                  t.dueDate = today;
                  t.partsTotal = 2;
              }),
         {},
         "done",
         {"lamp:Done", "kind:Project work"},
         {}},
        {"cancelled keeps it",
         task("4", "cancelled", [&](auto& t) { t.dueDate = today; }),
         {},
         "cancelled",
         {"lamp:Cancelled", "kind:Project work", "due:Today"},
         {}},
        {"mine, submitted",
         task("5", "submitted", [](auto& t) { t.createdBy = person("me", "Me Myself"); }),
         {.showChecker = true},
         "waiting",
         {"lamp:Waiting for your check", "kind:Project work"},
         {}},
        {"someone else checks",
         task("6", "submitted"),
         {.showChecker = true},
         "waiting",
         {"lamp:Waiting", "kind:Project work", "person:Kiran"},
         {"Kiran checks it"}},
        {"owner wins, me",
         task("7", "todo",
              [](auto& t) {
                  t.assignee = person("me", "Me Myself");
                  t.revisionCount = 2;
              }),
         {.showOwner = true, .showChecker = true},
         "todo",
         {"lamp:Not started", "kind:Project work", "person:You"},
         {"Sent back for changes"}},
        {"declined while on hold",
         task("8", "on_hold",
              [](auto& t) {
                  // The reason for the hold comes first and the refusal second, with the first
                  // name of the assignee. The revision count is set too but adds no third note
                  // here, unlike in the case before.
                  t.isDeclined = true;
                  t.holdReason = "No parts";
                  t.revisionCount = 1;
              }),
         {},
         "hold",
         {"lamp:On hold", "kind:Project work"},
         {"No parts", "Asha cannot do this"}},
    };
    for (Case& c : cases) {
        // The table keeps the task apart from the display flags; they are joined here, just before
        // the row is built.
        c.flags.task = c.task;
        TaskRow row(c.flags);
        piecestest::turn();
        EXPECT_EQ(row.lamp()->fields().word, c.lamp) << c.what;
        EXPECT_EQ(texts(row.tags()), c.tags) << c.what;
        QStringList notes;
        for (Fact* f : row.notes())
            notes.append(f->text());
        EXPECT_EQ(notes, c.notes) << c.what;
    }
    // An overdue task's due fact is in the error colour.
    TaskRow late({.task = task("9", "todo", [&](auto& t) {
                      // The date is today and not a past day, so the error colour has to come from
                      // the overdue flag.
                      t.isOverdue = true;
                      t.dueDate = today;
                  })});
    for (QWidget* w : late.tags()) {
        if (auto* f = qobject_cast<Fact*>(w); f && w->objectName() == "taskRow.tag.due") {
            EXPECT_EQ(f->colour(), VeContext::c().danger);
        }
    }
}

TEST_F(Fixture, TaskRowFollowsTheSignedInUser)
{
    // "u3" is the creator that task() sets, so the row starts as one that waits for this user's
    // own check and has no note about someone else.
    setMe("u3");
    piecestest::turn();
    TaskRow row({.task = task("1", "submitted")});
    EXPECT_EQ(row.lamp()->fields().word, "waiting");
    EXPECT_TRUE(row.notes().isEmpty());
    setMe("u9");
    // The same row object is looked at again: it must follow the change of user by itself. The
    // note about Kiran appears although showChecker is off, so that flag is not needed for the
    // note.
    piecestest::turn();
    EXPECT_EQ(row.me(), "u9");
    ASSERT_EQ(row.notes().size(), 1);
    EXPECT_EQ(row.notes()[0]->text(), "Kiran checks it");
}

TEST_F(Fixture, OpenRowsAreHighlightedOnlyUnderTheirOpener)
{
    QWidget window;
    window.resize(1000, 700);
    auto* list = new ListCard;
    auto* open = new TaskRow({.task = task("t1", "todo")});
    auto* other = new TaskRow({.task = task("t2", "todo")});
    auto* purchase = new PurchaseRow({.purchase = [] {
        api::models::PurchaseCard p;
        p.id = "q1";
        p.status = "requested";
        return p;
    }()});
    list->add(open);
    list->add(other);
    list->add(purchase);
    QStringList opened;
    // The second argument is the path that counts as open at the start. The callback just records
    // what a click asks for and returns true; it does not move the open path, which the test does
    // through setPath().
    auto* opener = new Opener(
        [&](const QString& p) {
            opened.append(p);
            return true;
        },
        QString("/task/t1"), list, &window);
    opener->resize(900, 600);
    // Shows the same task as the open row but is a child of the window, outside the opener, so it
    // must stay unmarked: a matching path is not enough.
    auto* elsewhere = new TaskRow({.task = task("t1", "todo")}, &window);
    window.show();
    piecestest::turn();
    EXPECT_TRUE(open->isSelected());
    EXPECT_FALSE(other->isSelected());
    EXPECT_FALSE(elsewhere->isSelected());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(open);
    EXPECT_TRUE(a->state().selected);
    // The existing rows must follow the new path: the mark leaves the task row and moves to the
    // purchase row without either being built again by the test.
    opener->setPath(QString("/purchase/q1"));
    piecestest::turn();
    EXPECT_FALSE(open->isSelected());
    EXPECT_TRUE(purchase->isSelected());
    // The open purchase row is drawn as open but not marked as selected.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(purchase)->state().selected);
    other->click();
    // The list holds the clicked row's path alone, so setPath() above did not go through the
    // callback.
    EXPECT_EQ(opened, QStringList{"/task/t2"});
}

TEST(Switcher, EveryTapCallsOnChangedTheChosenOneToo)
{
    QList<QString> heard;
    Switcher<QString> s({.options = {{"mine", "Mine"}, {"all", "Everyone"}},
                         .selected = "all",
                         .onChanged = [&](const QString& v) { heard.append(v); }});
    s.resize(300, 48);
    EXPECT_EQ(s.height(), 48);
    EXPECT_EQ(s.selectedIndex(), 1);
    EXPECT_TRUE(s.segments()[1]->isChosen());
    // Segment 1 is already chosen and its click is still reported, so a handler must cope with
    // being given the current value again. Hence "all" comes before "mine" in the list.
    s.segments()[1]->click();
    s.segments()[0]->click();
    EXPECT_EQ(heard, (QList<QString>{"all", "mine"}));
    // A choice can also be set from outside; the mark has to leave the old segment as well as
    // reach the new one.
    s.setSelected("mine");
    EXPECT_TRUE(s.segments()[0]->isChosen());
    EXPECT_FALSE(s.segments()[1]->isChosen());
}

// ---- Purchases

TEST(PurchaseRules, NextStepByStatus)
{
    // By default the request comes from someone other than "me" and has no expected day, so a case
    // names these just where they decide the text.
    auto p = [](QString status, QString by = "u2", std::optional<QDate> expected = std::nullopt) {
        api::models::PurchaseCard x;
        x.status = status;
        x.requestedBy.id = by;
        x.expectedOn = expected;
        return x;
    };
    const QDate day(2026, 12, 18);
    // Two statuses need more than the status. An approved purchase reads "You or Ravi order it"
    // for the one who asked and "To be ordered" for others; an ordered one shows its expected day,
    // or "On the way" without one. An unknown status gets the same text as a cancelled one. The
    // day goes through format::day here too, so the case checks which text is chosen and not how a
    // date is written.
    const QList<std::pair<api::models::PurchaseCard, QString>> cases{
        {p("requested"), "Ravi checks it"},
        {p("returned"), "Change it and send again"},
        {p("approved", "me"), "You or Ravi order it"},
        {p("approved", "u2"), "To be ordered"},
        {p("ordered", "u2", day), "Expected " + format::day(day)},
        {p("ordered"), "On the way"},
        {p("received"), "Received"},
        {p("rejected"), "Not bought"},
        {p("cancelled"), "Cancelled"},
        {p("weird"), "Cancelled"},
    };
    for (const auto& [purchase, text] : cases)
        EXPECT_EQ(purchase_widgets::purchaseNext(purchase, "Ravi", "me"), text) << purchase.status.toStdString();
}

TEST_F(Fixture, PurchaseRowsShowTheirKindPlaceLampAndAmount)
{
    setMe("me");
    piecestest::turn();
    struct Case {
        QString kind;
        std::optional<QString> project;
        QString status;
        QString cost;
        // The company row names "Company" as its place without a project, while the general row
        // has no place at all. An empty cost and one that is not a number, "abc", both show as the
        // amount for 0. The unknown status gives "Cancelled" for the lamp as well as for the next
        // step.
        QString chip, place, lamp, next, amount;
    } cases[] = {
        {"company", std::nullopt, "approved", "5400", "Company", "Company", "To order", "You or Ravi order it",
         format::money(QString("5400"))},
        {"general", std::nullopt, "requested", "", "General", "", "Waiting", "Ravi checks it",
         format::money(QString("0"))},
        {"project", QString("Sunrise Mill"), "weird", "abc", "Project", "Sunrise Mill", "Cancelled", "Cancelled",
         format::money(QString("0"))},
    };
    for (const Case& c : cases) {
        api::models::PurchaseCard p;
        p.id = "q";
        p.kind = c.kind;
        if (c.project)
            p.project = projectRef("p1", *c.project);
        p.status = c.status;
        p.cost = c.cost;
        // The signed-in user is the one who asked, which is what makes the approved case read "You
        // or Ravi order it".
        p.requestedBy.id = "me";
        PurchaseRow row({.purchase = p, .approverName = "Ravi"});
        piecestest::turn();
        EXPECT_EQ(row.findChild<KindChip*>("purchaseRow.chip")->fields().label, c.chip) << c.kind.toStdString();
        auto* place = row.findChild<VText*>("purchaseRow.place");
        // A row without a place may lack the widget altogether, so a null result counts as empty
        // text.
        EXPECT_EQ(place ? place->text() : QString(), c.place) << c.kind.toStdString();
        EXPECT_EQ(row.findChild<StatusChip*>("purchaseRow.lamp")->fields().lamp.label, c.lamp);
        EXPECT_EQ(row.findChild<VText*>("purchaseRow.next")->text(), c.next);
        EXPECT_EQ(row.findChild<VText*>("purchaseRow.amount")->text(), c.amount);
    }
}

// ---- Projects

TEST(ProjectRules, TheChipAndNoteOfTheFirstRuleThatApplies)
{
    // The default is an active client project of six steps with no progress and no late tasks,
    // which by itself gives "Not started". The callback is called without a check, so a case has
    // to pass one even if it does nothing.
    auto project = [](std::function<void(api::models::Project&)> more) {
        api::models::Project p;
        p.kind = "client";
        p.status = "active";
        p.stepsTotal = 6;
        more(p);
        return p;
    };
    using A = project_card::Attention;
    // Optional, because a project can have no chip at all, as in the case with some steps done and
    // none at work.
    auto lamp = [](QString w, QString l) { return std::optional<Lamp>(Lamp{w, l}); };
    struct Case {
        const char* what;
        api::models::Project p;
        QString me;
        bool owner;
        A expected;
    } cases[] = {
        {"closed wins",
         project([](auto& p) {
             // Late tasks and a waiting step are set as well, and the user is the owner, so a rule
             // tried before the closed one would show here.
             p.status = "closed";
             p.taskOverdue = 3;
             p.stepsWaiting = 1;
         }),
         "u1",
         true,
         {lamp("done", "Closed"), ""}},
        {"late over my check",
         project([](auto& p) {
             // The step waits for this very user, yet the late task decides the chip. The note
             // then lists the steps at work and not the waiting ones. One task reads "1 task
             // late"; the next case has three and reads "3 tasks late".
             p.taskOverdue = 1;
             p.stepsWaiting = 1;
             p.workingSteps = {"Wiring", "Testing"};
             p.checker = checker("u1");
         }),
         "u1",
         false,
         {lamp("late", "1 task late"), "Wiring, Testing"}},
        {"tasks late", project([](auto& p) { p.taskOverdue = 3; }), "u1", false, {lamp("late", "3 tasks late"), ""}},
        {"one waits for me",
         project([](auto& p) {
             // A single step takes "waits"; the two steps of the next case are joined with a comma
             // and take "wait".
             p.stepsWaiting = 1;
             p.waitingSteps = {"Wiring"};
             p.checker = checker("u1");
         }),
         "u1",
         false,
         {lamp("waiting", "Your check"), "Wiring waits for your check"}},
        {"two wait for me",
         project([](auto& p) {
             p.stepsWaiting = 2;
             p.waitingSteps = {"Wiring", "Testing"};
             p.checker = checker("u1");
         }),
         "u1",
         false,
         {lamp("waiting", "Your check"), "Wiring, Testing wait for your check"}},
        {"no checker, owner",
         project([](auto& p) {
             // With no checker named, the check falls to the owner, so the words are the same as
             // for a named checker.
             p.stepsWaiting = 1;
             p.waitingSteps = {"Wiring"};
         }),
         "u1",
         true,
         {lamp("waiting", "Your check"), "Wiring waits for your check"}},
        {"no checker, not owner",
         project([](auto& p) {
             // The same project seen by someone who is not the owner: the chip speaks of a check
             // in general and the note is just the step's name.
             p.stepsWaiting = 1;
             p.waitingSteps = {"Wiring"};
         }),
         "u1",
         false,
         {lamp("waiting", "Waiting for check"), "Wiring"}},
        {"someone else checks, owner",
         project([](auto& p) {
             // A named checker keeps the check even from the owner. The note is empty because no
             // waiting step is named, although the count is 1.
             p.stepsWaiting = 1;
             p.checker = checker("u7");
         }),
         "u1",
         true,
         {lamp("waiting", "Waiting for check"), ""}},
        {"working",
         project([](auto& p) {
             // A step at work goes before the two done ones. Without it, as in the next case, two
             // done steps give neither chip nor note, and with no counts at all the project is
             // "Not started".
             p.stepsWorking = 1;
             p.stepsDone = 2;
             p.workingSteps = {"Trenching"};
         }),
         "u1",
         false,
         {lamp("working", "Working"), "Trenching"}},
        {"some done", project([](auto& p) { p.stepsDone = 2; }), "u1", false, {std::nullopt, ""}},
        {"nothing yet", project([](auto&) {}), "u1", false, {lamp("todo", "Not started"), ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(project_card::attentionOf(c.p, c.me, c.owner), c.expected) << c.what;
}

TEST_F(Fixture, ProjectCardsTasksOnlyAndThePoWarning)
{
    setMe("u1");
    setOwner(true);
    piecestest::turn();
    // An internal project with a single step is shown by its tasks, so the card has task counts in
    // place of a chip. The user is the owner and the purchase order is still awaited, so the
    // missing warning is not for want of those two conditions.
    api::models::Project p;
    p.id = "p1";
    p.kind = "internal";
    p.status = "closed";
    p.stepsTotal = 1;
    p.taskOpen = 4;
    p.taskDone = 11;
    p.poState = "waiting";
    {
        // The card lives in its own block and is gone before the project is changed below.
        ProjectCard card({.project = p});
        piecestest::turn();
        EXPECT_EQ(card.findChild<VText*>("projectCard.counts")->text(), "4 open \u00B7 11 done");
        EXPECT_FALSE(card.findChild<StatusChip*>("projectCard.chip")); // no chip, even closed
        EXPECT_FALSE(card.findChild<Fact*>("projectCard.po"));         // closed: no warning
        EXPECT_FALSE(card.findChild<Fact*>("projectCard.client"));     // no client
    }
    // Now an active client project with several steps: the chip, the client and the warning must
    // all appear. The task counts stay set and do not keep the chip from reading "Not started",
    // since no step has moved.
    p.kind = "client";
    p.status = "active";
    p.client = "Sunrise Textiles";
    p.stepsTotal = 5;
    ProjectCard card({.project = p});
    piecestest::turn();
    EXPECT_EQ(card.findChild<Fact*>("projectCard.client")->text(), "Sunrise Textiles");
    EXPECT_EQ(card.findChild<StatusChip*>("projectCard.chip")->fields().lamp.label, "Not started");
    // Fatal, because the next line reads through the pointer.
    ASSERT_TRUE(card.findChild<Fact*>("projectCard.po"));
    EXPECT_EQ(card.findChild<Fact*>("projectCard.po")->text(), "Client\u2019s PO not received yet");
    // Not the owner any more: the warning goes with the next build.
    setOwner(false);
    // The card is searched afresh afterwards, since a build may have replaced its children.
    piecestest::turn();
    EXPECT_FALSE(card.findChild<Fact*>("projectCard.po"));
}

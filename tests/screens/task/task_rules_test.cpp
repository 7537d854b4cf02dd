// The task screen's rule tables, case by case.
#include <gtest/gtest.h>

#include "screens/task/rules.h"
#include "support/qt_print.h"

namespace taskrulestest {

using namespace kit;
using namespace kit::foundation;

using api::models::ChecklistItem;
using api::models::TaskDetail;
using api::models::TaskPerson;
using api::models::UserBrief;

namespace {

// The expected texts name people by the first word of the name, so "Ravi Shah" has to read "Ravi"
// there.
UserBrief user(const QString& id, const QString& name) { return {id, id + "@x.example", name, std::nullopt}; }
// The id "me" is the string the tests pass as the viewer. Rules that take a viewer turn this
// person into "You"; those without one, such as eventLine and approvalFor, keep "Maya".
const UserBrief me = user("me", "Maya Rao");
const UserBrief ravi = user("ravi", "Ravi Shah");
const UserBrief sara = user("sara", "Sara Khan");
const UserBrief boss = user("boss", "Anil Gupta");

// The states used here are "not_started", "working" and "sent". Only "sent" counts as having taken
// part when a task is checked.
TaskPerson person(const UserBrief& u, const QString& state = "working")
{
    return {u, state, std::nullopt, std::nullopt};
}

// With the default people the task is mine alone. The order of people matters: the first becomes
// the assignee and the rest the co-workers, so a task of someone else needs its own list.
TaskDetail make(QString status, QStringList allowed, QList<TaskPerson> people = {person(me)})
{
    TaskDetail t;
    t.id = "t1";
    t.project.id = "p1";
    t.title = "Fit the shelves";
    t.status = std::move(status);
    t.allowedActions = std::move(allowed);
    t.people = std::move(people);
    // first() must not be called on an empty list, so a task without people falls back to me.
    t.assignee = t.people.isEmpty() ? me : t.people.first().user;
    // Starts at 1 because person 0 is already the assignee: {ravi, me, sara} gives the assignee
    // Ravi and the co-workers Maya and Sara.
    for (int i = 1; i < t.people.size(); ++i)
        t.coWorkers.append(t.people[i].user);
    // Approvers stay empty, so a test that expects a checker's name has to set them. The creator
    // alone is enough for texts such as "Tell Anil".
    t.createdBy = boss;
    t.takePart = "everyone";
    t.checklistMode = "common";
    return t;
}

// Without an owner the item is for anyone. An owner matters only where the task's checklist mode
// is "per_person" and the work is split.
ChecklistItem item(QString id, bool done, std::optional<UserBrief> owner = std::nullopt)
{
    ChecklistItem i;
    i.id = id;
    i.text = "Item " + id;
    i.isDone = done;
    i.owner = std::move(owner);
    return i;
}

// Folds label and enabled state into one string, so that a single list comparison covers the
// wording, the order and which buttons are off: a disabled "Send to check" becomes "Send to check
// (off)".
QStringList labels(const screens::task::Footer& f)
{
    QStringList out;
    for (const auto& b : f.buttons)
        out << b.label + (b.enabled ? "" : " (off)");
    return out;
}

} // namespace

// Several rules could apply to most of these tasks, so each case also checks the number of the
// rule that won. Reordering the rules can change a number even where the buttons happen to look
// alike.
TEST(TaskRules, TheFooterTakesTheFirstRuleThatMatches)
{
    // Submit is allowed too, but the check comes first and its button must not appear. Assignee
    // and people are both replaced below, since make() filled them in with me.
    TaskDetail checked = make("submitted", {"approve", "return", "submit"});
    checked.assignee = ravi;
    checked.people = {person(ravi, "sent")};
    TaskDetail waitingMine = make("submitted", {});
    waitingMine.approvers = {boss};
    TaskDetail waitingNoChecker = make("submitted", {});
    TaskDetail someoneElses = make("submitted", {"reopen"}, {person(ravi)});
    // Start is still allowed here, but my own state is already "working", so rule 4 must not
    // match. In sharedStart below the status is the same and my state is "not_started", and there
    // rule 4 does match.
    TaskDetail soloRunning = make("in_progress", {"start", "submit", "hold"});
    TaskDetail sharedStart =
        make("in_progress", {"start", "submit", "leave"}, {person(me, "not_started"), person(ravi)});
    TaskDetail todo = make("todo", {"start", "decline"});
    TaskDetail both = make("on_hold", {"resume", "start"});
    TaskDetail open = make("in_progress", {"submit", "hold", "leave"}, {person(me), person(ravi)});
    // One open item is enough to switch the send button off and to bring up the note that says how
    // many are left.
    open.checklist = {item("a", false)};

    // The defaults are expectations too: a row that stops after its buttons states that there is
    // no waiting text, no note and no pair.
    struct Case {
        const char* name;
        TaskDetail t;
        int rule;
        QStringList buttons;
        std::optional<QString> waiting = std::nullopt;
        std::optional<QString> note = std::nullopt;
        bool pair = false;
    };
    const QList<Case> cases = {
        {"the checker of a submitted task", checked, 1, {"Check and complete", "Send back for changes"}},
        {"mine, waiting for the checker", waitingMine, 2, {}, QString("Finished. Anil checks it")},
        {"mine, no checker", waitingNoChecker, 2, {}, QString("Finished")},
        {"someone else's, later rules", someoneElses, 7, {"Open it again"}},
        {"resume wins over start", both, 3, {"Continue work"}},
        {"to do, with decline", todo, 4, {"Start work", "I can’t do this"}},
        {"shared, start and leave", sharedStart, 4, {"Start work", "I can’t do this"}},
        {"started solo falls through to submit", soloRunning, 5, {"Mark as finished", "Put on hold"}},
        {"shared with open items, hold and leave in a pair",
         open,
         5,
         {"Send to check (off)", "Put on hold", "I can’t do this"},
         std::nullopt,
         QString("Tick the checklist first: 1 item left"),
         true},
        {"approve while not submitted", make("in_progress", {"approve"}, {person(ravi)}), 6, {"Mark as complete"}},
        {"nothing allowed", make("done", {}), 8, {}},
    };
    for (const Case& c : cases) {
        // The viewer is "me" in every row; what changes between the rows is who stands on the task
        // and what is allowed.
        const screens::task::Footer f = screens::task::footerFor(c.t, "me");
        EXPECT_EQ(f.rule, c.rule) << c.name;
        EXPECT_EQ(labels(f), c.buttons) << c.name;
        EXPECT_EQ(f.waiting, c.waiting) << c.name;
        EXPECT_EQ(f.note, c.note) << c.name;
        EXPECT_EQ(f.pair, c.pair) << c.name;
    }
    // The two "I can’t do this" of rule 4: decline has no icon, leave the log-out one.
    EXPECT_EQ(screens::task::footerFor(todo, "me").buttons.at(1).icon, Icon::none);
    // Both buttons carry the same caption, so the label lists above cannot tell decline from
    // leave.
    EXPECT_EQ(screens::task::footerFor(sharedStart, "me").buttons.at(1).icon, Icon::logout);
}

// Covers three things that depend on who owns an item: what holds up my finishing, who may tick a
// row, and how the list is grouped.
TEST(TaskRules, OpenItemsWhoMayTickAndTheNotes)
{
    const QList<TaskPerson> three = {person(me), person(ravi), person(sara)};
    // Three people, everyone takes part and the mode is per person: the conditions under which
    // items are split by owner. The variants below each change one thing in a copy.
    TaskDetail split = make("in_progress", {"submit"}, three);
    split.checklistMode = "per_person";
    // Five items are open. Ravi's r1 does not hold me up, which leaves four: m1 and m2 are mine,
    // a1 has no owner, and the owner of "gone" is not among the people. The ticked one does not
    // count.
    split.checklist = {item("m1", false, me), item("m2", false, me),     item("r1", false, ravi),
                       item("a1", false),     item("gone", false, boss), item("done", true, me)};
    TaskDetail anyOne = split;
    anyOne.takePart = "any";
    TaskDetail alone = split;
    alone.people = {person(me)};
    // Without items for anyone the note has to drop its second half: one open item, and that one
    // is mine.
    TaskDetail onlyMine = split;
    onlyMine.checklist = {item("m1", false, me), item("r1", false, ravi)};

    // Blocking holds first the open items in my way, then how many of those are my own. {4, 2}
    // therefore leaves 4 - 2 = 2 for anyone, which is the second number in the note.
    struct Case {
        const char* name;
        TaskDetail t;
        screens::task::Blocking b;
        std::optional<QString> note;
    };
    const QList<Case> cases = {
        // Ravi's item is his; the one of someone no longer on the task is for anyone.
        {"each does a part, per person", split, {4, 2}, QString("Tick your 2 items and the 2 items for anyone first")},
        {"only my own", onlyMine, {1, 1}, QString("Tick your 1 item first")},
        {"one person is enough", anyOne, {5, 2}, QString("Tick the checklist first: 5 items left")},
        {"fewer than two people never split", alone, {5, 2}, QString("Tick the checklist first: 5 items left")},
        {"an empty checklist", make("in_progress", {"submit"}), {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::task::blocking(c.t, "me"), c.b) << c.name;
        EXPECT_EQ(screens::task::finishingNote(c.t, "me"), c.note) << c.name;
    }

    // Who may tick, and the rows' second lines.
    ChecklistItem ticked = item("x", true, ravi);
    // Owned by Ravi but ticked by me, so the line must follow who ticked it and not whose item it
    // is.
    ticked.doneBy = me;
    // may and tap are separate because they can differ: for the checker of a submitted task the
    // rule allows the tick, yet the row does not react to a tap.
    struct Tick {
        const char* name;
        TaskDetail t;
        ChecklistItem i;
        bool may;
        bool tap;
        std::optional<QString> line;
    };
    TaskDetail editor = split;
    // The right to edit lifts the limit to one's own items; Ravi's row then loses its "Only Ravi
    // ticks this".
    editor.allowedActions << "edit";
    TaskDetail checker = split;
    checker.status = "submitted";
    checker.allowedActions = {"approve"};
    const QList<Tick> ticks = {
        {"my own", split, item("m1", false, me), true, true, std::nullopt},
        {"another person's", split, item("r1", false, ravi), false, false, QString("Only Ravi ticks this")},
        {"another person's with edit", editor, item("r1", false, ravi), true, true, std::nullopt},
        {"someone who left", split, item("gone", false, boss), true, true, std::nullopt},
        {"for anyone", split, item("a1", false), true, true, std::nullopt},
        {"ticked by me on a shared task", editor, ticked, true, true, QString("Ticked by you")},
        {"the checker of a submitted task", checker, item("a1", false), true, false, std::nullopt},
        {"not shared: no ticked-by line", alone, ticked, true, true, std::nullopt},
    };
    for (const Tick& c : ticks) {
        EXPECT_EQ(screens::task::mayTick(c.t, c.i, "me"), c.may) << c.name;
        EXPECT_EQ(screens::task::canTap(c.t, c.i, "me"), c.tap) << c.name;
        EXPECT_EQ(screens::task::tickLine(c.t, c.i, "me"), c.line) << c.name;
    }

    // Groups: me first, then the others in order, then "For anyone".
    QStringList groups;
    // Sara is on the task but owns no item, so she gets no group. The items for anyone are a1 and
    // "gone", whose owner is not on the task.
    for (const auto& g : screens::task::checkGroups(split, "me"))
        groups << screens::task::groupTitle(g, "me");
    EXPECT_EQ(groups, (QStringList{"You · 1 of 3", "Ravi · 0 of 1", "For anyone · 0 of 2"}));
}

// Each case compares the whole list of lines, so a line too many fails just like a wrong text,
// icon or tone.
TEST(TaskRules, StateLinesOfEachKindOfTask)
{
    TaskDetail solo = make("in_progress", {"submit"});
    solo.revisionCount = 1;
    solo.returnReason = "Measure again";

    // The task as a whole is submitted while my own part is not started. That takes two lines: one
    // about the checker, and one telling me what is still open to me.
    TaskDetail shared = make("submitted", {"submit", "leave", "start"},
                             {person(ravi, "sent"), person(me, "not_started"), person(sara, "sent")});
    shared.approvers = {boss};

    TaskDetail toCheck = make("submitted", {"approve"}, {person(ravi, "sent"), person(sara, "not_started")});
    // make() does not count parts, so they are set by hand. The title "1 of 2 sent it to check"
    // comes from these two numbers.
    toCheck.partsSent = 1;
    toCheck.partsTotal = 2;
    toCheck.checklistTotal = 2;
    TaskDetail reminded = toCheck;
    // A deadline swaps the advice to remind people for the time they still have; 15:30 is written
    // as "3:30 PM".
    reminded.joinDeadline = QDateTime(QDate(2026, 3, 2), QTime(15, 30));
    TaskDetail oneFinished = make("submitted", {"approve"}, {person(ravi, "sent")});

    TaskDetail declined = make("todo", {}, {person(ravi, "not_started")});
    declined.isDeclined = true;
    declined.declineReason = "On leave";

    TaskDetail someoneDoing = make("in_progress", {"start"}, {person(me, "not_started"), person(ravi, "working")});
    // With "any", one person at work is enough, so the line tells me to do nothing although start
    // is still allowed.
    someoneDoing.takePart = "any";

    TaskDetail waiting = make("submitted", {}, {person(ravi, "sent")});
    waiting.approvers = {me};
    TaskDetail held = make("on_hold", {"resume"});
    // The hold reason is shown as it stands, while the reasons for sending back and declining are
    // put in curly quotes.
    held.holdReason = "Waiting for material";

    using L = screens::task::StateLine;
    struct Case {
        const char* name;
        TaskDetail t;
        QList<L> lines;
    };
    const QList<Case> cases = {
        {"sent back", solo, {{Icon::undo, "Sent back for changes", "“Measure again”", "amber"}}},
        {"shared, others sent",
         shared,
         {{Icon::hourglass_empty, "Finished", "Anil checks it and marks it complete.", "amber"},
          {Icon::group, "Ravi, Sara sent it to check",
           "Start it and send your part to check, or tap “I can’t do this” to come off it.", "amber"}}},
        {"waiting for my check",
         toCheck,
         {{Icon::check, "1 of 2 sent it to check",
           "Not everyone has taken part yet. When you approve you can remind them first.", "amber"}}},
        {"reminded",
         reminded,
         {{Icon::check, "1 of 2 sent it to check", "The others were reminded. They have until 3:30 PM to take part.",
           "amber"}}},
        {"one person finished", oneFinished, {{Icon::check, "Ravi finished it", "", "amber"}}},
        {"declined", declined, {{Icon::block, "Ravi cannot do this", "“On leave”", "red"}}},
        {"someone else is doing it",
         someoneDoing,
         {{Icon::person, "Ravi is doing this task",
           "It stays in your list until it is finished; you don’t need to do anything.", "blue"}}},
        {"I am its checker, without approve",
         waiting,
         {{Icon::hourglass_empty, "Finished", "You check it and marks it complete.", "amber"}}},
        {"on hold", held, {{Icon::pause, "On hold", "Waiting for material", "grey"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::task::stateLines(c.t, "me", QDateTime::currentDateTime()), c.lines) << c.name;
}

// The wording depends on how many people share the task, on who checks it and on whether the
// viewer is that checker.
TEST(TaskRules, FlowTexts)
{
    TaskDetail solo = make("in_progress", {"submit"});
    solo.needsApproval = true;
    solo.approvers = {boss};
    EXPECT_EQ(screens::task::finishConfirm(solo, "me"),
              (screens::task::Confirm{"submit", "Mark as finished?", "Anil is asked to check it.",
                                      "Yes, it is finished", "Sent to Anil to check"}));
    solo.approvers = {me};
    EXPECT_EQ(screens::task::finishConfirm(solo, "me").done, "Done");
    TaskDetail two = make("in_progress", {"submit"}, {person(me), person(ravi)});
    // Two people are what makes the texts the shared ones; takePart has no say in it.
    two.takePart = "any"; // still shared texts
    EXPECT_EQ(
        screens::task::finishConfirm(two, "me"),
        (screens::task::Confirm{"submit", "Send it to check?",
                                "This work is shared: each person sends it to check for themselves. It is done when "
                                "everyone has sent it.",
                                "Yes, send it", "Your part is sent"}));
    // This task has no approvers, so the name comes from its creator.
    EXPECT_EQ(screens::task::reasonFor(screens::task::Flow::decline, two).submit, "Tell Anil");
    EXPECT_EQ(screens::task::leaveAbout(two, "me"),
              "You come off this task. Ravi keeps it, and they and the checker are told.");
    // With two people left the verb changes as well: "Ravi keeps it", but "Ravi, Sara keep it".
    TaskDetail three = make("in_progress", {"leave"}, {person(me), person(ravi), person(sara)});
    EXPECT_EQ(screens::task::leaveAbout(three, "me"),
              "You come off this task. Ravi, Sara keep it, and they and the checker are told.");
}

TEST(TaskRules, CheckingWithPeopleWhoHaveNotTakenPart)
{
    // A fixed time keeps the clock texts stable: one hour on from 12:00 is the "1:00 PM" expected
    // below.
    const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
    // Sara has not started and Maya is still working; both count as missing. Only Ravi has sent
    // his part.
    TaskDetail t = make("submitted", {"approve", "remind_missing"},
                        {person(ravi, "sent"), person(sara, "not_started"), person(me, "working")});
    TaskDetail allSent = t;
    allSent.people = {person(ravi, "sent"), person(sara, "sent")};
    TaskDetail over = t;
    over.joinDeadline = now.addSecs(-60);
    TaskDetail later = t;
    later.joinDeadline = now.addSecs(3600);
    TaskDetail oneEach = make("submitted", {"approve"}, {person(ravi, "sent"), person(sara, "working")});

    EXPECT_EQ(screens::task::approvalFor(allSent, now).kind, screens::task::Approval::Kind::plain);
    // One person who has not sent anything still gives the plain kind: there is nobody else who
    // could keep the task.
    EXPECT_EQ(screens::task::approvalFor(make("submitted", {"approve"}), now).kind,
              screens::task::Approval::Kind::plain);
    // The deadline is one minute before now, so the choice between reminding and waiting no longer
    // arises.
    EXPECT_EQ(screens::task::approvalFor(over, now).kind, screens::task::Approval::Kind::deadlinePassed);

    auto values = [&](const TaskDetail& x) {
        QStringList out;
        for (const auto& o : screens::task::approvalFor(x, now).options)
            out << o.value;
        return out;
    };
    // Without a deadline the first choice is to remind. Once one is set and still ahead, as in
    // later, it turns into waiting.
    EXPECT_EQ(values(t), (QStringList{"remind", "now"}));
    EXPECT_EQ(values(later), (QStringList{"wait", "now"}));
    EXPECT_EQ(values(oneEach), (QStringList{"now"})); // remind_missing not allowed

    const screens::task::Approval a = screens::task::approvalFor(t, now);
    EXPECT_EQ(a.options.at(0).sub,
              "Sara, Maya get a reminder now. After 2 hours you are told it is ready, and they are taken off when you "
              "approve.");
    // The options are in the order of values(t), so index 1 is "now". For oneEach it is index 0,
    // the only one.
    EXPECT_EQ(a.options.at(1).sub, "No reminder. Sara, Maya are taken off at once; Ravi keeps it.");
    EXPECT_EQ(screens::task::approveNowAbout(a),
              "Sara, Maya have not taken part and will be taken off this task. Ravi keeps it.");
    const screens::task::Approval b = screens::task::approvalFor(later, now);
    EXPECT_EQ(b.options.at(0).label, "Keep waiting until 1:00 PM");
    EXPECT_EQ(b.options.at(0).sub, "Sara, Maya were reminded.");
    const screens::task::Approval c = screens::task::approvalFor(oneEach, now);
    EXPECT_EQ(c.options.at(0).sub, "No reminder. Sara is taken off at once; Ravi keeps it.");
    // One missing person takes "has" and "is", two take "have" and "are"; the sentence about Ravi
    // stays the same.
    EXPECT_EQ(screens::task::approveNowAbout(c),
              "Sara has not taken part and will be taken off this task. Ravi keeps it.");
}

TEST(TaskRules, MenuEntriesAndHistorySentences)
{
    // Compares the values and not the captions, because decline and leave share one caption.
    auto values = [](const TaskDetail& t) {
        QStringList out;
        for (const auto& e : screens::task::menuFor(t))
            out << e.value;
        return out;
    };
    // History needs no permission, so even a task without allowed actions has a menu, and history
    // closes each list.
    EXPECT_EQ(values(make("todo", {})), QStringList{"history"});
    // Start and decline are footer buttons on a task to do, so the menu leaves them out. On the
    // running task below, decline does appear.
    EXPECT_EQ(values(make("todo", {"start", "decline", "edit", "delete"})), (QStringList{"edit", "delete", "history"}));
    // The menu has its own order: edit is given second to last here and still comes first.
    EXPECT_EQ(values(make("in_progress", {"hold", "decline", "leave", "cancel", "reopen", "edit", "delete"})),
              (QStringList{"edit", "hold", "decline", "leave", "cancel", "reopen", "delete", "history"}));
    const auto entries = screens::task::menuFor(make("in_progress", {"decline", "leave", "delete"}));
    EXPECT_EQ(entries.at(0).label, "I can’t do this");
    EXPECT_EQ(entries.at(1).label, "I can’t do this");
    // The second line is what tells leave from decline in the menu.
    EXPECT_EQ(entries.at(1).sub, QString("Take me off; the others keep it"));
    EXPECT_EQ(entries.at(2).tone, "red");

    auto event = [](QString type, std::optional<UserBrief> actor, QString note = {}) {
        api::models::TaskEvent e;
        e.type = std::move(type);
        e.actor = std::move(actor);
        e.note = std::move(note);
        return e;
    };
    struct Case {
        api::models::TaskEvent e;
        QString line;
    };
    // Covers the fallbacks as well: no actor reads "The system", a type without a sentence of its
    // own is shown raw, and an empty note adds neither colon nor quotes.
    const QList<Case> cases = {
        {event("submitted", me), "Maya finished it"}, // my own events: my first name, not "You"
        {event("returned", boss, "Measure again"), "Anil sent it back for changes: “Measure again”"},
        {event("taken_off", std::nullopt), "The system took off the people who did not take part"},
        {event("overdue_alert", std::nullopt), "The system overdue_alert"},
        {event("join_asked", ravi), "Ravi reminded the others to take part"},
        {event("resumed", sara, ""), "Sara continued the work"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::task::eventLine(c.e), c.line);
}

TEST(TaskRules, OnlyServerPathsAreFetched)
{
    struct Case {
        QString url;
        bool fetched;
    };
    // Starting with "/api/" is needed but not enough: "/api/../auth/" starts that way and climbs
    // out again. An address beginning with "//" names another host although it looks like a path.
    for (const Case& c : QList<Case>{{"/api/media/f1.pdf", true},
                                     {"https://elsewhere.example/f1.pdf", false},
                                     {"//elsewhere.example/api/f1", false},
                                     {"/api/../auth/", false},
                                     {"/media/f1.pdf", false},
                                     {"", false}}) {
        api::models::StoredFile f;
        f.url = c.url;
        EXPECT_EQ(screens::task::fetchable(f), c.fetched) << c.url.toStdString();
    }
}

} // namespace taskrulestest

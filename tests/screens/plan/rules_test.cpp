/*
 * Checks the rules that turn the steps of a plan into what the screens show: lamps, row lines,
 * counts, moves, footer buttons, menus and list figures. They are plain functions over values, so
 * no window, server or session is needed. The tests build steps with step(), pass them in and
 * compare the results, mostly from tables whose id, name or rule number is printed on failure.
 * ids() cuts a list of steps down to their ids, so that one comparison covers both membership and
 * order. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "screens/plan/rules.h"
#include "support/qt_print.h"

using namespace kit;

using api::models::PlanStep;

namespace {

// workStarted follows from the state and is true only for "in_progress". A test that needs an open
// step nobody has begun must set it to false afterwards, as `before` and `idle` do.
PlanStep step(QString id, QString track, QString kind, QString state, qint64 position = 0, QStringList allowed = {})
{
    PlanStep s;
    s.id = std::move(id);
    s.project = "p1";
    // Built from s.id and not from the parameter, which has already been moved from. The state
    // comparison below reads s.state for the same reason.
    s.name = "Step " + s.id;
    s.track = std::move(track);
    s.kind = std::move(kind);
    s.state = std::move(state);
    s.position = position;
    s.workStarted = s.state == u"in_progress";
    s.allowedActions = std::move(allowed);
    return s;
}

QStringList ids(const QList<PlanStep>& steps)
{
    QStringList out;
    for (const auto& s : steps)
        out << s.id;
    return out;
}

} // namespace

TEST(PlanRules, LampsLinesTapsAndProgressOfARow)
{
    // The two projects decide who is named on a check step: with no checker it is the CEO,
    // otherwise the first name only, so "Meena Shah" becomes "Meena".
    api::models::Project noChecker;
    api::models::Project withChecker;
    withChecker.checker = api::models::UserBrief{.id = "u9", .fullName = "Meena Shah"};
    struct Case {
        PlanStep step;
        const api::models::Project* project;
        Lamp lamp;
        QString line;
        screens::plan::Tap tap;
        bool progress;
    };
    // The same step is used twice, begun and not begun. The text "1 of 4 tasks" stays, but without
    // workStarted the lamp falls back to "Not started" and the progress goes away.
    PlanStep tasks = step("a", "hardware", "work", "in_progress");
    tasks.taskTotal = 4;
    tasks.taskDone = 1;
    PlanStep before = tasks;
    before.workStarted = false;
    // A check step that has tasks still shows who checks and no progress, so the kind of step goes
    // before its task count.
    PlanStep checkTasks = step("c", "common", "check", "in_progress");
    checkTasks.taskTotal = 2;
    // Work steps toggle in place, while check, client and close steps open their screen. A
    // left-out step does nothing when tapped, whatever its kind. A finished check reads "Checked"
    // where a finished client step reads "Done", and a state without a lamp of its own, such as
    // "paused", shows as not started.
    const QList<Case> cases = {
        {tasks, &noChecker, {"working", "Working"}, "1 of 4 tasks", screens::plan::Tap::toggle, true},
        {before, &noChecker, {"todo", "Not started"}, "1 of 4 tasks", screens::plan::Tap::toggle, false},
        {step("b", "software", "work", "waiting_check"),
         &noChecker,
         {"waiting", "Waiting for check"},
         "",
         screens::plan::Tap::toggle,
         false},
        {checkTasks, &noChecker, {"working", "Working"}, "The CEO checks", screens::plan::Tap::openScreen, false},
        {step("d", "common", "check", "in_progress"),
         &withChecker,
         {"working", "Working"},
         "Meena checks",
         screens::plan::Tap::openScreen,
         false},
        {step("e", "common", "check", "finished"),
         &withChecker,
         {"done", "Checked"},
         "",
         screens::plan::Tap::openScreen,
         false},
        {step("f", "common", "client", "finished"),
         &noChecker,
         {"done", "Done"},
         "",
         screens::plan::Tap::openScreen,
         false},
        {step("g", "common", "close", "not_started"),
         &noChecker,
         {"todo", "Not started"},
         "",
         screens::plan::Tap::openScreen,
         false},
        {step("h", "hardware", "check", "left_out"),
         &noChecker,
         {"off", "Left out"},
         "The CEO checks",
         screens::plan::Tap::nothing,
         false},
        {step("i", "hardware", "work", "paused"),
         &noChecker,
         {"todo", "Not started"},
         "",
         screens::plan::Tap::toggle,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::plan::stepLamp(c.step), c.lamp) << c.step.id.toStdString();
        EXPECT_EQ(screens::plan::rowLine(c.step, *c.project), c.line) << c.step.id.toStdString();
        EXPECT_EQ(screens::plan::tapOf(c.step), c.tap) << c.step.id.toStdString();
        EXPECT_EQ(screens::plan::showsProgress(c.step), c.progress) << c.step.id.toStdString();
    }
    // The step screen's chip speaks to the one who may approve.
    PlanStep waiting = step("w", "hardware", "work", "waiting_check", 0, {"approve"});
    EXPECT_EQ(screens::plan::shownLamp(waiting), (Lamp{"waiting", "Waiting for your check"}));
    // Same step and state, only the permission is gone, so the wording depends on allowedActions
    // alone.
    waiting.allowedActions.clear();
    EXPECT_EQ(screens::plan::shownLamp(waiting), (Lamp{"waiting", "Waiting for check"}));
}

TEST(PlanRules, CountsGroupsAndThePanelsStep)
{
    PlanStep working = step("w", "hardware", "work", "in_progress");
    PlanStep check = step("c", "common", "check", "in_progress");
    PlanStep odd = step("o", "mechanical", "work", "finished");
    PlanStep off = step("x", "software", "work", "left_out");
    PlanStep waiting = step("q", "software", "work", "waiting_check");
    PlanStep idle = step("i", "software", "work", "in_progress");
    idle.workStarted = false;
    // The order matters for the panel cases below: the left-out step, the idle one and the check
    // all stand before the one being worked on, so taking the first step would give a wrong
    // answer.
    const QList<PlanStep> steps{off, idle, check, working, odd, waiting};

    // Left-out steps count nowhere; a check step is never "working".
    EXPECT_EQ(screens::plan::countLive(steps),
              (screens::plan::Counts{.total = 5, .done = 1, .working = 1, .waiting = 1}));
    EXPECT_EQ(screens::plan::countLive({}), screens::plan::Counts{});
    // The working part is dropped when it is zero, as the next check shows.
    EXPECT_EQ(screens::plan::groupCountText({.total = 3, .done = 1, .working = 2}), "1 of 3 done · 2 working");
    EXPECT_EQ(screens::plan::groupCountText({.total = 3, .done = 1}), "1 of 3 done");

    // An unknown track stands with the common steps, in the server's order.
    EXPECT_EQ(ids(screens::plan::stepsOfTrack(steps, "common")), (QStringList{"c", "o"}));
    // The left-out x is listed here although countLive skips it: grouping keeps each step of the
    // track, and counting does not.
    EXPECT_EQ(ids(screens::plan::stepsOfTrack(steps, "software")), (QStringList{"x", "i", "q"}));
    EXPECT_EQ(screens::plan::trackLabel(screens::plan::trackOf(odd)), "Together");

    struct Case {
        const char* name;
        QList<PlanStep> steps;
        std::optional<QString> open;
        std::optional<QString> chosen;
    };
    // An open id that no longer exists is treated as if nothing had been tapped. The search then
    // takes w, since i has not been started and c is a check. In the shorter list no work step is
    // under way, so the first step not left out is c, ahead of i.
    const QList<Case> cases = {
        {"the tapped one", steps, QString("q"), QString("q")},
        {"a tapped one that went away", steps, QString("gone"), QString("w")},
        {"first live work step being worked on", steps, std::nullopt, QString("w")},
        {"else the first live step", {off, check, idle}, std::nullopt, QString("c")},
        {"nothing live", {off}, std::nullopt, std::nullopt},
        {"no steps", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto s = screens::plan::panelStep(c.steps, c.open);
        // The result may be empty, so it is tested before its id is read. Having no step to show
        // is a proper outcome and not an error.
        EXPECT_EQ(s ? std::optional<QString>(s->id) : std::nullopt, c.chosen) << c.name;
    }
}

TEST(PlanRules, TheEditorsAfterRule)
{
    // Plan order: hardware A, software X, hardware B, software Y, closing C; listed out of order.
    const PlanStep a = step("A", "hardware", "work", "in_progress", 1);
    const PlanStep x = step("X", "software", "work", "in_progress", 2);
    const PlanStep b = step("B", "hardware", "work", "in_progress", 3);
    const PlanStep y = step("Y", "software", "work", "in_progress", 4);
    const PlanStep c = step("C", "hardware", "close", "not_started", 5);
    // Listed out of order on purpose, so that the right answers can come only from the position
    // field.
    const QList<PlanStep> steps{c, b, y, a, x};
    using screens::plan::Move;
    struct Case {
        PlanStep step;
        bool up;
        Move move;
    };
    // `after` names the step that the moved one will stand behind in the whole plan, not just in
    // its track. Y moving up passes X, and the step before X is A from the other track, so A is
    // sent. An empty `after` with send = true means the very first place, while a default Move
    // means that nothing is sent.
    const QList<Case> cases = {
        {b, true, {.send = true, .after = std::nullopt}}, // its neighbour A is first: null
        {y, true, {.send = true, .after = QString("A")}}, // before X stands A
        {a, false, {.send = true, .after = QString("B")}},
        {x, false, {.send = true, .after = QString("Y")}},
        {a, true, {}},  // first of its track
        {b, false, {}}, // last of its track
        {c, true, {}},  // the closing step never moves
        {c, false, {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(screens::plan::moveOf(steps, k.step, k.up), k.move)
            << k.step.id.toStdString() << (k.up ? " up" : " down");

    // C belongs to the hardware track but is a closing step, so it is kept out of the track's list
    // and returned by closingSteps instead.
    EXPECT_EQ(ids(screens::plan::trackList(steps, "hardware")), (QStringList{"A", "B"}));
    EXPECT_EQ(ids(screens::plan::closingSteps(steps)), QStringList{"C"});
    EXPECT_EQ(screens::plan::addAfter(steps, "hardware"), QString("B"));
    EXPECT_EQ(screens::plan::addAfter(steps, "software"), QString("Y"));
    EXPECT_EQ(screens::plan::addAfter(steps, "common"), std::nullopt); // only a closing step there

    // A step of an unknown track moves among the common ones.
    const PlanStep t = step("T", "common", "work", "in_progress", 6);
    const PlanStep u = step("U", "other", "work", "in_progress", 7);
    const PlanStep last = step("L", "common", "close", "not_started", 9);
    // The order is A, T, U, L. U passes T, its neighbour among the common steps, and A stands
    // before T, so U goes behind A.
    EXPECT_EQ(screens::plan::moveOf({a, t, u, last}, u, true), (Move{.send = true, .after = QString("A")}));
    // A new common step goes behind U and not behind L, so the closing step stays last.
    EXPECT_EQ(screens::plan::addAfter({a, t, u, last}, "common"), QString("U"));

    PlanStep noted = step("N", "hardware", "work", "left_out");
    // The note, if there is one, takes the place of the plain state label for a left-out step.
    EXPECT_EQ(screens::plan::editorLine(noted), "Left out");
    noted.planNote = "Client said no";
    EXPECT_EQ(screens::plan::editorLine(noted), "Client said no");
    EXPECT_EQ(screens::plan::editorLine(step("M", "hardware", "work", "finished")), "Done");
}

TEST(PlanRules, TheStepScreensFooterByTheFirstRuleThatMatches)
{
    using screens::plan::Flow;
    struct Case {
        QString kind;
        QStringList allowed;
        QStringList blockers;
        int rule;
        QList<Flow> flows;
        QStringList labels;
        std::optional<QString> note;
        bool enabled;
    };
    // Several actions can be allowed at once, and the lowest matching rule decides alone.
    // Approving beats the blockers, and handing in beats a finish that is blocked. Blockers matter
    // only when finishing is what remains: they are joined with a space into the note, and the
    // button stays but is disabled. The kind of step then chooses between rules 4, 5 and 6.
    // Renaming or removing brings no button here, which leaves rule 8.
    const QList<Case> cases = {
        {"work",
         {"approve", "reopen"},
         {"x"},
         1,
         {Flow::approve, Flow::sendBack},
         {"Approve this step", "Send back for changes"},
         {},
         true},
        {"work", {"hand_in", "finish"}, {"Lists first."}, 2, {Flow::handIn}, {"Hand in for checking"}, {}, true},
        {"work",
         {"finish"},
         {"Lists first.", "Then this."},
         3,
         {Flow::finishBlocked},
         {"Mark step as done"},
         QString("Lists first. Then this."),
         false},
        {"client", {"finish"}, {}, 4, {Flow::clientApproved}, {"The client approved"}, {}, true},
        {"close", {"finish"}, {}, 5, {Flow::closeProject}, {"Close the project"}, {}, true},
        {"work", {"finish", "reopen"}, {}, 6, {Flow::finish}, {"Mark step as done"}, {}, true},
        {"check", {"reopen", "rename"}, {}, 7, {Flow::reopen}, {"Open this step again"}, {}, true},
        {"work", {"rename", "remove"}, {}, 8, {}, {}, {}, true},
        {"work", {}, {}, 8, {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        // Track and state are the same for each case, so only the kind, the allowed actions and
        // the blockers can explain a difference.
        PlanStep s = step("s", "hardware", c.kind, "in_progress", 0, c.allowed);
        s.blockers = c.blockers;
        const screens::plan::Footer f = screens::plan::footerFor(s);
        EXPECT_EQ(f.rule, c.rule) << c.allowed.join(",").toStdString();
        QList<Flow> flows;
        QStringList labels;
        for (const auto& b : f.buttons) {
            flows << b.flow;
            labels << b.label;
            // Not reached under rule 8, which has no buttons, so the enabled value in those rows
            // plays no part.
            EXPECT_EQ(b.enabled, c.enabled) << c.rule;
        }
        EXPECT_EQ(flows, c.flows) << c.rule;
        EXPECT_EQ(labels, c.labels) << c.rule;
        EXPECT_EQ(f.note, c.note) << c.rule;
    }
    // "approve" alone is enough to get both buttons; sending back does not need "reopen" as well.
    // The second one is grey, so approving stands out as the main choice.
    EXPECT_EQ(screens::plan::footerFor(step("s", "", "work", "", 0, {"approve"})).buttons[1].kind, Btn::grey);
}

TEST(PlanRules, TheChangeThisStepMenu)
{
    struct Case {
        QStringList allowed;
        QStringList labels;
    };
    // The first row lists the actions in a mixed order to show that the menu has a fixed order of
    // its own. Approving, handing in, finishing and moving get no entry, so a step that allows
    // only those has an empty menu.
    const QList<Case> cases = {
        {{"remove", "bring_back", "leave_out", "rename", "reopen", "approve", "move"},
         {"Open this step again", "Rename the step", "Leave it out of this project", "Turn it on again",
          "Remove the step"}},
        {{"approve", "reopen"}, {"Open this step again"}},
        {{"approve", "hand_in", "finish", "move"}, {}},
    };
    for (const Case& c : cases) {
        QStringList labels;
        for (const auto& e : screens::plan::menuFor(step("s", "", "work", "", 0, c.allowed)))
            labels << e.label;
        EXPECT_EQ(labels, c.labels) << c.allowed.join(",").toStdString();
    }
    // Removing is the red entry and comes last. The value is the action's own name as the server
    // sends it, not the label.
    const auto all = screens::plan::menuFor(step("s", "", "work", "", 0, {"reopen", "remove"}));
    EXPECT_EQ(all.first().tone, "grey");
    EXPECT_EQ(all.last().tone, "red");
    EXPECT_EQ(all.last().value, "remove");
}

TEST(PlanRules, StepOfNAndTheListFigures)
{
    // b is left out, so a, c and d are numbered 1 to 3 and c is step 2. The closing step counts
    // like the others.
    const QList<PlanStep> steps{step("a", "", "work", "finished"), step("b", "", "work", "left_out"),
                                step("c", "", "work", "in_progress"), step("d", "", "close", "not_started")};
    EXPECT_EQ(screens::plan::stepOfText(steps, "c"), QString("Step 2 of 3"));
    EXPECT_EQ(screens::plan::stepOfText(steps, "a"), QString("Step 1 of 3"));
    // A left-out step has no number, and neither does an id that is not in the plan. Both give an
    // empty result rather than a "Step 0".
    EXPECT_EQ(screens::plan::stepOfText(steps, "b"), std::nullopt);
    EXPECT_EQ(screens::plan::stepOfText(steps, "zz"), std::nullopt);
    EXPECT_EQ(screens::plan::stepOfText({}, "a"), std::nullopt);

    auto line = [](QString kind, std::optional<QString> cost, QString state) {
        api::models::MaterialLine l;
        l.kind = std::move(kind);
        l.estimatedCost = std::move(cost);
        l.state = std::move(state);
        return l;
    };
    // Costs are text and may be unreadable or missing. The materials give 1200.50 + 99.5 = 1300,
    // shown without decimals, while "abc" and the missing cost add nothing.
    const QList<api::models::MaterialLine> lines{
        line("material", QString("1200.50"), "not_requested"), line("material", QString("99.5"), "requested"),
        line("component", QString("abc"), "in_stock"), line("component", std::nullopt, "ordered")};
    using screens::plan::ListFigures;
    struct Case {
        QString rule;
        QList<api::models::MaterialLine> lines;
        ListFigures figures;
    };
    // The rule picks which kinds are counted, and "all_requested" takes both: 2 + 2 lines, and 1 +
    // 1 in the last figure. When no cost can be read the sum is an empty text and not "0", so an
    // unknown cost does not look like a free one.
    const QList<Case> cases = {
        {"material_list", lines, {"Material list", 2, "1300", 1}},
        {"component_list", lines, {"Component list", 2, "", 1}},
        {"all_requested", lines, {"Material and component lists", 4, "1300", 2}},
        {"all_requested", {}, {"Material and component lists", 0, "", 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::plan::listFigures(c.rule, c.lines), c.figures) << c.rule.toStdString();
    // A work step with no more than an id and a kind set is not taken for a list step.
    EXPECT_TRUE(screens::plan::aboutLists(step("s", "", "work", "")) == false);
}

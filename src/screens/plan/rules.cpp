/*
 * Turns fetched plan steps into what the plan tab, the plan editor and the step screen show and
 * offer. The functions depend on their arguments alone, and the shared data is two constant
 * tables, the track words and the menu rows. Small tests on state, kind and allowedActions, such
 * as isLive, beingWorked and allows, feed the larger rules, so a change to one of them moves
 * several screens at once. Two orders are in play: the plan tab and the step number take the list
 * as it is passed in, while the editor functions go through byPosition first.
 */
#include "screens/plan/rules.h"

#include <algorithm>

#include "core/format.h"
#include "core/money.h"

namespace screens::plan {

namespace format = core::format;
using namespace kit;
using namespace kit::foundation;

using api::models::PlanStep;

// The match is exact, so an empty track or "Hardware" with a capital also gives "common". Grouping
// by this result puts each step in exactly one group.
QString trackOf(const PlanStep& step)
{
    if (step.track == u"hardware" || step.track == u"software")
        return step.track;
    return QStringLiteral("common");
}

QString trackLabel(const QString& track)
{
    if (track == u"hardware")
        return QStringLiteral("Hardware");
    if (track == u"software")
        return QStringLiteral("Software");
    // Any other word ends here, so a raw track that never went through trackOf gets the same label
    // as its group.
    return QStringLiteral("Together");
}

Icon trackIcon(const QString& track)
{
    if (track == u"hardware")
        return Icon::settings;
    if (track == u"software")
        return Icon::code;
    return Icon::call_merge;
}

const QStringList& tracks()
{
    static const QStringList all{QStringLiteral("hardware"), QStringLiteral("software"), QStringLiteral("common")};
    return all;
}

bool isLive(const PlanStep& step) { return step.state != u"left_out"; }
bool isCheck(const PlanStep& step) { return step.kind == u"check"; }
bool isLeftOut(const PlanStep& step) { return step.state == u"left_out"; }
// The state alone is not enough: a step that is in_progress with workStarted false does not count
// as being worked on.
bool beingWorked(const PlanStep& step) { return step.state == u"in_progress" && step.workStarted; }
bool allows(const PlanStep& step, const QString& word) { return step.allowedActions.contains(word); }

QString checkerName(const api::models::Project& project)
{
    if (project.checker)
        return format::firstName(project.checker->fullName);
    return QStringLiteral("The CEO");
}

Lamp stepLamp(const PlanStep& step)
{
    return status::stepLampOf(step.state, step.workStarted, {.checked = isCheck(step)});
}

Lamp shownLamp(const PlanStep& step)
{
    // Both conditions are needed: a waiting step whose allowedActions lack "approve" keeps its
    // ordinary lamp from stepLamp.
    if (step.state == u"waiting_check" && allows(step, QStringLiteral("approve")))
        return {QStringLiteral("waiting"), QStringLiteral("Waiting for your check")};
    return stepLamp(step);
}

// ---- Plan tab

Counts countLive(const QList<PlanStep>& steps)
{
    // Five steps of which one is left out, two are finished and one work step is under way give
    // total 4, done 2, working 1, which groupCountText writes as "2 of 4 done · 1 working".
    Counts c;
    for (const PlanStep& s : steps) {
        if (!isLive(s))
            continue;
        ++c.total;
        if (s.state == u"finished")
            ++c.done;
        if (beingWorked(s) && !isCheck(s))
            ++c.working;
        if (s.state == u"waiting_check")
            ++c.waiting;
    }
    return c;
}

QString groupCountText(const Counts& c)
{
    QString text =
        QString::number(c.done) + QStringLiteral(" of ") + QString::number(c.total) + QStringLiteral(" done");
    if (c.working >= 1)
        text += QStringLiteral(" · ") + QString::number(c.working) + QStringLiteral(" working");
    return text;
}

QList<PlanStep> stepsOfTrack(const QList<PlanStep>& steps, const QString& track)
{
    QList<PlanStep> out;
    for (const PlanStep& s : steps)
        if (trackOf(s) == track)
            out.append(s);
    return out;
}

std::optional<PlanStep> panelStep(const QList<PlanStep>& steps, const std::optional<QString>& openId)
{
    // The open id is looked up among all steps, so a left-out step can stay in the panel. An id
    // that matches nothing falls through to the defaults below.
    if (openId)
        for (const PlanStep& s : steps)
            if (s.id == *openId)
                return s;
    for (const PlanStep& s : steps)
        if (isLive(s) && beingWorked(s) && s.kind == u"work")
            return s;
    for (const PlanStep& s : steps)
        if (isLive(s))
            return s;
    // Reached when the list is empty or holds nothing but left-out steps.
    return std::nullopt;
}

QString rowLine(const PlanStep& step, const api::models::Project& project)
{
    if (isCheck(step))
        return step.state == u"finished" ? QString() : checkerName(project) + QStringLiteral(" checks");
    // The test on the total keeps a step without tasks from reading "0 of 0 tasks".
    if (step.taskTotal >= 1)
        return QString::number(step.taskDone) + QStringLiteral(" of ") + QString::number(step.taskTotal)
            + QStringLiteral(" tasks");
    return {};
}

bool showsProgress(const PlanStep& step)
{
    return !isCheck(step) && step.state == u"in_progress" && step.taskTotal >= 1 && step.workStarted;
}

Tap tapOf(const PlanStep& step)
{
    // This comes before the test on kind, so a left-out check, client or closing step does not
    // open its screen either.
    if (isLeftOut(step))
        return Tap::nothing;
    if (step.kind == u"check" || step.kind == u"client" || step.kind == u"close")
        return Tap::openScreen;
    return Tap::toggle;
}

// ---- Plan editor

QList<PlanStep> byPosition(const QList<PlanStep>& steps)
{
    QList<PlanStep> out = steps;
    std::stable_sort(out.begin(), out.end(),
                     [](const PlanStep& a, const PlanStep& b) { return a.position < b.position; });
    return out;
}

QList<PlanStep> trackList(const QList<PlanStep>& steps, const QString& track)
{
    QList<PlanStep> out;
    for (const PlanStep& s : byPosition(steps))
        if (trackOf(s) == track && s.kind != u"close")
            out.append(s);
    return out;
}

QList<PlanStep> closingSteps(const QList<PlanStep>& steps)
{
    QList<PlanStep> out;
    for (const PlanStep& s : byPosition(steps))
        if (s.kind == u"close")
            out.append(s);
    return out;
}

std::optional<QString> addAfter(const QList<PlanStep>& steps, const QString& track)
{
    const QList<PlanStep> list = trackList(steps, track);
    if (list.isEmpty())
        return std::nullopt;
    // Left-out steps count here too, because trackList filters by track and kind but not by state.
    return list.last().id;
}

namespace {
qsizetype placeIn(const QList<PlanStep>& list, const QString& id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return i;
    return -1;
}
} // namespace

Move moveOf(const QList<PlanStep>& steps, const PlanStep& step, bool up)
{
    // Two lists are needed: the step swaps places within its own track, but "after" names a step
    // of the whole plan, where other tracks may stand in between.
    const QList<PlanStep> order = byPosition(steps);
    // A closing step has no track list: it never moves.
    const QList<PlanStep> list = step.kind == u"close" ? QList<PlanStep>{} : trackList(steps, trackOf(step));
    const qsizetype place = placeIn(list, step.id);
    if (place < 0)
        return {};
    if (up) {
        if (place == 0)
            return {};
        // Moving up means landing just before the previous step of the track, so "after" is
        // whatever precedes that one in the whole plan. With the order S1, H1, S2, H2, moving H2
        // up finds H1 at 1 and sends after S1. With H1, S1, H2 it finds H1 at 0 and sends no id,
        // which means first.
        const qsizetype at = placeIn(order, list[place - 1].id);
        if (at <= 0)
            return {.send = true, .after = std::nullopt};
        return {.send = true, .after = order[at - 1].id};
    }
    // The last step of the track cannot go down. Otherwise the next step of the same track is
    // itself the one to follow, with no lookup in the whole plan.
    if (place + 1 >= list.size())
        return {};
    return {.send = true, .after = list[place + 1].id};
}

QString editorLine(const PlanStep& step)
{
    // A plan note wins over the state, so a left-out step with a note shows the note and not "Left
    // out".
    if (!step.planNote.isEmpty())
        return step.planNote;
    if (isLeftOut(step))
        return QStringLiteral("Left out");
    return stepLamp(step).label;
}

// ---- Step screen

std::optional<QString> stepOfText(const QList<PlanStep>& steps, const QString& id)
{
    // n goes on counting after the match because it is also the total. With A left out and B and C
    // live, C gives "Step 2 of 2", and asking for A leaves i at 0.
    qint64 n = 0;
    qint64 i = 0;
    for (const PlanStep& s : steps) {
        if (!isLive(s))
            continue;
        ++n;
        if (s.id == id)
            i = n;
    }
    if (i == 0)
        return std::nullopt;
    return QStringLiteral("Step ") + QString::number(i) + QStringLiteral(" of ") + QString::number(n);
}

Footer footerFor(const PlanStep& s)
{
    const auto has = [&](const char* word) { return allows(s, QLatin1String(word)); };
    // The order of these tests is the rule table: a step that allows both "approve" and "finish"
    // gets the approve pair alone.
    if (has("approve"))
        return {.rule = 1,
                .buttons = {{Flow::approve, QStringLiteral("Approve this step"), Btn::primary, Icon::check},
                            {Flow::sendBack, QStringLiteral("Send back for changes"), Btn::grey, Icon::undo}},
                .note = std::nullopt};
    if (has("hand_in"))
        return {.rule = 2,
                .buttons = {{Flow::handIn, QStringLiteral("Hand in for checking"), Btn::primary, Icon::approval}},
                .note = std::nullopt};
    // Blockers are tested before the client and close kinds, so a blocked closing step shows the
    // disabled button (the trailing false) with its blockers joined as the note, not "Close the
    // project".
    if (has("finish") && !s.blockers.isEmpty())
        return {
            .rule = 3,
            .buttons = {{Flow::finishBlocked, QStringLiteral("Mark step as done"), Btn::primary, Icon::check, false}},
            .note = s.blockers.join(u' ')};
    if (has("finish") && s.kind == u"client")
        return {.rule = 4,
                .buttons = {{Flow::clientApproved, QStringLiteral("The client approved"), Btn::primary, Icon::check}},
                .note = std::nullopt};
    if (has("finish") && s.kind == u"close")
        return {.rule = 5,
                .buttons = {{Flow::closeProject, QStringLiteral("Close the project"), Btn::primary, Icon::lock}},
                .note = std::nullopt};
    if (has("finish"))
        return {.rule = 6,
                .buttons = {{Flow::finish, QStringLiteral("Mark step as done"), Btn::primary, Icon::check}},
                .note = std::nullopt};
    if (has("reopen"))
        return {.rule = 7,
                .buttons = {{Flow::reopen, QStringLiteral("Open this step again"), Btn::grey, Icon::replay}},
                .note = std::nullopt};
    return {};
}

QList<MenuEntry> menuFor(const PlanStep& s)
{
    // The row order is the menu order. Each value is both the word looked up in allowedActions and
    // the key that StepScreen::_menu branches on, so a new row needs a branch there too.
    static const QList<MenuEntry> table{
        {QStringLiteral("reopen"), QStringLiteral("Open this step again"), Icon::replay, QStringLiteral("grey")},
        {QStringLiteral("rename"), QStringLiteral("Rename the step"), Icon::edit, QStringLiteral("grey")},
        {QStringLiteral("leave_out"), QStringLiteral("Leave it out of this project"), Icon::remove_circle_outline,
         QStringLiteral("grey")},
        {QStringLiteral("bring_back"), QStringLiteral("Turn it on again"), Icon::add_circle_outline,
         QStringLiteral("grey")},
        {QStringLiteral("remove"), QStringLiteral("Remove the step"), Icon::delete_, QStringLiteral("red")},
    };
    QList<MenuEntry> out;
    for (const MenuEntry& e : table)
        if (allows(s, e.value))
            out.append(e);
    return out;
}

bool aboutLists(const PlanStep& step)
{
    return step.rule == u"material_list" || step.rule == u"component_list" || step.rule == u"all_requested";
}

ListFigures listFigures(const QString& rule, const QList<api::models::MaterialLine>& lines)
{
    ListFigures f;
    QString kind;
    if (rule == u"component_list") {
        f.title = QStringLiteral("Component list");
        kind = QStringLiteral("component");
    } else if (rule == u"material_list") {
        f.title = QStringLiteral("Material list");
        kind = QStringLiteral("material");
    } else {
        // kind stays empty here, which switches off the filter below, so material and component
        // lines are counted together.
        f.title = QStringLiteral("Material and component lists");
    }
    core::money::Amount sum;
    for (const api::models::MaterialLine& l : lines) {
        if (!kind.isEmpty() && l.kind != kind)
            continue;
        ++f.lines;
        sum += core::money::Amount::of(l.estimatedCost);
        // Any state other than these two counts as asked for, including a word this code does not
        // know.
        if (l.state != u"not_requested" && l.state != u"in_stock")
            ++f.asked;
    }
    const QString text = sum.text();
    // The sign is read from the text, so a zero or negative total leaves f.sum empty while the
    // line counts still stand.
    if (!sum.isZero() && !text.startsWith(u'-'))
        f.sum = text;
    return f;
}

} // namespace screens::plan

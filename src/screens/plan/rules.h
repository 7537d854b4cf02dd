#pragma once
// The rules of the plan screens as plain functions of the fetched steps, so that each table of
// rules is one function with one test: the lamps and counts of the tree, the step the side
// panel shows, the editor's track lists and its "after" rule, and what the step screen's footer
// and "Change this step" menu offer.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "api/models/projects.h"
#include "kit/foundation/icons.h"
#include "kit/buttons.h"
#include "kit/status.h"

namespace screens::plan {

// ---- Words of a step

// "hardware", "software", or "common" for any other word: a step of an unknown track is shown
// with the common ones instead of vanishing.
QString trackOf(const api::models::PlanStep& step);
// "Hardware", "Software", "Together".
QString trackLabel(const QString& track);
kit::foundation::Icon trackIcon(const QString& track);
// The three tracks in the order they are shown.
const QStringList& tracks();

bool isLive(const api::models::PlanStep& step);
bool isCheck(const api::models::PlanStep& step);
bool isLeftOut(const api::models::PlanStep& step);
bool beingWorked(const api::models::PlanStep& step);
bool allows(const api::models::PlanStep& step, const QString& word);

// The first name of the project's checker, or "The CEO".
QString checkerName(const api::models::Project& project);
kit::Lamp stepLamp(const api::models::PlanStep& step);
// The step screen's chip: "Waiting for your check" when the user may approve it.
kit::Lamp shownLamp(const api::models::PlanStep& step);

// ---- Plan tab

struct Counts {
    qint64 total = 0;
    qint64 done = 0;
    qint64 working = 0;
    qint64 waiting = 0;
    bool operator==(const Counts&) const = default;
};
// Over the live steps only; a check step is never counted as working.
Counts countLive(const QList<api::models::PlanStep>& steps);
// "<done> of <live> done", then " · <n> working".
QString groupCountText(const Counts& c);
// The steps of one track, every kind and state, in the server's order.
QList<api::models::PlanStep> stepsOfTrack(const QList<api::models::PlanStep>& steps, const QString& track);
// The step of the full-width side panel: the open one, else the first live work step being
// worked on, else the first live step.
std::optional<api::models::PlanStep> panelStep(const QList<api::models::PlanStep>& steps,
                                               const std::optional<QString>& openId);
// The second line of a tree row; empty when there is none.
QString rowLine(const api::models::PlanStep& step, const api::models::Project& project);
bool showsProgress(const api::models::PlanStep& step);

// What a tap on a tree row does.
enum class Tap { nothing, openScreen, toggle };
Tap tapOf(const api::models::PlanStep& step);

// ---- Plan editor

// Ascending by position; equal positions keep the server's order.
QList<api::models::PlanStep> byPosition(const QList<api::models::PlanStep>& steps);
// The steps of a track that are not closing steps, in plan order.
QList<api::models::PlanStep> trackList(const QList<api::models::PlanStep>& steps, const QString& track);
// Every closing step, in plan order (listed at the end of the common group).
QList<api::models::PlanStep> closingSteps(const QList<api::models::PlanStep>& steps);
// Where a new step of a track goes: after the last non-closing step of that track; none when
// the track has none (the request then carries no "after").
std::optional<QString> addAfter(const QList<api::models::PlanStep>& steps, const QString& track);

struct Move {
    bool send = false;            // false: nothing to move
    std::optional<QString> after; // none with send: null, first in the plan
    bool operator==(const Move&) const = default;
};
Move moveOf(const QList<api::models::PlanStep>& steps, const api::models::PlanStep& step, bool up);
// The second line of an editor row.
QString editorLine(const api::models::PlanStep& step);

// ---- Step screen

// "Step <i> of <n>" over the live steps in the server's order; none for a left-out step or a
// step not in the list.
std::optional<QString> stepOfText(const QList<api::models::PlanStep>& steps, const QString& id);

enum class Flow { approve, sendBack, handIn, finishBlocked, clientApproved, closeProject, finish, reopen };

struct FootButton {
    Flow flow = Flow::finish;
    QString label;
    kit::Btn kind = kit::Btn::primary;
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    bool enabled = true;
    bool operator==(const FootButton&) const = default;
};
struct Footer {
    int rule = 8; // the row of the table that gave it
    QList<FootButton> buttons;
    std::optional<QString> note;
    bool operator==(const Footer&) const = default;
};
// The first rule that matches wins; rule 8 has no buttons.
Footer footerFor(const api::models::PlanStep& step);

struct MenuEntry {
    QString value;
    QString label;
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    QString tone;
    bool operator==(const MenuEntry&) const = default;
};
// Empty: no "Change this step" button.
QList<MenuEntry> menuFor(const api::models::PlanStep& step);

// The list figures of a step about the material or component lists.
struct ListFigures {
    QString title;
    qint64 lines = 0;
    QString sum; // a decimal text; empty when not above 0
    qint64 asked = 0;
    bool operator==(const ListFigures&) const = default;
};
bool aboutLists(const api::models::PlanStep& step);
ListFigures listFigures(const QString& rule, const QList<api::models::MaterialLine>& lines);

} // namespace screens::plan

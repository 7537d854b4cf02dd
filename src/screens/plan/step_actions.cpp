// The step screen's footer and its "Change this step" menu.
#include "screens/plan/step_screen.h"

#include <QPointer>

#include "data/doing.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "screens/plan/actions.h"
#include "screens/plan/parts.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/sheets.h"
#include "api/models/projects.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "pieces/ask_form.h"

namespace screens::plan {

using namespace data;

using namespace kit;
using scaffold::FootBar;

using api::models::PlanStep;

namespace {

// Made outside the coroutines that await them: g++ 12 mishandles such lambdas made inside one.
kit::Action actAction(Doing::Taken doing, PlanStep step, QString action)
{
    // The captures are copies, so the action does not depend on the screen. They live in the
    // lambda object and not in the coroutine frame, so the Action must stay alive until its task
    // has finished.
    return [doing, step, action]() -> QCoro::Task<> { co_await plan::stepAct(doing, step, action); };
}

pieces::Submit actSubmit(Doing::Taken doing, PlanStep step, QString action)
{
    // Differs from actAction in passing the form's answers on to stepAct.
    return [doing, step, action](QJsonObject answers) -> QCoro::Task<> {
        co_await plan::stepAct(doing, step, action, answers);
    };
}

} // namespace

// Turns the Footer value from footerFor into widgets. Approve and finish carry their request in
// the button itself; the other flows ask something first and go through run().
QWidget* StepScreen::footerBar(const PlanStep& s, const plan::Footer& f)
{
    QList<QWidget*> buttons;
    // The bar can be built without a state link; doing is then an empty value, and run() ignores
    // its taps.
    const Doing::Taken doing = _ref ? Doing::take(*_ref) : Doing::Taken{};
    for (const plan::FootButton& b : f.buttons) {
        QWidget* button = nullptr;
        if (b.flow == plan::Flow::approve || b.flow == plan::Flow::finish) {
            const QString word = b.flow == plan::Flow::approve ? QStringLiteral("approve") : QStringLiteral("finish");
            button = new ActionButton(
                {.label = b.label,
                 .onPressed = actAction(doing, s, word),
                 .done = b.flow == plan::Flow::approve ? QStringLiteral("Approved") : QStringLiteral("Step done"),
                 .kind = b.kind,
                 .icon = b.icon});
        } else {
            // The flow is copied out because b refers into f, which may be gone when the button is
            // tapped.
            const plan::Flow flow = b.flow;
            std::function<void()> tap;
            // A disabled button, as for finishBlocked, is given an empty handler, so it never
            // reaches run().
            if (b.enabled)
                tap = [this, flow] { run(flow); };
            button = new VeButton({.label = b.label, .onPressed = tap, .kind = b.kind, .icon = b.icon});
        }
        // All buttons of the bar share this name, so a lookup by name finds two when the approve
        // pair is shown.
        button->setObjectName(QStringLiteral("step.foot"));
        buttons.append(button);
    }
    // "Approve this step" and "Send back for changes" read as a pair, left to right.
    return new FootBar({.buttons = buttons, .note = f.note, .sideBySide = true});
}

void StepScreen::run(plan::Flow flow)
{
    if (!_step || !_ref)
        return;
    // A copy, because _step may be replaced by a refresh while the dialog of a flow is still open.
    const PlanStep s = *_step;
    const Doing::Taken doing = Doing::take(*_ref);
    switch (flow) {
    case plan::Flow::sendBack:
        kit::attempt(this, [this, doing, s] { return plan::sendStepBack(this, doing, s); });
        break;
    case plan::Flow::handIn: kit::attempt(this, [this, s] { return _handIn(s); }); break;
    case plan::Flow::clientApproved: kit::attempt(this, [this, s] { return _clientApproved(s); }); break;
    case plan::Flow::closeProject: kit::attempt(this, [this, s] { return _closeProject(s); }); break;
    case plan::Flow::reopen: kit::attempt(this, [this, doing, s] { return plan::reopenStep(this, doing, s); }); break;
    // Nothing to do for these: footerBar gives approve and finish their own ActionButton, and
    // finishBlocked has no handler. Naming them keeps the switch complete over Flow.
    case plan::Flow::approve:
    case plan::Flow::finish:
    case plan::Flow::finishBlocked: break;
    }
}

QCoro::Task<> StepScreen::_handIn(PlanStep step)
{
    if (!_ref)
        co_return;
    QList<pieces::Ask> fields{{.key = QStringLiteral("note"),
                               .label = QStringLiteral("Note for the checker"),
                               .kind = pieces::AskKind::text,
                               .initial = QString(),
                               .hint = QStringLiteral("What is attached, what to look at"),
                               .lines = 3}};
    // The action is spelled "hand-in" here while the word in allowedActions is "hand_in"; the two
    // are not interchangeable. The submit holds its own copies of the step and the taken state, so
    // it does not reach back into the screen.
    const pieces::Submit submit = actSubmit(Doing::take(*_ref), std::move(step), QStringLiteral("hand-in"));
    co_await pieces::askForm(this, QStringLiteral("Hand in"), std::move(fields), submit,
                             QStringLiteral("Hand in for checking"));
}

QCoro::Task<> StepScreen::_clientApproved(PlanStep step)
{
    if (!_ref)
        co_return;
    QList<pieces::Ask> fields{{.key = QStringLiteral("client_approved_on"),
                               .label = QStringLiteral("Day the client approved"),
                               .kind = pieces::AskKind::day,
                               .initial = platform::time::today()},
                              {.key = QStringLiteral("note"),
                               .label = QStringLiteral("Note"),
                               .kind = pieces::AskKind::text,
                               .initial = QString(),
                               .hint = QStringLiteral("Who signed")}};
    // The same "finish" action as the plain footer button, but with the approval day and the note
    // as answers.
    const pieces::Submit submit = actSubmit(Doing::take(*_ref), std::move(step), QStringLiteral("finish"));
    co_await pieces::askForm(this, QStringLiteral("Mark step as done"), std::move(fields), submit,
                             QStringLiteral("Client validation"));
}

QCoro::Task<> StepScreen::_closeProject(PlanStep step)
{
    const QPointer<StepScreen> self(this);
    if (!_ref)
        co_return;
    // Taken before the first wait, because _ref belongs to the screen and may be gone after it.
    const Doing::Taken doing = Doing::take(*_ref);
    const sheets::ConfirmOptions options{};
    const bool sure = co_await sheets::confirm(this, QStringLiteral("Close the project"),
                                               QStringLiteral("Close the project?"), options);
    // Stops when the user declines, and also when the screen was destroyed while the question was
    // open, since this is used again below.
    if (!sure || !self)
        co_return;
    // Closing the project is the "finish" action on its closing step. The Action is a local of
    // this coroutine, so it lives until attempt() has finished with it.
    const kit::Action close = actAction(doing, std::move(step), QStringLiteral("finish"));
    co_await kit::attempt(this, close, QStringLiteral("The project is closed"));
}

QCoro::Task<> StepScreen::_remove(PlanStep step)
{
    const QPointer<StepScreen> self(this);
    if (!_ref)
        co_return;
    const Doing::Taken doing = Doing::take(*_ref);
    const sheets::ConfirmOptions options{.danger = true};
    const bool sure =
        co_await sheets::confirm(this, QStringLiteral("Remove"), QStringLiteral("Remove this step?"), options);
    if (!sure || !self)
        co_return;
    const bool removed = co_await plan::removeStep(this, doing, std::move(step), QString());
    // The screen is left only after a removal that succeeded, since its step is then gone;
    // otherwise it stays on the step. self is tested again because removeStep also waits.
    if (removed && self)
        wide::leave(this);
}

QCoro::Task<> StepScreen::_menu(PlanStep step)
{
    const QPointer<StepScreen> self(this);
    if (!_ref)
        co_return;
    const Doing::Taken doing = Doing::take(*_ref);
    // The entries are worked out from the step as it was when the menu opened, and the same copy
    // goes on to the chosen action.
    const QList<plan::MenuEntry> entries = plan::menuFor(step);
    QList<sheets::Choice<QString>> choices;
    for (const plan::MenuEntry& e : entries)
        choices.append({.value = e.value, .label = e.label, .leading = new IconTile({.icon = e.icon, .tone = e.tone})});
    const sheets::PickOneOptions<QString> none{};
    const std::optional<QString> chosen = co_await sheets::pickOne<QString>(this, std::move(choices), step.name, none);
    if (!chosen || !self)
        co_return;
    // The branches match the values of menuFor, and a value without a branch would do nothing. At
    // most one branch runs, so moving step in each of them is sound, and its name was already used
    // for the sheet title above.
    if (*chosen == u"reopen")
        co_await plan::reopenStep(this, doing, std::move(step));
    else if (*chosen == u"rename")
        co_await plan::renameStep(this, doing, std::move(step));
    else if (*chosen == u"leave_out")
        co_await plan::leaveOut(this, doing, std::move(step));
    else if (*chosen == u"bring_back")
        co_await plan::bringBack(this, doing, std::move(step));
    else if (*chosen == u"remove")
        co_await _remove(std::move(step));
}

} // namespace screens::plan

// The task's footer: which buttons its allowed actions give (the first rule that matches wins),
// and the questions behind them, checking and completing with the choice about people who have
// not taken part included.
#include "screens/task/screen.h"

#include <QPointer>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "screens/task/parts.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "pieces/task_rows.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "kit/status.h"
#include "kit/foundation/text.h"
#include "pieces/task_actions.h"

namespace screens::task {

using core::myIdProvider;
using namespace kit;
namespace Doing = data::Doing;
using namespace kit::foundation;
namespace task_widgets = pieces::task_widgets;
using scaffold::FootBar;

using api::models::TaskDetail;

using task::txt;

// ---- the footer's widgets

void TaskScreen::setFooter(const TaskDetail* t)
{
    // Compares the footer the task calls for with the one on show, and replaces the bar when they
    // differ. The cast relies on _footHolder having been made as a Holder.
    auto* slot = static_cast<Holder*>(_footHolder);
    if (!t) {
        // Forgetting the last footer makes the next task draw its own, even if its buttons happen
        // to be equal.
        _footShown.reset();
        slot->set(nullptr);
        return;
    }
    // Made again only when what it shows changes: "Start work" keeps its busy look meanwhile.
    const task::Footer f = task::footerFor(*t, _me);
    // The content is tested too, because an equal footer is no reason to stop while the slot
    // stands empty.
    if (_footShown && *_footShown == f && slot->content())
        return;
    _footShown = f;
    // A note alone does not make a bar; it takes a button or a waiting text.
    const bool empty = f.buttons.isEmpty() && !f.waiting;
    slot->set(empty ? nullptr : footerBar(*t, f));
}

QWidget* TaskScreen::footerBar(const TaskDetail& t, const task::Footer& f)
{
    // The waiting text wins: when it is set, the buttons in the same footer are not looked at. The
    // stretch at each end keeps the lamp and text in the middle.
    if (f.waiting) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("footer.waiting"));
        QHBoxLayout* h = scaffold::bareRow(line, 10);
        h->addStretch(1);
        h->addWidget(new StatusLamp({.word = QStringLiteral("waiting"), .size = 24}), 0, Qt::AlignVCenter);
        VText* text = kit::text(this, *f.waiting, {.weight = 600, .color = VeContext::c(this).warn}, 2);
        text->setObjectName(QStringLiteral("footer.waitingText"));
        h->addWidget(text, 0, Qt::AlignVCenter);
        h->addStretch(1);
        return new FootBar({.buttons = {line}});
    }
    QList<QWidget*> buttons;
    for (const task::FootButton& b : f.buttons) {
        VeButton* button = nullptr;
        if (b.flow == task::Flow::start) {
            // A copy for the handler, which runs long after the reference passed to this method
            // has ended. Starting goes straight to the server from here and does not pass through
            // run().
            const TaskDetail task = t;
            button = new ActionButton({.label = b.label,
                                       .onPressed = [this, task]() -> QCoro::Task<> {
                                           return task_widgets::taskAct(task_widgets::doingOf(*_ref), task,
                                                                        QStringLiteral("start"));
                                       },
                                       .done = QStringLiteral("Started"),
                                       .kind = b.kind,
                                       .icon = b.icon,
                                       .height = b.height});
        } else {
            // A button that is not enabled is still shown, with an empty press function.
            std::function<void()> press;
            if (b.enabled)
                press = [this, flow = b.flow] { run(flow); };
            button = new VeButton(
                {.label = b.label, .onPressed = press, .kind = b.kind, .icon = b.icon, .height = b.height});
        }
        // The name ends in the number of the flow, so changing the order of the Flow values
        // changes these names.
        button->setObjectName(QStringLiteral("footer.") + QString::number(int(b.flow)));
        buttons.append(button);
    }
    // Puts the last two buttons side by side and leaves earlier ones as they are: A, B, C become A
    // and the pair B, C. The second is taken first because takeLast() works from the end.
    if (f.pair && buttons.size() >= 2) {
        QWidget* second = buttons.takeLast();
        QWidget* first = buttons.takeLast();
        buttons.append(new Two({.first = first, .second = second}));
    }
    return new FootBar({.buttons = buttons, .note = f.note});
}

// Leads a press to its flow. The task is read at the moment of the press, so the flow gets the one
// the screen holds now, not the one the footer was built from.
void TaskScreen::run(task::Flow flow)
{
    if (!_task)
        return;
    const TaskDetail t = *_task;
    switch (flow) {
    case task::Flow::approve: _approve(t); break;
    case task::Flow::sendBack: _sendBack(t); break;
    case task::Flow::resume: _resume(t); break;
    case task::Flow::leave: _leave(t); break;
    case task::Flow::finish: _confirmAct(t, task::finishConfirm(t, _me)); break;
    case task::Flow::markComplete: _confirmAct(t, task::markCompleteConfirm(t)); break;
    // These four share one path: ask for a reason, then act. What differs between them comes from
    // reasonFor().
    case task::Flow::decline:
    case task::Flow::hold:
    case task::Flow::reopen:
    case task::Flow::cancel: _reason(t, task::reasonFor(flow, t)); break;
    case task::Flow::start: break; // an ActionButton of its own
    }
}

// ---- the flows

QCoro::Task<bool> TaskScreen::act(TaskDetail t, QString action, std::optional<QJsonObject> body, QString done)
{
    // The common last step of the flows that send an action: true means the server call went
    // through. Without the state container nothing is sent and the answer is false.
    if (!_ref)
        co_return false;
    // Taken before the wait and copied into the action together with the task and body, so the
    // request itself reads no member of the screen.
    Doing::Taken doing = task_widgets::doingOf(*_ref);
    kit::Action post = [doing, t, action, body] { return task_widgets::taskAct(doing, t, action, body); };
    co_return co_await kit::attempt(this, post, done);
}

QCoro::Task<> TaskScreen::_confirmAct(TaskDetail t, task::Confirm c)
{
    const QPointer<TaskScreen> self(this);
    const sheets::ConfirmOptions asked{.about = c.about};
    // The screen is tested after the answer, since it can be destroyed while the question is open.
    // Testing it first would prove nothing about that time.
    if (!co_await sheets::confirm(this, c.label, c.title, asked) || !self)
        co_return;
    co_await act(t, c.action, std::nullopt, c.done);
}

QCoro::Task<> TaskScreen::_reason(TaskDetail t, task::Reason r)
{
    const QPointer<TaskScreen> self(this);
    // Options built before the wait: a braced temporary inside an awaited call is not safe here.
    sheets::AskTextOptions options;
    options.quick = r.quick;
    const std::optional<QString> text = co_await sheets::askText(this, r.submit, r.field, r.title, options);
    // No value means the sheet was closed. Text of spaces alone is treated the same way, so a
    // reason that is sent has at least one visible character.
    if (!text || text->trimmed().isEmpty() || !self)
        co_return;
    QJsonObject body;
    body.insert(QStringLiteral("reason"), text->trimmed());
    co_await act(t, r.action, body, r.done);
}

QCoro::Task<> TaskScreen::_leave(TaskDetail t)
{
    const QPointer<TaskScreen> self(this);
    // The id comes from the session when the container is there; _me is the fallback, so that the
    // text of the question can still be chosen.
    const QString me = _ref ? _ref->read(myIdProvider) : _me;
    const sheets::ConfirmOptions leaving{.about = task::leaveAbout(t, me), .danger = true};
    if (!co_await sheets::confirm(this, txt("Yes, take me off"), txt("You can’t do this task?"), leaving) || !self)
        co_return;
    co_await act(t, txt("leave"), std::nullopt, txt("You are off this task"));
}

QCoro::Task<> TaskScreen::_resume(TaskDetail t)
{
    const QPointer<TaskScreen> self(this);
    sheets::AskTextOptions options;
    options.about = QStringLiteral("The people doing it are told to carry on.");
    options.hint = QStringLiteral("For example: the material has come");
    // Here an empty answer is allowed, unlike in _reason(): it means "continue without a note",
    // while no value at all means the sheet was closed.
    options.mustFill = false;
    const QString label = QStringLiteral("Continue work");
    const QString field = QStringLiteral("Note (optional)");
    const std::optional<QString> note = co_await sheets::askText(this, label, field, label, options);
    if (!note || !self)
        co_return;
    // Stays without a value when the note is empty, so the request then has no body rather than a
    // blank note.
    std::optional<QJsonObject> body;
    if (!note->isEmpty()) {
        QJsonObject b;
        b.insert(QStringLiteral("note"), *note);
        body = b;
    }
    co_await act(t, txt("resume"), body, txt("Work continues"));
}

QCoro::Task<> TaskScreen::_sendBack(TaskDetail t)
{
    if (!_ref)
        co_return;
    // sendTaskBack() gets the screen itself, and the whole of it runs inside attempt().
    const kit::Action back = [this, t] { return task_widgets::sendTaskBack(this, task_widgets::doingOf(*_ref), t); };
    co_await kit::attempt(this, back);
}

// Three ways to complete, chosen by approvalFor(): a plain question, a question once the deadline
// for missing people has passed, or a choice between reminding them and approving now.
QCoro::Task<> TaskScreen::_approve(TaskDetail t)
{
    const QPointer<TaskScreen> self(this);
    // Worked out once from the time of the press. Waiting in an open sheet does not move the flow
    // to another kind.
    const task::Approval a = task::approvalFor(t, platform::time::now());
    const QString offDone = QStringLiteral("Complete. ") + a.missing + QStringLiteral(" taken off");
    if (a.kind == task::Approval::Kind::plain) {
        const task::Confirm plain = task::checkConfirm(t);
        co_await _confirmAct(t, plain);
        co_return;
    }
    if (a.kind == task::Approval::Kind::deadlinePassed) {
        const sheets::ConfirmOptions overdue{.about = txt("The 2 hours are over. ") + a.missing
                                                 + txt(" will be taken off this task.")};
        if (!co_await sheets::confirm(this, txt("Yes, complete it"), txt("Check and complete?"), overdue) || !self)
            co_return;
        co_await act(t, txt("approve"), std::nullopt, offDone);
        co_return;
    }
    QList<sheets::Choice<QString>> choices;
    // The value of each option is what the sheet gives back, and it is compared with "remind" and
    // "now" below. Another value would end the flow without sending anything.
    for (const task::Approval::Option& o : a.options)
        choices.append({o.value, o.label, o.sub, new IconTile({.icon = o.icon, .size = 36})});
    const sheets::PickOneOptions<QString> none;
    const QString title = QStringLiteral("Not everyone has taken part");
    const std::optional<QString> chosen = co_await sheets::pickOne<QString>(this, choices, title, none);
    if (!chosen || !self)
        co_return;
    if (*chosen == u"remind") {
        // The path's word has a hyphen where the allowed action has an underscore.
        co_await act(t, txt("remind-missing"), std::nullopt, a.missing + txt(" reminded. You are told in 2 hours"));
    } else if (*chosen == u"now") {
        // Approving now asks a second time, because people who have not taken part are taken off
        // by it.
        const sheets::ConfirmOptions approvingNow{.about = task::approveNowAbout(a)};
        if (!co_await sheets::confirm(this, txt("Approve now"), txt("Approve now?"), approvingNow) || !self)
            co_return;
        QJsonObject now;
        // Sets this apart from the approval after the deadline, which sends the same action with
        // no body.
        now.insert(QStringLiteral("now"), true);
        co_await act(t, txt("approve"), now, offDone);
    }
}

} // namespace screens::task

// The task's footer: which buttons its allowed actions give (the first rule that matches wins),
// and the questions behind them, checking and completing with the choice about people who have
// not taken part included.
#include "screens/task.h"

#include <QPointer>

#include "core/format.h"
#include "core/session.h"
#include "core/theme.h"
#include "data/data.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "screens/task/parts.h"
#include "ui/kit.h"
#include "ui/screen.h"
#include "ui/sheets.h"
#include "ui/status.h"
#include "ui/task_actions.h"

using models::TaskDetail;

// Texts inside an awaited expression (the literal macro does not compile there).
static QString txt(const char* s) { return QString::fromUtf8(s); }

namespace task {

namespace {
bool allows(const TaskDetail& t, const char* action) { return t.allowedActions.contains(QLatin1String(action)); }
QString first(const models::UserBrief& u) { return format::firstName(u.fullName); }
// needs_approval, a checker, and the checker is someone else.
std::optional<QString> checkerCase(const TaskDetail& t, const QString& me)
{
    const auto c = checker(t);
    if (t.needsApproval && c && c->id != me)
        return first(*c);
    return std::nullopt;
}
} // namespace

Footer footerFor(const TaskDetail& t, const QString& me)
{
    Footer f;
    const bool submitted = t.status == u"submitted";
    if (submitted && allows(t, "approve")) {
        f.rule = 1;
        f.buttons = {{Flow::approve, QStringLiteral("Check and complete"), Btn::primary, Icon::check},
                     {Flow::sendBack, QStringLiteral("Send back for changes"), Btn::grey, Icon::undo}};
        return f;
    }
    if (submitted && isMine(t, me) && !allows(t, "submit")) {
        f.rule = 2;
        const auto c = checker(t);
        f.waiting = c ? QStringLiteral("Finished. ") + first(*c) + QStringLiteral(" checks it") : QStringLiteral("Finished");
        return f;
    }
    if (allows(t, "resume")) {
        f.rule = 3;
        f.buttons = {{Flow::resume, QStringLiteral("Continue work"), Btn::primary, Icon::play_arrow}};
        return f;
    }
    if (allows(t, "start") && (t.status == u"todo" || shared(t))) {
        f.rule = 4;
        f.buttons = {{Flow::start, QStringLiteral("Start work"), Btn::primary, Icon::play_arrow}};
        if (allows(t, "decline"))
            f.buttons.append({Flow::decline, QStringLiteral("I can’t do this"), Btn::text, Icon::none, 44});
        if (allows(t, "leave"))
            f.buttons.append({Flow::leave, QStringLiteral("I can’t do this"), Btn::text, Icon::logout, 44});
        return f;
    }
    if (allows(t, "submit")) {
        f.rule = 5;
        f.note = finishingNote(t, me);
        f.buttons = {{Flow::finish, shared(t) ? QStringLiteral("Send to check") : QStringLiteral("Mark as finished"),
                      Btn::primary, Icon::check, std::nullopt, !f.note.has_value()}};
        if (allows(t, "leave") && allows(t, "hold")) {
            f.buttons.append({Flow::hold, QStringLiteral("Put on hold"), Btn::outline, Icon::pause, 44});
            f.buttons.append({Flow::leave, QStringLiteral("I can’t do this"), Btn::outline, Icon::logout, 44});
            f.pair = true;
        } else if (allows(t, "leave")) {
            f.buttons.append({Flow::leave, QStringLiteral("I can’t do this"), Btn::text, Icon::logout, 44});
        } else if (allows(t, "hold")) {
            f.buttons.append({Flow::hold, QStringLiteral("Put on hold"), Btn::text, Icon::pause, 44});
        }
        return f;
    }
    if (allows(t, "approve")) {
        f.rule = 6;
        f.buttons = {{Flow::markComplete, QStringLiteral("Mark as complete"), Btn::grey, Icon::check}};
        return f;
    }
    if (allows(t, "reopen")) {
        f.rule = 7;
        f.buttons = {{Flow::reopen, QStringLiteral("Open it again"), Btn::grey, Icon::none}};
        return f;
    }
    return f;
}

Confirm finishConfirm(const TaskDetail& t, const QString& me)
{
    const auto c = checkerCase(t, me);
    const QString sentTo = c ? QStringLiteral("Sent to ") + *c + QStringLiteral(" to check") : QString();
    if (!shared(t))
        return {QStringLiteral("submit"), QStringLiteral("Mark as finished?"),
                c ? *c + QStringLiteral(" is asked to check it.") : QStringLiteral("The task is done after this."),
                QStringLiteral("Yes, it is finished"), c ? sentTo : QStringLiteral("Done")};
    return {QStringLiteral("submit"), QStringLiteral("Send it to check?"),
            QStringLiteral("This work is shared: each person sends it to check for themselves. ") +
                (c ? *c + QStringLiteral(" checks it.") : QStringLiteral("It is done when everyone has sent it.")),
            QStringLiteral("Yes, send it"), c ? sentTo : QStringLiteral("Your part is sent")};
}

Confirm markCompleteConfirm(const TaskDetail& t)
{
    return {QStringLiteral("approve"), QStringLiteral("Mark as complete?"),
            QStringLiteral("It was not handed in yet. ") + first(t.assignee) + QStringLiteral(" is told it is done."),
            QStringLiteral("Yes, mark it complete"), QStringLiteral("Complete")};
}

Confirm checkConfirm(const TaskDetail& t)
{
    return {QStringLiteral("approve"), QStringLiteral("Check and complete?"),
            QStringLiteral("You have looked at the work. ") + first(t.assignee) + QStringLiteral(" is told it is complete."),
            QStringLiteral("Yes, complete it"), QStringLiteral("Complete. ") + first(t.assignee) + QStringLiteral(" has been told")};
}

Reason reasonFor(Flow flow, const TaskDetail& t)
{
    switch (flow) {
    case Flow::hold:
        return {QStringLiteral("hold"), QStringLiteral("Put on hold"), QStringLiteral("Why is it on hold?"),
                QStringLiteral("Put on hold"),
                {QStringLiteral("Waiting for material"), QStringLiteral("Waiting for the client"),
                 QStringLiteral("Waiting for another task"), QStringLiteral("Machine not free")},
                QStringLiteral("On hold")};
    case Flow::decline:
        return {QStringLiteral("decline"), QStringLiteral("I can’t do this"), QStringLiteral("Why not?"),
                QStringLiteral("Tell ") + first(t.createdBy), {}, QStringLiteral("They have been told")};
    case Flow::cancel:
        return {QStringLiteral("cancel"), QStringLiteral("Cancel this task"), QStringLiteral("Why?"),
                QStringLiteral("Cancel the task"), {}, QStringLiteral("Cancelled")};
    default:
        return {QStringLiteral("reopen"), QStringLiteral("Open it again"), QStringLiteral("What is still to do?"),
                QStringLiteral("Open again"), {}, QString()};
    }
}

QString leaveAbout(const TaskDetail& t, const QString& me)
{
    QStringList others;
    for (const auto& p : t.people)
        if (p.user.id != me)
            others.append(first(p.user));
    return QStringLiteral("You come off this task. ") + others.join(QStringLiteral(", ")) + ' ' +
           (t.people.size() == 2 ? QStringLiteral("keeps") : QStringLiteral("keep")) +
           QStringLiteral(" it, and they and the checker are told.");
}

Approval approvalFor(const TaskDetail& t, const QDateTime& now)
{
    Approval a;
    QStringList keepers, missing;
    for (const auto& p : t.people)
        (p.state == u"sent" ? keepers : missing).append(first(p.user));
    a.keepers = keepers.join(QStringLiteral(", "));
    a.missing = missing.join(QStringLiteral(", "));
    a.keeperCount = int(keepers.size());
    a.missingCount = int(missing.size());
    if (!shared(t) || keepers.isEmpty() || missing.isEmpty()) {
        a.kind = Approval::Kind::plain;
        return a;
    }
    if (t.joinDeadline && now > *t.joinDeadline) {
        a.kind = Approval::Kind::deadlinePassed;
        return a;
    }
    a.kind = Approval::Kind::pick;
    const bool oneMissing = a.missingCount == 1;
    if (!t.joinDeadline && allows(t, "remind_missing"))
        a.options.append({QStringLiteral("remind"), QStringLiteral("Remind them and wait 2 hours"),
                          a.missing + ' ' + (oneMissing ? QStringLiteral("gets") : QStringLiteral("get")) +
                              QStringLiteral(" a reminder now. After 2 hours you are told it is ready, and they are taken "
                                             "off when you approve."),
                          Icon::notifications_active});
    if (t.joinDeadline)
        a.options.append({QStringLiteral("wait"), QStringLiteral("Keep waiting until ") + format::clock(*t.joinDeadline),
                          a.missing + ' ' + (oneMissing ? QStringLiteral("was") : QStringLiteral("were")) +
                              QStringLiteral(" reminded."),
                          Icon::schedule});
    a.options.append({QStringLiteral("now"), QStringLiteral("Approve now"),
                      QStringLiteral("No reminder. ") + a.missing + ' ' + (oneMissing ? QStringLiteral("is") : QStringLiteral("are")) +
                          QStringLiteral(" taken off at once; ") + a.keepers + ' ' +
                          (a.keeperCount == 1 ? QStringLiteral("keeps") : QStringLiteral("keep")) + QStringLiteral(" it."),
                      Icon::check});
    return a;
}

QString approveNowAbout(const Approval& a)
{
    return a.missing + ' ' + (a.missingCount == 1 ? QStringLiteral("has") : QStringLiteral("have")) +
           QStringLiteral(" not taken part and will be taken off this task. ") + a.keepers + ' ' +
           (a.keeperCount == 1 ? QStringLiteral("keeps") : QStringLiteral("keep")) + QStringLiteral(" it.");
}

} // namespace task

// ---- the footer's widgets

void TaskScreen::setFooter(const TaskDetail* t)
{
    auto* slot = static_cast<Holder*>(_footHolder);
    if (!t) {
        _footShown.reset();
        slot->set(nullptr);
        return;
    }
    // Made again only when what it shows changes: "Start work" keeps its busy look meanwhile.
    const task::Footer f = task::footerFor(*t, _me);
    if (_footShown && *_footShown == f && slot->content())
        return;
    _footShown = f;
    const bool empty = f.buttons.isEmpty() && !f.waiting;
    slot->set(empty ? nullptr : footerBar(*t, f));
}

QWidget* TaskScreen::footerBar(const TaskDetail& t, const task::Footer& f)
{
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
            const TaskDetail task = t;
            button = new ActionButton({.label = b.label,
                                       .onPressed = [this, task]() -> QCoro::Task<> {
                                           return task_widgets::taskAct(task_widgets::TaskDoing::of(*_ref), task,
                                                                        QStringLiteral("start"));
                                       },
                                       .done = QStringLiteral("Started"),
                                       .kind = b.kind,
                                       .icon = b.icon,
                                       .height = b.height});
        } else {
            std::function<void()> press;
            if (b.enabled)
                press = [this, flow = b.flow] { run(flow); };
            button = new VeButton({.label = b.label, .onPressed = press, .kind = b.kind, .icon = b.icon, .height = b.height});
        }
        button->setObjectName(QStringLiteral("footer.") + QString::number(int(b.flow)));
        buttons.append(button);
    }
    if (f.pair && buttons.size() >= 2) {
        QWidget* second = buttons.takeLast();
        QWidget* first = buttons.takeLast();
        buttons.append(new Two({.first = first, .second = second}));
    }
    return new FootBar({.buttons = buttons, .note = f.note});
}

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
    if (!_ref)
        co_return false;
    task_widgets::TaskDoing doing = task_widgets::TaskDoing::of(*_ref);
    kit::Action post = [doing, t, action, body] { return task_widgets::taskAct(doing, t, action, body); };
    co_return co_await kit::attempt(this, post, done);
}

QCoro::Task<> TaskScreen::_confirmAct(TaskDetail t, task::Confirm c)
{
    QPointer<TaskScreen> self(this);
    const sheets::ConfirmOptions confirmOptions0{.about = c.about};
    if (!co_await sheets::confirm(this, c.label, c.title, confirmOptions0) || !self)
        co_return;
    co_await act(t, c.action, std::nullopt, c.done);
}

QCoro::Task<> TaskScreen::_reason(TaskDetail t, task::Reason r)
{
    QPointer<TaskScreen> self(this);
    // Options built before the wait: a braced temporary inside an awaited call is not safe here.
    sheets::AskTextOptions options;
    options.quick = r.quick;
    const std::optional<QString> text = co_await sheets::askText(this, r.submit, r.field, r.title, options);
    if (!text || text->trimmed().isEmpty() || !self)
        co_return;
    QJsonObject body;
    body.insert(QStringLiteral("reason"), text->trimmed());
    co_await act(t, r.action, body, r.done);
}

QCoro::Task<> TaskScreen::_leave(TaskDetail t)
{
    QPointer<TaskScreen> self(this);
    const QString me = _ref ? _ref->read(myIdProvider) : _me;
    const sheets::ConfirmOptions confirmOptions1{.about = task::leaveAbout(t, me), .danger = true};
    if (!co_await sheets::confirm(this, txt("Yes, take me off"), txt("You can’t do this task?"),
                                  confirmOptions1) ||
        !self)
        co_return;
    co_await act(t, txt("leave"), std::nullopt, txt("You are off this task"));
}

QCoro::Task<> TaskScreen::_resume(TaskDetail t)
{
    QPointer<TaskScreen> self(this);
    sheets::AskTextOptions options;
    options.about = QStringLiteral("The people doing it are told to carry on.");
    options.hint = QStringLiteral("For example: the material has come");
    options.mustFill = false;
    const QString label = QStringLiteral("Continue work");
    const QString field = QStringLiteral("Note (optional)");
    const std::optional<QString> note = co_await sheets::askText(this, label, field, label, options);
    if (!note || !self)
        co_return;
    std::optional<QJsonObject> body;
    if (!note->isEmpty())
    {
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
    try {
        co_await task_widgets::sendTaskBack(this, task_widgets::TaskDoing::of(*_ref), t);
    } catch (const std::exception& e) {
        qWarning("Sending a task back failed: %s", e.what());
    }
}

QCoro::Task<> TaskScreen::_approve(TaskDetail t)
{
    QPointer<TaskScreen> self(this);
    const task::Approval a = task::approvalFor(t, timing::now());
    const QString offDone = QStringLiteral("Complete. ") + a.missing + QStringLiteral(" taken off");
    if (a.kind == task::Approval::Kind::plain) {
        const task::Confirm plain = task::checkConfirm(t);
        co_await _confirmAct(t, plain);
        co_return;
    }
    if (a.kind == task::Approval::Kind::deadlinePassed) {
        const sheets::ConfirmOptions confirmOptions2{.about = txt("The 2 hours are over. ") + a.missing +
                                                txt(" will be taken off this task.")};
        if (!co_await sheets::confirm(this, txt("Yes, complete it"), txt("Check and complete?"),
                                      confirmOptions2) ||
            !self)
            co_return;
        co_await act(t, txt("approve"), std::nullopt, offDone);
        co_return;
    }
    QList<sheets::Choice<QString>> choices;
    for (const task::Approval::Option& o : a.options)
        choices.append({o.value, o.label, o.sub, new IconTile({.icon = o.icon, .size = 36})});
    const sheets::PickOneOptions<QString> none;
    const QString title = QStringLiteral("Not everyone has taken part");
    const std::optional<QString> chosen = co_await sheets::pickOne<QString>(this, choices, title, none);
    if (!chosen || !self)
        co_return;
    if (*chosen == u"remind") {
        // The path's word has a hyphen where the allowed action has an underscore.
        co_await act(t, txt("remind-missing"), std::nullopt,
                     a.missing + txt(" reminded. You are told in 2 hours"));
    } else if (*chosen == u"now") {
        const sheets::ConfirmOptions confirmOptions3{.about = task::approveNowAbout(a)};
        if (!co_await sheets::confirm(this, txt("Approve now"), txt("Approve now?"),
                                      confirmOptions3) ||
            !self)
            co_return;
        QJsonObject now;
        now.insert(QStringLiteral("now"), true);
        co_await act(t, txt("approve"), now, offDone);
    }
}

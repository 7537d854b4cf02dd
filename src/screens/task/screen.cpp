// The task screen itself: what it watches, the terms every part uses, the header, the state
// lines and the facts card.
#include "screens/task/screen.h"

#include <QPointer>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/tasks.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "screens/task/parts.h"
#include "pieces/detail_frame.h"
#include "pieces/avatar.h"
#include "kit/inputs.h"
#include "kit/keep.h"
#include "kit/kit.h"
#include "pieces/task_rows.h"
#include "kit/loaded.h"
#include "pieces/rebuilding.h"
#include "pieces/reminders.h"
#include "pieces/screen.h"
#include "kit/status.h"
#include "pieces/task_actions.h"

namespace screens::task {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

using api::models::TaskDetail;
using api::models::UserBrief;

// ---- the screen

QWidget* taskScreen(QString id) { return new TaskScreen(std::move(id)); }

// The order of the steps matters. The composer is made before the frame because fill places it in
// the body. The frame's parts are stored before the first rebuild because rebuild writes to
// _loaded and _more. The link is made before that call as well, since rebuild returns at once
// while _ref is null.
TaskScreen::TaskScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("TaskScreen"));

    _text = new TextController(QString(), this);
    _composer = new MessageField({.controller = _text,
                                  .hint = QStringLiteral("Write a note"),
                                  .onSend = [this] { _sendComment(); },
                                  .maxLines = 4});
    _composer->setObjectName(QStringLiteral("task.composer"));
    // A half-written note outlives a rebuild that takes this screen away (the window crossing
    // into another layout): the next screen of this task starts with it.
    keep::setKey(_composer, QStringLiteral("task.note:") + _id);

    const auto frame = pieces::detailFrame<TaskDetail>(
        this, QStringLiteral("Task"), QStringLiteral("task"), 20,
        [this](Col* body, const TaskDetail& t) { fill(body, t); },
        [this] {
            // The menu works on the task kept by the last successful rebuild, so there is nothing
            // to open before the first one has arrived.
            if (_task)
                _menu(*_task);
        },
        [this] {
            // Only the task itself is asked for again; the providers of the notes and the
            // reminders are left alone.
            if (_ref)
                _ref->invalidate(taskProvider(_id));
        });
    _more = frame.more;
    _footHolder = frame.footer;
    _loaded = frame.loaded;
    _ref = scaffold::link(this, [this] { rebuild(); });
    kit::onThemeChange(this, [this] { rebuild(); });
    // This first call makes the first watches; until then the screen has asked for no data.
    rebuild();
}

TaskScreen::~TaskScreen() = default;

// Reads everything the screen depends on into the members and then passes the task on. fill and
// the functions it calls use _me, _notes and _reminders, so these have to be current before
// _loaded gets the value.
void TaskScreen::rebuild()
{
    if (!_ref)
        return;
    platform::state::Async<TaskDetail> value;
    // Whatever is thrown while reading becomes an error value, so a failure ends up in the loaded
    // area like any other failed load and does not leave this function.
    try {
        value = _ref->watch(taskProvider(_id));
        _me = _ref->watch(myIdProvider);
        // Notes and reminders are watched only once the task is there.
        if (value.hasValue()) {
            // Notes and reminders count as none until they first arrive or when they failed.
            const auto notes = _ref->watch(taskCommentsProvider(_id));
            _notes = notes.hasValue() ? notes.value() : QList<api::models::Comment>{};
            const auto reminders = _ref->watch(taskRemindersProvider(_id));
            _reminders = reminders.hasValue() ? reminders.value() : QList<api::models::TaskReminder>{};
            // Set last, so that a throw further up leaves the earlier task in place. It is not
            // cleared when the value is missing either: after one good load the menu button and
            // the footer keep working from the last known task during a reload or an error.
            _task = value.value();
        }
    } catch (...) {
        value = platform::state::Async<TaskDetail>().withError(std::current_exception());
    }
    _loaded->setValue(value);
    _more->setVisible(_task.has_value());
    // The pointer leads into _task itself and holds only until that member is next assigned; null
    // stands for no task yet.
    setFooter(_task ? &*_task : nullptr);
}

// Names three things as changed: the task lists, this task and its project. The last key needs the
// loaded task, because the screen itself knows only its own id.
void TaskScreen::_changed(const TaskDetail& t)
{
    if (_ref)
        Doing::changed(
            *_ref, {QStringLiteral("tasks"), QStringLiteral("task:") + _id, QStringLiteral("project:") + t.project.id});
}

// Runs again for each new value of the task. What shows data is rebuilt every time, while the
// slots and the row with the composer are made once for each body.
void TaskScreen::fill(Col* body, const TaskDetail& t)
{
    // The sections are made again; the composer (typed text, focus) stays where it is. A new
    // body (after an error) gets new slots.
    if (!_sections || _sections->parentWidget() != body) {
        _sections = new Holder({.hidesEmpty = true});
        _sections->setObjectName(QStringLiteral("task.sections"));
        body->add(_sections);
        _notesSlot = new Holder({.hidesEmpty = true});
        _notesSlot->setObjectName(QStringLiteral("task.notes"));
        _composerRow = new QWidget;
        QHBoxLayout* row = scaffold::bareRow(_composerRow, 8);
        // Adding the composer to this layout also makes it a child of the row, so from here on it
        // lives and dies with that row.
        row->addWidget(_composer, 1);
        auto* send = new task::FilledIconButton(Icon::send, QStringLiteral("Send"), [this] { _sendComment(); });
        send->setObjectName(QStringLiteral("task.send"));
        row->addWidget(send, 0, Qt::AlignBottom);
        auto* notes = new Col({.gap = 12, .children = {_notesSlot, _composerRow}});
        notes->setObjectName(QStringLiteral("task.notesSection"));
        body->add(notes);
    }

    // The new column is put together completely before it goes into its slot at the end. The order
    // of the add calls is the order on the screen.
    auto* sections = new Col({.gap = 20});
    sections->add(header(t));
    for (const task::StateLine& s : task::stateLines(t, _me, platform::time::now())) {
        auto* box = new InfoBox({.icon = s.icon, .text = s.text, .sub = s.sub, .tone = s.tone});
        box->setObjectName(QStringLiteral("task.stateLine"));
        sections->add(box);
    }
    sections->add(facts(t));
    if (!t.description.isEmpty()) {
        VText* d = kit::text(this, t.description, {.size = 16, .height = 24});
        d->setObjectName(QStringLiteral("task.description"));
        sections->add(d);
    }
    if (!t.checklist.isEmpty())
        sections->add(checklist(t));
    // Without photos the section is of use only to someone who can still work on the task, so it
    // is left out for everyone else. The file section below has no such test.
    if (!task::photos(t).isEmpty() || (task::openForWork(t) && task::workingOnIt(t)))
        sections->add(photoSection(t));
    sections->add(fileSection(t));
    // The notes have a slot apart from the sections, so both can be replaced while the composer
    // row below them is not touched.
    _sections->set(sections);
    _notesSlot->set(noteBubbles());
}

QWidget* TaskScreen::header(const TaskDetail& t)
{
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(8, 6, chips);
    // The same test as rule 1 of the footer: the task is submitted and this user may approve it.
    // The status lamp can then say that it waits for this user.
    const bool forMe = t.status == u"submitted" && t.allowedActions.contains(QStringLiteral("approve"));
    auto* statusChip =
        new StatusChip({.lamp = status::taskLampOf(t.status, {.late = t.isOverdue, .forMe = forMe}), .large = true});
    statusChip->setObjectName(QStringLiteral("task.status"));
    flow->addWidget(statusChip);
    // A task with a step belongs to a project; facts uses the same test for its project and step
    // rows.
    auto* kind = new KindChip(t.step ? KindChip::projectWork : KindChip::generalWork);
    kind->setObjectName(QStringLiteral("task.kind"));
    flow->addWidget(kind);
    // Other priorities get no chip. "high" is worded as "Urgent", and both chips borrow the "late"
    // lamp.
    if (t.priority == u"high" || t.priority == u"critical") {
        auto* p = new StatusChip(
            {.lamp = {QStringLiteral("late"),
                      t.priority == u"critical" ? QStringLiteral("Critical") : QStringLiteral("Urgent")}});
        p->setObjectName(QStringLiteral("task.priority"));
        flow->addWidget(p);
    }
    VText* title = kit::text(this, t.title, {.size = 26, .height = 32, .weight = 600});
    title->setObjectName(QStringLiteral("task.title"));
    return new Col({.gap = 12, .children = {chips, title}});
}

namespace {

// One fact: icon, label in a 96 box, the value filling the line; 9 above and below.
QWidget* factRow(const QWidget* ctx, Icon icon, const QString& label, QWidget* value)
{
    // The row has no parent yet; its layout takes in the value, and whoever adds the row takes
    // over the whole. The object name carries the label, so changing a label also changes the name
    // by which the row is found.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("fact:") + label);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 9, 0, 9);
    h->setSpacing(0);
    h->addWidget(new IconView(icon, 20, VeContext::c(ctx).ink2), 0, Qt::AlignTop);
    h->addSpacing(12);
    VText* l = kit::text(ctx, label, {.size = 15, .color = VeContext::c(ctx).ink2}, 1);
    // The fixed width makes all the values of the card start at the same place, whatever the
    // length of the label.
    l->setFixedWidth(96);
    h->addWidget(l, 0, Qt::AlignTop);
    h->addWidget(value, 1);
    return row;
}

QWidget* valueText(const QWidget* ctx, const QString& text, QColor colour = {})
{
    VText* v = kit::text(ctx, text, {.size = 16, .weight = 600, .color = colour});
    v->setObjectName(QStringLiteral("fact.value"));
    return v;
}

QWidget* personRow(const QWidget* ctx, const UserBrief& u, const QString& me)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("person:") + u.id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 6);
    h->setSpacing(8);
    h->addWidget(Avatar::of(u, 26));
    h->addWidget(kit::text(ctx, task::nameOf(u, me), {.size = 16, .weight = 600}, 1), 1, Qt::AlignVCenter);
    return row;
}

// The state line of one person on a shared task, and its colour word.
std::pair<QString, QString> personState(const api::models::TaskPerson& p)
{
    // The time is added only when the task has one. Any state other than "sent" and "working" ends
    // in "Not started", so an unknown state is shown as that.
    if (p.state == u"sent")
        return {QStringLiteral("Sent to check")
                    + (p.submittedAt ? QStringLiteral(" · ") + format::clock(*p.submittedAt) : QString()),
                QStringLiteral("ok")};
    if (p.state == u"working")
        return {QStringLiteral("Working")
                    + (p.startedAt ? QStringLiteral(" · since ") + format::clock(*p.startedAt) : QString()),
                QStringLiteral("link")};
    return {QStringLiteral("Not started"), QStringLiteral("danger")};
}

} // namespace

// Builds the card row by row and leaves out the rows that have nothing to say, so its height
// differs from task to task.
QWidget* TaskScreen::facts(const TaskDetail& t)
{
    const VeColors& c = VeContext::c(this);
    auto* col = new Col;
    if (t.step) {
        col->add(factRow(this, Icon::folder, QStringLiteral("Project"), valueText(this, t.project.name)));
        col->add(factRow(this, Icon::format_list_bulleted, QStringLiteral("Step"), valueText(this, t.step->name)));
    }
    // No due text means no row. Once the task is submitted or done, "Finish by" would still sound
    // like a demand, so the label becomes "Due". The colour follows isOverdue alone.
    if (const auto due = task_widgets::dueText(t, platform::time::now())) {
        const bool past = t.status == u"submitted" || t.status == u"done";
        col->add(factRow(this, Icon::calendar_today, past ? QStringLiteral("Due") : QStringLiteral("Finish by"),
                         valueText(this, *due, t.isOverdue ? c.danger : ThemeColour())));
    }
    // While the task is open the row stays even without reminders, because it holds the link to
    // add one. On a closed task it appears only if there are reminders left to show.
    if (task::openForWork(t) || !_reminders.isEmpty())
        col->add(factRow(this, Icon::notifications_none, QStringLiteral("Remind"), reminderLines(t)));

    auto* who = new Col;
    // A task for one person needs just the name. On a shared one each person also gets a line with
    // their own state, since one may have sent a part while another has not started.
    if (!task::shared(t)) {
        who->add(personRow(this, t.assignee, _me));
    } else {
        for (const api::models::TaskPerson& p : t.people) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("person:") + p.user.id);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 8);
            h->setSpacing(10);
            h->addWidget(Avatar::of(p.user, 28), 0, Qt::AlignTop);
            const auto [state, colour] = personState(p);
            // Turns the colour words of personState into theme colours. A word that is not named
            // here ends up in the danger colour, so a new word has to be added in both places.
            const QColor stateColour = colour == u"ok" ? c.ok : colour == u"link" ? c.link : c.danger;
            VText* name = kit::text(this, task::nameOf(p.user, _me), {.size = 16, .height = 21, .weight = 600}, 1);
            VText* sub = kit::text(this, state, {.size = 13, .height = 18, .weight = 500, .color = stateColour}, 1);
            sub->setObjectName(QStringLiteral("person.state"));
            h->addWidget(new Col({.children = {name, sub}}), 1);
            who->add(row);
        }
    }
    col->add(factRow(this, Icon::group, QStringLiteral("Who"), who));
    // Someone who gave the task to themselves would otherwise be listed twice.
    if (t.createdBy.id != t.assignee.id)
        col->add(factRow(this, Icon::person_outline, QStringLiteral("Given by"), personRow(this, t.createdBy, _me)));
    const auto check = task::checker(t);
    // The row is dropped while this user is the one who can approve: the footer then offers the
    // checking itself.
    const bool checking = t.status == u"submitted" && t.allowedActions.contains(QStringLiteral("approve"));
    if (t.needsApproval && check && !checking)
        col->add(
            factRow(this, Icon::approval, QStringLiteral("Checked by"), valueText(this, task::nameOf(*check, _me))));
    auto* card = new VeCard({.child = col, .padding = {16, 6, 16, 6}});
    card->setObjectName(QStringLiteral("task.facts"));
    return card;
}

// One line for each reminder, and the link to add another while the task is open for work.
QWidget* TaskScreen::reminderLines(const TaskDetail& t)
{
    const VeColors& c = VeContext::c(this);
    auto* col = new Col;
    const bool createdByMe = t.createdBy.id == _me;
    for (const api::models::TaskReminder& r : _reminders) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("reminder:") + r.id);
        QHBoxLayout* h = scaffold::bareRow(row, 4);
        h->setContentsMargins(0, 0, 0, 4);
        VText* words = kit::text(this, reminders::reminderWords(r),
                                 {.size = 16, .weight = 600, .color = r.kind == u"auto" ? c.ink2 : c.ink});
        words->setObjectName(QStringLiteral("reminder.words"));
        h->addWidget(words, 1, Qt::AlignVCenter);
        if (r.kind == u"custom" && (r.isMine || createdByMe)) {
            // The reminder is captured as a copy, because the next rebuild replaces _reminders
            // while this button may still exist.
            auto* remove = new BarButton({.icon = Icon::close,
                                          .tooltip = QStringLiteral("Remove reminder"),
                                          .onTap = [this, r] { _removeReminder(r); },
                                          .iconSize = 18,
                                          .colour = c.ink2});
            remove->setObjectName(QStringLiteral("reminder.remove"));
            remove->setFixedSize(28, 28);
            h->addWidget(remove, 0, Qt::AlignVCenter);
        }
        col->add(row);
    }
    if (task::openForWork(t)) {
        auto* add =
            new LinkText({.text = _reminders.isEmpty() ? QStringLiteral("+ Add a reminder") : QStringLiteral("+ Add"),
                          .onTap = [this, t] { _addReminder(t); }});
        add->setObjectName(QStringLiteral("reminder.add"));
        auto* holder = new QWidget;
        scaffold::bareRow(holder)->addWidget(add, 0, Qt::AlignLeft);
        col->add(holder);
    }
    return col;
}

// The task is taken by value: a coroutine can outlive the call that started it, and a reference to
// the caller's task might not last that long.
QCoro::Task<> TaskScreen::_addReminder(TaskDetail t)
{
    if (!_ref)
        co_return;
    // The action is a local of the coroutine, so it and the task it captured stay alive for the
    // whole wait below. The current reminders are passed along as well.
    const kit::Action add = [this, t] { return reminders::addReminder(this, Doing::take(*_ref), t, _reminders); };
    co_await kit::attempt(this, add);
}

// Works like _addReminder, with the reminder copied for the same reason; here the id of the task
// is enough.
QCoro::Task<> TaskScreen::_removeReminder(api::models::TaskReminder r)
{
    if (!_ref)
        co_return;
    const kit::Action remove = [this, r] { return reminders::removeReminder(this, Doing::take(*_ref), _id, r); };
    co_await kit::attempt(this, remove);
}

} // namespace screens::task

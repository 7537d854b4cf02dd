/*
 * Works out what a task form shows and sends, through free functions that read one State or change
 * it in place. A State starts from presetNew or is loaded by fill, which also records the Baseline
 * that patchBody compares against. Edits then pass through functions such as tapWhen, choosePeople
 * and chooseChecker, which keep dependent fields in step. Some values that stop applying stay in
 * the State and are dropped only when a label or body is built, so read them through helpers such
 * as dueTime and perPerson. refuseNew tests a new task for the people, project and step that
 * newTaskBody takes as given.
 */
#include "screens/task/form_rules.h"

#include "core/format.h"

#include <QSet>

namespace screens::task {

using namespace core;

using api::models::Membership;
using api::models::PlanStep;
using api::models::Project;

// Only a missing value becomes null; an empty string stays a string.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

namespace {

QJsonArray texts(const QStringList& list)
{
    QJsonArray out;
    for (const QString& t : list)
        out.append(t);
    return out;
}

// The owner a line is saved with: meaningful only in a per-person checklist.
std::optional<QString> ownerToSend(const State& s, const std::optional<QString>& owner)
{
    // Owners stay on the items while the mode is common or one person is left, so they reappear if
    // the checklist becomes per-person again; only the body leaves them out.
    return perPerson(s) ? owner : std::nullopt;
}

} // namespace

Baseline Baseline::of(const api::models::TaskDetail& task)
{
    Baseline b;
    b.assigneeId = task.assignee.id;
    if (task.step)
        b.stepId = task.step->id;
    b.needsApproval = task.needsApproval;
    for (const api::models::ChecklistItem& c : task.checklist)
        b.checklist.append({c.id, c.text, c.position, c.owner ? std::optional(c.owner->id) : std::nullopt});
    return b;
}

// The line has no id until the server knows it, so the key from nextKey is what tells it from its
// neighbours.
void State::addLine(const QString& text) { items.append({.text = text, .key = nextKey++}); }

State presetNew(Args args)
{
    State s;
    // The argument is moved from here, so the lines below must read s.args and not args.
    s.args = std::move(args);
    // A quotation makes the task general. Project and step are still copied, but newTaskBody sends
    // no step for a general task.
    s.general = s.args.quotation.has_value();
    s.project = s.args.project;
    s.step = s.args.step;
    return s;
}

// Overwrites the fields that come from the task and leaves the rest, such as error and the
// reminders, as they were. nextKey is not restarted either, so a second fill gives the lines fresh
// keys.
void fill(State& s, const api::models::TaskDetail& task)
{
    s.task = task;
    s.title = task.title;
    s.details = task.description;
    s.showDetails = !task.description.isEmpty();
    // The assignee must come first, because the bodies and the footer treat the first person as
    // the doer. The loop skips the assignee and repeated co-workers, so each id appears once.
    s.people = {task.assignee.id};
    for (const api::models::UserBrief& u : task.coWorkers)
        if (u.id != task.assignee.id && !s.people.contains(u.id))
            s.people.append(u.id);
    s.dueDay = task.dueDate;
    // A loaded day counts as picked by hand, even if it happens to be today, so tapping its pill
    // again does not clear it.
    s.dueChoice = task.dueDate ? QStringLiteral("pick") : QString();
    s.time.reset();
    // Reads the hour from the first two characters and the minute from the fourth and fifth, so
    // "09:30:00" gives 9 and 30. Text that is too short, not numeric or out of range leaves the
    // time unset.
    if (task.dueTime && task.dueTime->size() >= 5) {
        bool okH = false, okM = false;
        const int h = task.dueTime->left(2).toInt(&okH);
        const int m = task.dueTime->mid(3, 2).toInt(&okM);
        if (okH && okM && QTime::isValid(h, m, 0))
            s.time = QTime(h, m);
    }
    static const QStringList priorities{"none", "high", "critical"};
    s.priority = priorities.contains(task.priority) ? task.priority : QStringLiteral("none");
    s.general = !task.step.has_value();
    s.project = task.project.id;
    s.step = task.step ? std::optional(task.step->id) : std::nullopt;
    s.takePart = task.takePart.isEmpty() ? QStringLiteral("everyone") : task.takePart;
    s.checklistMode = task.checklistMode.isEmpty() ? QStringLiteral("common") : task.checklistMode;
    s.checkerId = task.checker ? std::optional(task.checker->id) : std::nullopt;
    s.noCheck = !task.needsApproval;
    s.items.clear();
    for (const api::models::ChecklistItem& c : task.checklist)
        s.items.append({.id = c.id,
                        .text = c.text,
                        .ownerId = c.owner ? std::optional(c.owner->id) : std::nullopt,
                        .done = c.isDone,
                        .doneBy = c.doneBy ? std::optional(c.doneBy->fullName) : std::nullopt,
                        .key = s.nextKey++});
    s.showChecklist = !s.items.isEmpty();
    // Taken from the task and not from the form, so later edits to the State do not shift what
    // saving compares with.
    s.baseline = Baseline::of(task);
}

// The mode alone is not enough: checklistMode keeps its value when the people drop to one, and the
// checklist then stops being per-person.
bool perPerson(const State& s) { return s.people.size() >= 2 && s.checklistMode == QLatin1String("per_person"); }

std::optional<QString> dueTime(const State& s)
{
    if (!s.dueDay || !s.time)
        return std::nullopt;
    // Both parts are padded to two digits, so five past nine gives "09:05".
    return QStringLiteral("%1:%2")
        .arg(s.time->hour(), 2, 10, QLatin1Char('0'))
        .arg(s.time->minute(), 2, 10, QLatin1Char('0'));
}

QDate fridayOf(QDate today)
{
    // Qt counts Monday as 1 and Sunday as 7, and % keeps the sign of a negative number, hence the
    // added 7. Wednesday gives 2, Friday 0, Saturday -1 and then 6, Sunday -2 and then 5.
    const int ahead = ((5 - today.dayOfWeek()) % 7 + 7) % 7;
    return today.addDays(ahead);
}

QDate dayFor(const QString& key, QDate today)
{
    if (key == QLatin1String("tomorrow"))
        return today.addDays(1);
    if (key == QLatin1String("week"))
        return fridayOf(today);
    return today;
}

void tapWhen(State& s, const QString& key, QDate day)
{
    // "pick" is exempt so that tapping it again can replace the day. Clearing the day leaves
    // s.time alone; dueTime hides it until a day is set again.
    if (key == s.dueChoice && key != QLatin1String("pick")) {
        s.dueChoice.clear();
        s.dueDay.reset();
        return;
    }
    s.dueChoice = key;
    s.dueDay = day;
}

QString fullNameOf(const QString& id, const QList<Membership>& members)
{
    for (const Membership& m : members)
        if (m.user.id == id)
            return m.user.fullName;
    return {};
}

QString nameOf(const QString& id, const QString& myId, const QList<Membership>& members)
{
    if (id == myId)
        return QStringLiteral("Me");
    return format::firstName(fullNameOf(id, members));
}

QString footerLabel(const State& s, const QString& myId, const QList<Membership>& members)
{
    if (s.editing())
        return QStringLiteral("Save changes");
    if (s.people.isEmpty())
        return QStringLiteral("Give task");
    if (s.people.size() == 1 && s.people.first() == myId)
        return QStringLiteral("Add to my tasks");
    // With three people the label names the first and ends in " + 2".
    QString label = QStringLiteral("Give task to ") + nameOf(s.people.first(), myId, members);
    if (s.people.size() >= 2)
        label += QStringLiteral(" + ") + QString::number(s.people.size() - 1);
    return label;
}

void choosePeople(State& s, const QStringList& result)
{
    // Keeping the old order keeps the assignee first unless they were deselected. With people A,
    // B, C and the result D, C, A, the first loop gives A, C and the second adds D. The contains
    // check also drops repeats in the result.
    QStringList next;
    for (const QString& id : s.people)
        if (result.contains(id))
            next.append(id);
    for (const QString& id : result)
        if (!next.contains(id))
            next.append(id);
    s.people = next;
    if (!s.people.isEmpty() && s.error && s.error->field(QStringLiteral("assignee_id")))
        s.error.reset();
    // Must run after s.people is replaced, since it tests the checker and the line owners against
    // the new list.
    peopleChanged(s);
}

void peopleChanged(State& s)
{
    // Clearing the checker returns to the default, where the giver checks unless they do the task
    // themselves; noCheck is not touched.
    if (s.checkerId && s.people.contains(*s.checkerId))
        s.checkerId.reset();
    for (Item& item : s.items)
        if (item.ownerId && !s.people.contains(*item.ownerId))
            item.ownerId.reset();
}

QString giverId(const State& s, const QString& myId) { return s.task ? s.task->createdBy.id : myId; }

bool giverIsDoer(const State& s, const QString& myId) { return s.people.contains(giverId(s, myId)); }

bool giverIsMe(const State& s, const QString& myId) { return !s.task || s.task->createdBy.id == myId; }

std::optional<QString> checkerText(const State& s, const QString& myId, const QList<Membership>& members)
{
    // Tested first because a checkerId may still be set while noCheck is on.
    if (s.noCheck)
        return QStringLiteral("Nobody: done when finished");
    if (s.checkerId)
        return fullNameOf(*s.checkerId, members);
    if (giverIsDoer(s, myId))
        return std::nullopt;
    if (giverIsMe(s, myId))
        return QStringLiteral("Me");
    // A task is present here, since giverIsMe is true whenever there is none.
    return s.task->createdBy.fullName;
}

std::optional<QString> doerNote(const State& s, const QString& myId)
{
    if (!giverIsDoer(s, myId) || s.checkerId || s.noCheck)
        return std::nullopt;
    if (giverIsMe(s, myId))
        return QStringLiteral("You are doing this task yourself");
    return format::firstName(s.task->createdBy.fullName) + QStringLiteral(" is doing this task");
}

void chooseChecker(State& s, const QStringList& answer, const QString& myId)
{
    s.noCheck = answer.isEmpty();
    // The giver is stored as no checkerId, the same as the default, so checkerText and doerNote
    // treat both alike. The empty test must come first, because first() needs a non-empty list.
    if (answer.isEmpty() || answer.first() == giverId(s, myId))
        s.checkerId.reset();
    else
        s.checkerId = answer.first();
    if (s.error && s.error->field(QStringLiteral("checker_id")))
        s.error.reset();
}

bool isOpenStep(const PlanStep& step)
{
    // A state not listed here counts as open.
    static const QSet<QString> closed{"waiting_check", "finished", "left_out"};
    return !closed.contains(step.state);
}

QList<PlanStep> openSteps(const QList<PlanStep>& steps)
{
    QList<PlanStep> out;
    for (const PlanStep& st : steps)
        if (isOpenStep(st))
            out.append(st);
    return out;
}

QString trackWord(const QString& track)
{
    if (track == QLatin1String("common"))
        return QStringLiteral("Together");
    if (track == QLatin1String("hardware"))
        return QStringLiteral("Hardware");
    return QStringLiteral("Software");
}

// The pointer leads into the caller's list and is valid only while that list lives unchanged. Null
// means no id or no match.
const Project* findProject(const QList<Project>& projects, const std::optional<QString>& id)
{
    if (!id)
        return nullptr;
    for (const Project& p : projects)
        if (p.id == *id)
            return &p;
    return nullptr;
}

bool showsStepBox(const State& s, const QList<Project>& projects, const QList<PlanStep>& steps)
{
    if (!s.project)
        return false;
    const Project* p = findProject(projects, s.project);
    // A project that is not in the list is treated like a non-internal one and shows the box. An
    // internal project shows it only if some open step is of a kind other than "close".
    if (!p || p->kind != QLatin1String("internal"))
        return true;
    for (const PlanStep& st : openSteps(steps))
        if (st.kind != QLatin1String("close"))
            return true;
    return false;
}

bool offersStepChange(const State& s, const QList<PlanStep>& steps)
{
    return s.task && s.task->step && s.task->status == QLatin1String("todo") && !openSteps(steps).isEmpty();
}

void moveItem(QList<Item>& items, int from, int drop)
{
    if (from < 0 || from >= items.size() || drop < 0 || drop > items.size())
        return;
    Item item = items.takeAt(from);
    // Taking the line out shifts everything after it down by one. Moving A in A, B, C, D from 0 to
    // drop 2 inserts at 1 and gives B, A, C, D. A drop equal to the size puts the line last.
    items.insert(drop > from ? drop - 1 : drop, std::move(item));
}

QString checklistTitle(int lines)
{
    if (lines == 0)
        return QStringLiteral("Checklist (optional)");
    return QStringLiteral("Checklist · ") + QString::number(lines)
        + (lines == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

ApiError refusal(const QString& field, const QString& message)
{
    // The message serves both as the error's own text and under the field, the name that
    // choosePeople and chooseChecker look up to clear an error.
    return ApiError(400, message, FieldMessages{{field, QJsonValue(message)}});
}

std::optional<ApiError> refuseNew(const State& s, const QList<Project>& projects, bool projectsLoaded)
{
    if (s.people.isEmpty())
        return refusal(QStringLiteral("assignee_id"),
                       QStringLiteral("Choose at least one person. Choose Me if you will do it yourself."));
    // An edited or general task needs only its people; project and step are not asked for.
    if (s.editing() || s.general)
        return std::nullopt;
    if (!s.project)
        return refusal(QStringLiteral("project"), QStringLiteral("Choose the project."));
    // Until the projects are loaded the kind is unknown, so a missing step is refused as for a
    // project that is not internal.
    const Project* p = projectsLoaded ? findProject(projects, s.project) : nullptr;
    const bool internal = p && p->kind == QLatin1String("internal");
    if (!s.step && !internal)
        return refusal(QStringLiteral("step_id"), QStringLiteral("Choose the step this task belongs to."));
    return std::nullopt;
}

QJsonArray itemsBody(const State& s)
{
    QJsonArray out;
    for (const Item& item : s.items) {
        QJsonObject line{{"text", item.text}};
        if (const auto owner = ownerToSend(s, item.ownerId))
            line.insert("owner_id", *owner);
        out.append(line);
    }
    return out;
}

QJsonObject newTaskBody(const State& s)
{
    QJsonObject body;
    body.insert("title", s.title.trimmed());
    // value(0) gives an empty string for an empty list where first() would require an entry;
    // refuseNew refuses that case.
    body.insert("assignee_id", s.people.value(0));
    body.insert("co_worker_ids", texts(s.people.mid(1)));
    body.insert("needs_approval", !s.noCheck);
    body.insert("priority", s.priority);
    if (s.checkerId && !s.noCheck)
        body.insert("checker_id", *s.checkerId);
    // These two describe how several people share the task, so a task for one person leaves them
    // out.
    if (s.people.size() >= 2) {
        body.insert("take_part", s.takePart);
        body.insert("checklist_mode", s.checklistMode);
    }
    if (const QString d = s.details.trimmed(); !d.isEmpty())
        body.insert("description", d);
    if (s.dueDay)
        body.insert("due_date", format::isoDay(*s.dueDay));
    if (const auto t = dueTime(s))
        body.insert("due_time", *t);
    if (!s.items.isEmpty())
        body.insert("checklist", itemsBody(s));
    if (!s.general && s.step)
        body.insert("step_id", *s.step);
    if (s.general && s.args.quotation)
        body.insert("quotation_id", *s.args.quotation);
    return body;
}

std::optional<QString> newTaskProject(const State& s)
{
    if (s.general)
        return std::nullopt;
    return s.project.value_or(QString());
}

// Unlike newTaskBody, this sends emptied fields too, as an empty description or a null date, so
// that clearing them reaches the server. The first person and the checklist lines are not part of
// this body.
QJsonObject patchBody(const State& s)
{
    QJsonObject body;
    body.insert("title", s.title.trimmed());
    body.insert("description", s.details.trimmed());
    body.insert("priority", s.priority);
    body.insert("co_worker_ids", texts(s.people.mid(1)));
    body.insert("due_date", s.dueDay ? QJsonValue(format::isoDay(*s.dueDay)) : QJsonValue(QJsonValue::Null));
    body.insert("due_time", orNull(dueTime(s)));
    // Sent only when a step is set and differs from the baseline; an empty step is never sent as
    // null.
    if (s.step && s.step != s.baseline.stepId)
        body.insert("step_id", *s.step);
    body.insert("checker_id", s.noCheck ? QJsonValue(QJsonValue::Null) : orNull(s.checkerId));
    // noCheck is the opposite of needsApproval, so equal values mean a change. With a baseline of
    // true and noCheck true, the body gets false; with noCheck false nothing is sent.
    if (s.noCheck == s.baseline.needsApproval)
        body.insert("needs_approval", !s.noCheck);
    body.insert("take_part", s.takePart);
    body.insert("checklist_mode", s.checklistMode);
    return body;
}

std::optional<QDateTime> reminderMoment(const State& s) { return s.dueDay ? s.remindAt : std::nullopt; }

// Offsets count back from a time of day, so they need both parts. The chosen ones stay in the
// State and return once day and time are set again.
QList<int> reminderOffsets(const State& s) { return s.dueDay && s.time ? s.remindBefore : QList<int>{}; }

} // namespace screens::task

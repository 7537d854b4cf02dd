// One task: its detail as each person sees it (the actions they may take), its history, notes,
// reminders, checklist ticks, files and every action of the task screen. Writes change the
// task and tell everyone ("task.changed"); the people it concerns get an inbox notice.
#include "records.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

namespace demo::task {

namespace {

// Turns a stored person id into the short form made by World::brief, or JSON null when the id is
// absent, not a string or empty. Optional people such as the checker or approver therefore still
// appear in the reply, as null.
QJsonValue briefOrNull(World& w, const QJsonValue& id)
{
    return id.isString() && !id.toString().isEmpty() ? QJsonValue(w.brief(id.toString()))
                                                     : QJsonValue(QJsonValue::Null);
}

// Replaces an absent key with JSON null. Qt drops a key whose value is undefined when it is
// inserted into an object, so without this an optional field would vanish from the reply instead
// of reading as null.
QJsonValue orNull(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

// A task the form made has no people list until someone acts on it: its doers, not started.
QJsonArray peopleOf(const QJsonObject& t)
{
    // A stored list wins even when it is empty; the fallback below applies only to a task that has
    // no people array at all.
    if (t.value("people").isArray())
        return t.value("people").toArray();
    QJsonArray out;
    // The assignee comes first and repeats are dropped: assignee A with co-workers B, A, B gives
    // A, B. The order matters, because "leave" hands the task to the first person remaining.
    QStringList ids{t.value("assignee").toString()};
    for (const QJsonValue& v : t.value("co_workers").toArray())
        if (!ids.contains(v.toString()))
            ids << v.toString();
    for (const QString& id : ids)
        if (!id.isEmpty())
            out.append(QJsonObject{{"user", id}, {"state", "not_started"}});
    return out;
}

// Goes through peopleOf, so it also answers for a task whose people list has not been stored yet.
QStringList peopleIds(const QJsonObject& t)
{
    QStringList out;
    for (const QJsonValue& p : peopleOf(t))
        out << p.toObject().value("user").toString();
    return out;
}

// Tasks the task form makes keep their project and step as ids; the detail gives references.
QJsonValue projectRefOf(World& w, const QJsonValue& v)
{
    // A project that is already an object passes through untouched. Only a string id is looked up,
    // and an id with no record keeps its id but gets the default name and colour, so the client
    // has something to show.
    if (!v.isString())
        return v;
    const QJsonObject* p = w.find("projects", v.toString());
    return QJsonObject{{"id", v},
                       {"name", p ? p->value("name") : QJsonValue("General")},
                       {"color", p ? p->value("color") : QJsonValue("#888888")}};
}

// Like projectRefOf, but a step has no default: an absent step or an id that matches no plan step
// becomes null. A value that is neither a string nor undefined is passed on as stored.
QJsonValue stepRefOf(World& w, const QJsonValue& v)
{
    if (!v.isString())
        return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
    const QJsonObject* s = w.find("plan_steps", v.toString());
    if (!s)
        return QJsonValue::Null;
    return QJsonObject{{"id", s->value("id")},       {"name", s->value("name")}, {"position", s->value("position")},
                       {"track", s->value("track")}, {"kind", s->value("kind")}, {"state", s->value("state")}};
}

// Accepts both stored shapes of the project, a bare id or an object holding one. With no project
// the result is undefined, which notifyTask reads as an empty string.
QJsonValue projectIdOf(const QJsonObject& t)
{
    const QJsonValue p = t.value("project");
    return p.isObject() ? p.toObject().value("id") : p;
}

// True when everyone has to hand in a part of their own. It needs at least two people and a
// take_part other than "any", so an absent take_part counts as each doing a part. afterSubmit uses
// the same test to decide whose state to change.
bool eachDoesPart(const QJsonObject& t)
{
    return peopleOf(t).size() >= 2 && t.value("take_part").toString() != QLatin1String("any");
}

// What `user` may do with the task now.
QStringList allowedFor(World& w, const QJsonObject& t, const QString& user)
{
    const QString status = t.value("status").toString();
    const QString org = t.value("org").toString();
    const bool owner = w.isOwner(org, user);
    const bool creator = t.value("created_by").toString() == user;
    // Managing belongs to the organisation's owner and to whoever created the task; being the
    // assignee gives no such right.
    const bool manages = owner || creator;
    const QString checker = t.value("checker").toString();
    // Checking is separate from managing. A named checker is the only one who checks, and the
    // creator does so only when nobody is named, so an owner who is neither gets no "approve" on a
    // submitted task.
    const bool checks = t.value("needs_approval").toBool() && (checker.isEmpty() ? creator : checker == user);
    const QJsonArray people = peopleOf(t);
    const bool shared = people.size() >= 2;
    // Stays empty for someone who is not on the task. The tests below that compare it with
    // "working" or "sent" rely on onTask being checked first.
    QString myState;
    bool onTask = false;
    for (const QJsonValue& p : people)
        if (p.toObject().value("user").toString() == user) {
            onTask = true;
            myState = p.toObject().value("state").toString();
        }
    const bool declined = t.value("is_declined").toBool();
    QStringList a;
    auto add = [&](const char* word) { a << QString::fromLatin1(word); };
    if (status == QLatin1String("todo") || status == QLatin1String("in_progress")) {
        // A declined task offers its people nothing in these two states, while managers keep their
        // actions below and can edit, finish, cancel or delete it.
        if (onTask && !declined) {
            if (myState != QLatin1String("working") && myState != QLatin1String("sent"))
                add("start");
            // Someone may hand in without pressing start once the task itself is under way. With A
            // working and B not started, the status is "in_progress", so B is offered both "start"
            // and "submit"; once B has sent, neither is offered.
            if (myState == QLatin1String("working") || status == QLatin1String("in_progress"))
                if (myState != QLatin1String("sent"))
                    add("submit");
            add("hold");
            // One of several people can drop out and leave the rest to it. A sole person has
            // nobody to leave it to, so they decline, which keeps them on the task and needs a
            // reason.
            add(shared ? "leave" : "decline");
        }
        if (manages) {
            add("edit");
            // A manager who is not on the task can finish it directly, without anyone submitting.
            // apply records that as "completed" rather than "approved".
            if (!onTask)
                add("approve");
            add("cancel");
            add("delete");
        }
    } else if (status == QLatin1String("on_hold")) {
        if (onTask || manages)
            add("resume");
        if (manages) {
            add("edit");
            add("cancel");
            add("delete");
        }
    } else if (status == QLatin1String("submitted")) {
        // With a checker, the first part handed in already moves the whole task to "submitted", so
        // those who have not sent theirs must still be able to start, submit or leave here.
        if (onTask && eachDoesPart(t) && myState != QLatin1String("sent")) {
            if (myState != QLatin1String("working"))
                add("start");
            add("submit");
            add("leave");
        }
        if (checks) {
            add("approve");
            add("return");
            // Offered only until a deadline has been stored. apply writes join_deadline on the
            // first reminder, and the offer then disappears.
            if (eachDoesPart(t) && t.value("join_deadline").isUndefined())
                add("remind_missing");
        }
        if (manages)
            add("cancel");
    } else if (status == QLatin1String("done") || status == QLatin1String("cancelled")) {
        if (manages) {
            add("reopen");
            add("delete");
        }
    }
    a.removeDuplicates();
    return a;
}

// Takes the file by value, so swapping the uploader's id for a person changes only the reply and
// the stored attachment keeps the plain id.
QJsonObject fileJson(World& w, QJsonObject f)
{
    f.insert("uploaded_by", w.brief(f.value("uploaded_by").toString()));
    if (!f.contains("content_type"))
        f.insert("content_type", QJsonValue::Null);
    return f;
}

// Builds the whole reply for the task screen from the stored task. Stored ids become people,
// project and step objects, absent optional fields become null, and the counts are worked out
// afresh each time. The reply depends on the viewer, because allowed_actions is computed for that
// person, so one person's reply must not be reused for another.
QJsonObject detailJson(World& w, const QJsonObject& t, const QString& viewer)
{
    QJsonObject o;
    // These are copied as stored. A key the task lacks is left out rather than sent as null, since
    // inserting an undefined value adds nothing.
    for (const char* key : {"id", "org", "number", "title", "status", "priority", "needs_approval", "take_part",
                            "checklist_mode", "created_at"})
        o.insert(key, t.value(QLatin1String(key)));
    // Stands in for a task stored without a creation time. It has to run before updated_at is set
    // below, which falls back on this value.
    if (!o.value("created_at").isString())
        o.insert("created_at", World::now());
    o.insert("project", projectRefOf(w, t.value("project")));
    o.insert("step", stepRefOf(w, t.value("step")));
    o.insert("quotation", orNull(t, "quotation"));
    o.insert("assignee", w.brief(t.value("assignee").toString()));
    o.insert("created_by", w.brief(t.value("created_by").toString()));
    o.insert("requires_proof", false);
    o.insert("hold_reason", t.value("hold_reason").toString());
    o.insert("start_date", QJsonValue::Null);
    o.insert("due_date", orNull(t, "due_date"));
    o.insert("due_time", orNull(t, "due_time"));
    o.insert("due_at", QJsonValue::Null);
    o.insert("is_overdue", isOverdue(t));
    o.insert("is_declined", t.value("is_declined").toBool());
    o.insert("revision_count", t.value("revision_count").toInt());
    o.insert("description", t.value("description").toString());
    o.insert("decline_reason", t.value("decline_reason").toString());
    o.insert("return_reason", t.value("return_reason").toString());
    for (const char* key :
         {"started_at", "submitted_at", "completed_at", "cancelled_at", "held_at", "declined_at", "join_deadline"})
        o.insert(key, orNull(t, key));
    o.insert("updated_at", t.value("updated_at").isString() ? t.value("updated_at") : o.value("created_at"));

    QJsonArray coWorkers;
    for (const QJsonValue& id : t.value("co_workers").toArray())
        coWorkers.append(w.brief(id.toString()));
    o.insert("co_workers", coWorkers);
    // A task that needs a check and names nobody is checked by whoever gave it.
    QJsonValue checker = briefOrNull(w, t.value("checker"));
    if (checker.isNull() && t.value("needs_approval").toBool())
        checker = briefOrNull(w, t.value("created_by"));
    o.insert("approvers", checker.isNull() ? QJsonArray{} : QJsonArray{checker});
    o.insert("checker", checker);
    o.insert("approved_by", briefOrNull(w, t.value("approved_by")));

    QJsonArray checklist;
    // Positions are numbered afresh from the array order, so stored positions with gaps, such as
    // 0, 3, 7, go out as 0, 1, 2. The array order is therefore what decides the order on screen.
    int done = 0, position = 0;
    for (const QJsonValue& v : t.value("checklist").toArray()) {
        QJsonObject c = v.toObject();
        done += c.value("is_done").toBool() ? 1 : 0;
        checklist.append(QJsonObject{{"id", c.value("id")},
                                     {"text", c.value("text")},
                                     {"is_done", c.value("is_done").toBool()},
                                     {"done_by", briefOrNull(w, c.value("done_by"))},
                                     {"done_at", orNull(c, "done_at")},
                                     {"position", position++},
                                     {"owner", briefOrNull(w, c.value("owner"))}});
    }
    o.insert("checklist", checklist);
    o.insert("checklist_total", checklist.size());
    o.insert("checklist_done", done);

    QJsonArray attachments;
    for (const QJsonValue& v : t.value("attachments").toArray()) {
        const QJsonObject a = v.toObject();
        attachments.append(QJsonObject{{"id", a.value("id")},
                                       {"file", fileJson(w, a.value("file").toObject())},
                                       {"is_proof", a.value("is_proof").toBool()},
                                       {"created_at", a.value("created_at")}});
    }
    o.insert("attachments", attachments);
    o.insert("attachment_count", attachments.size());

    QJsonArray people;
    int sent = 0;
    // Uses peopleOf rather than the stored key, so a task nobody has acted on still lists its
    // doers, with parts_sent at 0.
    for (const QJsonValue& v : peopleOf(t)) {
        const QJsonObject p = v.toObject();
        sent += p.value("state").toString() == QLatin1String("sent") ? 1 : 0;
        people.append(QJsonObject{{"user", w.brief(p.value("user").toString())},
                                  {"state", p.value("state").toString()},
                                  {"started_at", orNull(p, "started_at")},
                                  {"submitted_at", orNull(p, "submitted_at")}});
    }
    o.insert("people", people);
    o.insert("parts_total", people.size());
    o.insert("parts_sent", sent);
    o.insert("comment_count", int(w.where("task_comments", [&](const QJsonObject& c) {
                                       return c.value("task") == t.value("id");
                                   }).size()));
    QJsonArray allowed;
    for (const QString& a : allowedFor(w, t, viewer))
        allowed.append(a);
    o.insert("allowed_actions", allowed);
    return o;
}

// The task if the user belongs to its organisation.
QJsonObject* taskFor(Call& c)
{
    // Returns null both for an unknown id and for a task of an organisation the user is not in, so
    // the callers answer "not found" in either case. The pointer leads to the stored task: callers
    // change it in place and do not write it back.
    QJsonObject* t = c.world.find("tasks", c.param("id"));
    if (!t || !c.world.membership(t->value("org").toString(), c.userId))
        return nullptr;
    return t;
}

// Adds one line to the task's history, which the events route reads back by task id. An empty
// actor means that no person is named, and that route shows it as null.
void event(World& w, const QString& taskId, const QString& type, const QString& actor, const QString& note = {})
{
    w.insert("task_events", QJsonObject{{"task", taskId}, {"type", type}, {"actor", actor}, {"note", note}}, "e");
}

// Called once a write is complete. The time is stamped before the others are told, so the task
// already carries its new updated_at when the notice goes out.
void changed(World& w, QJsonObject& t)
{
    t.insert("updated_at", World::now());
    notifyTask(w, t);
}

void tell(World& w, const QJsonObject& t, const QString& userId, const QString& type, const QString& title,
          const QString& actor)
{
    // Nobody gets a notice about their own action, and an empty id, such as a task without an
    // assignee, is skipped. Callers can therefore pass any person field without checking it first.
    if (userId.isEmpty() || userId == actor)
        return;
    // The notice opens the task.
    w.addNotice(userId, t.value("org").toString(), type, title, t.value("title").toString(), actor,
                QStringLiteral("task"), t.value("id").toString());
}

QString firstName(World& w, const QString& userId)
{
    const QJsonObject* p = w.person(userId);
    return p ? p->value("first_name").toString() : QStringLiteral("Someone");
}

// Runs fn on the entry of one person, or on every entry when `only` is empty. Since it starts from
// peopleOf and stores the result, the first call also turns the derived list into a real one on
// the task.
void setPeopleState(QJsonObject& t, const std::function<void(QJsonObject&)>& fn, const QString& only = {})
{
    QJsonArray people = peopleOf(t);
    for (int i = 0; i < people.size(); ++i) {
        // The entry is a copy, so it has to be put back into the array after fn has changed it.
        QJsonObject p = people[i].toObject();
        if (only.isEmpty() || p.value("user").toString() == only) {
            fn(p);
            people[i] = p;
        }
    }
    t.insert("people", people);
}

// The status after a person's part (or the whole task) was handed in.
void afterSubmit(World& w, QJsonObject& t, const QString& user)
{
    const QString now = World::now();
    // Decides how far one submit reaches. With A and B each doing a part, A's submit marks only A.
    // When take_part is "any", or one person has the task alone, the empty filter marks everyone
    // as sent, so one submit finishes the work for all.
    const bool parts = eachDoesPart(t);
    setPeopleState(
        t,
        [&](QJsonObject& p) {
            p.insert("state", "sent");
            p.insert("submitted_at", now);
        },
        parts ? user : QString());
    // Must come after the states were changed, or the part just sent would not count. With A and B
    // and no check needed, A's submit leaves the status as it was and B's makes it "done".
    bool allSent = true;
    for (const QJsonValue& p : peopleOf(t))
        allSent = allSent && p.toObject().value("state").toString() == QLatin1String("sent");
    // A checker who hands in their own work does not send it to themselves for approval; that
    // submit counts like any other part.
    const bool approval = t.value("needs_approval").toBool() && !t.value("checker").toString().isEmpty()
        && t.value("checker").toString() != user;
    // Does not wait for the other parts: the first one sent makes the task "submitted". Each later
    // part moves submitted_at forward and tells the checker again.
    if (approval) {
        t.insert("status", "submitted");
        t.insert("submitted_at", now);
    } else if (allSent) {
        t.insert("status", "done");
        t.insert("completed_at", now);
    }
    event(w, t.value("id").toString(), parts ? "part_done" : "submitted", user);
    if (approval)
        tell(w, t, t.value("checker").toString(), "task_submitted", firstName(w, user) + " sent a task to check", user);
}

// Drops everyone whose state is not "sent" from people and co_workers, for an approval that no
// longer waits for them. With A sent and B working, only A is kept. When nobody is missing it
// returns early, with the task unchanged and no event written.
void takeOffMissing(World& w, QJsonObject& t)
{
    QJsonArray kept;
    QStringList off;
    for (const QJsonValue& v : peopleOf(t)) {
        if (v.toObject().value("state").toString() == QLatin1String("sent"))
            kept.append(v);
        else
            off << v.toObject().value("user").toString();
    }
    if (off.isEmpty())
        return;
    t.insert("people", kept);
    QJsonArray co;
    for (const QJsonValue& id : t.value("co_workers").toArray())
        if (!off.contains(id.toString()))
            co.append(id);
    t.insert("co_workers", co);
    // No actor is given, so the history shows this step without a person's name.
    event(w, t.value("id").toString(), "taken_off", {});
}

// Applies one action; an error reply when it may not be done.
std::optional<Reply> apply(Call& c, QJsonObject& t, const QString& action)
{
    World& w = c.world;
    const QString user = c.userId;
    const QString id = t.value("id").toString();
    const QString now = World::now();
    // The route is spelt with a hyphen and the action word with an underscore; without this step
    // the permission test below would never match.
    const QString word = action == QLatin1String("remind-missing") ? QStringLiteral("remind_missing") : action;
    // The same list that tells the client which buttons to show also decides here, so the two
    // cannot drift apart. All refusals come before the first change, so a refused action leaves
    // the task as it was, and the caller must announce the change only when no reply comes back.
    if (!allowedFor(w, t, user).contains(word))
        return Reply::error(403, QStringLiteral("You cannot do that with this task now."), {}, "not_allowed");
    const QString reason = c.text("reason").trimmed();
    // These five stop work, undo it or send it back, so they need a reason. One made only of
    // spaces counts as empty because it was trimmed.
    if ((word == u"hold" || word == u"decline" || word == u"cancel" || word == u"reopen" || word == u"return")
        && reason.isEmpty())
        return Reply::field("reason", QStringLiteral("Say why."));
    if (word == u"start") {
        setPeopleState(
            t,
            [&](QJsonObject& p) {
                p.insert("state", "working");
                p.insert("started_at", now);
            },
            user);
        if (t.value("status").toString() == u"todo")
            t.insert("status", "in_progress");
        // Keeps the time of the first start: when A starts and B joins later, B's own entry gets
        // the later time and the task keeps A's.
        if (!t.contains("started_at"))
            t.insert("started_at", now);
        event(w, id, "started", user);
    } else if (word == u"submit") {
        afterSubmit(w, t, user);
    } else if (word == u"hold") {
        t.insert("status", "on_hold");
        t.insert("hold_reason", reason);
        t.insert("held_at", now);
        event(w, id, "held", user, reason);
    } else if (word == u"resume") {
        bool started = false;
        for (const QJsonValue& p : peopleOf(t))
            started = started || p.toObject().value("state").toString() != u"not_started";
        t.insert("status", started ? "in_progress" : "todo");
        t.insert("hold_reason", "");
        event(w, id, "resumed", user, c.text("note"));
    } else if (word == u"leave") {
        QJsonArray people;
        for (const QJsonValue& v : peopleOf(t))
            if (v.toObject().value("user").toString() != user)
                people.append(v);
        t.insert("people", people);
        QJsonArray co;
        for (const QJsonValue& v : t.value("co_workers").toArray())
            if (v.toString() != user)
                co.append(v);
        t.insert("co_workers", co);
        // When the assignee leaves, the next person takes over and must then come off co_workers,
        // or they would be listed twice. With assignee A and co-workers B and C, A leaving makes B
        // the assignee and leaves only C as co-worker.
        if (t.value("assignee").toString() == user && !people.isEmpty()) {
            t.insert("assignee", people.first().toObject().value("user"));
            QJsonArray rest;
            for (const QJsonValue& v : co)
                if (v != t.value("assignee"))
                    rest.append(v);
            t.insert("co_workers", rest);
        }
        event(w, id, "left", user);
        tell(w, t, t.value("created_by").toString(), "task_left", firstName(w, user) + " came off a task", user);
    } else if (word == u"decline") {
        t.insert("is_declined", true);
        t.insert("decline_reason", reason);
        t.insert("declined_at", now);
        event(w, id, "declined", user, reason);
        tell(w, t, t.value("created_by").toString(), "task_declined", firstName(w, user) + " cannot do a task", user);
    } else if (word == u"approve") {
        // Read before the status is overwritten below, because it chooses between "approved" and
        // "completed" in the history.
        const bool submitted = t.value("status").toString() == u"submitted";
        const QString deadline = t.value("join_deadline").toString();
        // People who have not sent their part are taken off only if the caller asks to finish now
        // or the reminder's deadline has passed. Otherwise they stay on the finished task.
        if (c.body.value("now").toBool()
            || (!deadline.isEmpty() && QDateTime::fromString(deadline, Qt::ISODate) < QDateTime::currentDateTimeUtc()))
            takeOffMissing(w, t);
        t.insert("status", "done");
        t.insert("completed_at", now);
        t.insert("approved_by", user);
        event(w, id, submitted ? "approved" : "completed", user);
        tell(w, t, t.value("assignee").toString(), "task_approved", firstName(w, user) + " completed your task", user);
    } else if (word == u"remind_missing") {
        // Gives the others two hours: asked at 10:00, the deadline is 12:00. It is stored in UTC,
        // with the zone in the text, so that "approve" can compare it with the current UTC time.
        t.insert("join_deadline", QDateTime::currentDateTimeUtc().addSecs(2 * 3600).toString(Qt::ISODate));
        event(w, id, "join_asked", user);
        for (const QJsonValue& v : peopleOf(t))
            if (v.toObject().value("state").toString() != u"sent")
                tell(w, t, v.toObject().value("user").toString(), "task_reminder", "Take part in a task", user);
    } else if (word == u"return") {
        t.insert("status", "in_progress");
        t.insert("revision_count", t.value("revision_count").toInt() + 1);
        t.insert("return_reason", reason);
        // Everyone goes back to "working", including those who had sent, because allowedFor offers
        // no "submit" to a person whose state is still "sent".
        setPeopleState(t, [](QJsonObject& p) { p.insert("state", "working"); });
        event(w, id, "returned", user, reason);
        tell(w, t, t.value("assignee").toString(), "task_returned", firstName(w, user) + " sent a task back", user);
    } else if (word == u"reopen") {
        t.insert("status", "in_progress");
        t.insert("revision_count", t.value("revision_count").toInt() + 1);
        // Reopening shares this field and the revision count with "return", so the detail shows
        // the latest reason of either kind, and a task returned once and reopened once has a count
        // of 2.
        t.insert("return_reason", reason);
        // The end times are removed so that the detail gives null for them while the task is open
        // again.
        t.remove("completed_at");
        t.remove("cancelled_at");
        setPeopleState(t, [](QJsonObject& p) { p.insert("state", "working"); });
        event(w, id, "reopened", user, reason);
    } else if (word == u"cancel") {
        t.insert("status", "cancelled");
        t.insert("cancelled_at", now);
        event(w, id, "cancelled", user, reason);
        tell(w, t, t.value("assignee").toString(), "task_cancelled", firstName(w, user) + " cancelled a task", user);
    } else {
        return Reply::notFound();
    }
    return std::nullopt;
}

QJsonObject commentJson(World& w, QJsonObject& c)
{
    const QDateTime at = QDateTime::fromString(c.value("created_at").toString(), Qt::ISODate);
    return QJsonObject{{"id", c.value("id")},
                       {"author", w.brief(c.value("author").toString())},
                       {"body", c.value("body")},
                       {"edited_at", QJsonValue::Null},
                       {"created_at", c.value("created_at")},
                       {"changeable_until", at.addSecs(15 * 60).toUTC().toString(Qt::ISODate)}};
}

QJsonObject reminderJson(World& w, const QJsonObject& r, const QString& viewer)
{
    // A reminder before the due moment also says when that is. The due day and time are a wall
    // clock the client shows as they are; the demo runs beside the client, so its own zone is
    // the one in which the reminder falls at the moment the due line shows.
    QJsonValue at = orNull(r, "remind_at");
    const QJsonObject* t = w.find("tasks", r.value("task").toString());
    if (at.isNull() && t && r.value("before_minutes").isDouble()) {
        const QDate day = QDate::fromString(t->value("due_date").toString(), Qt::ISODate);
        // Only the first five characters are read, so "14:30:00" and "14:30" both work. With 45
        // minutes before, 14:30 gives 13:45 local time, which is then sent as UTC. If the day or
        // the time cannot be read, remind_at stays null.
        const QTime time = QTime::fromString(t->value("due_time").toString().left(5), QStringLiteral("HH:mm"));
        if (day.isValid() && time.isValid())
            at = QDateTime(day, time).addSecs(-60 * r.value("before_minutes").toInt()).toUTC().toString(Qt::ISODate);
    }
    return QJsonObject{{"id", r.value("id")},
                       {"kind", r.value("kind")},
                       {"remind_at", at},
                       {"before_minutes", orNull(r, "before_minutes")},
                       {"note", QJsonValue::Null},
                       {"is_mine", r.value("owner").toString() == viewer},
                       {"sent_at", QJsonValue::Null}};
}

// Uploaded files of this run, by file id: (name, bytes).
QHash<QString, std::pair<QString, QByteArray>>& uploads()
{
    // Static, so bytes stored by the upload route are still there when a later request asks for
    // the file. They are held in memory only and end with the process.
    static QHash<QString, std::pair<QString, QByteArray>> files;
    return files;
}

} // namespace

// A note the seed marks "fresh" was written as the demo started: still removable for a while.
DEMO_SEED(task_notes)
{
    for (QJsonObject& n : world.table("task_comments"))
        if (n.take("fresh").toBool())
            n.insert("created_at", World::now());
}

// Works in whole days on the local calendar: a task due today is not overdue, whatever its
// due_time, and becomes so tomorrow. A missing or unreadable date is never overdue, nor is a
// finished or cancelled task.
bool isOverdue(const QJsonObject& task)
{
    const QDate due = QDate::fromString(task.value("due_date").toString(), Qt::ISODate);
    const QString st = task.value("status").toString();
    return due.isValid() && due < QDate::currentDate() && st != QLatin1String("done")
        && st != QLatin1String("cancelled");
}

// Swaps the card's full checklist for two figures: three items with one ticked become a total of 3
// and 1 done. The list itself is removed from the card, so pass a copy if the items are still
// needed. Without a checklist both figures are 0.
void checklistFigures(QJsonObject& card)
{
    int done = 0;
    const QJsonArray checklist = card.take("checklist").toArray();
    for (const QJsonValue& c : checklist)
        done += c.toObject().value("is_done").toBool() ? 1 : 0;
    card.insert("checklist_total", checklist.size());
    card.insert("checklist_done", done);
}

// Gives code outside this file the same rules that the detail and apply use.
QStringList taskActions(World& w, const QJsonObject& task, const QString& userId)
{
    return allowedFor(w, task, userId);
}

// Sends the ids rather than the task's contents, addressed by the task's organisation. project_id
// is left out when there is no project.
void notifyTask(World& w, const QJsonObject& task, const QString& type)
{
    QJsonObject data{{"task_id", task.value("id").toString()}};
    const QString project = projectIdOf(task).toString();
    if (!project.isEmpty())
        data.insert("project_id", project);
    w.notify(type, data, task.value("org").toString());
}

DEMO_AREA(task)
{
    routes.get("/tasks/:id/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        return t ? Reply::json(detailJson(c.world, *t, c.userId)) : Reply::notFound();
    });

    routes.del("/tasks/:id/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        if (!t)
            return Reply::notFound();
        if (!allowedFor(c.world, *t, c.userId).contains("delete"))
            return Reply::forbidden();
        // The copy is needed because removing the entry from the table leaves t pointing at
        // something else, while the notice still needs the task's id, project and organisation.
        const QJsonObject gone = *t;
        Table& tasks = c.world.table("tasks");
        for (qsizetype i = 0; i < tasks.size(); ++i)
            if (tasks[i].value("id") == gone.value("id"))
                tasks.removeAt(i--);
        notifyTask(c.world, gone, QStringLiteral("task.deleted"));
        return Reply::json(QJsonValue::Null, 204);
    });

    for (const char* action : {"start", "submit", "hold", "resume", "leave", "decline", "approve", "remind-missing",
                               "return", "reopen", "cancel"}) {
        // One handler serves every action. Each route captures its own copy of the word, because
        // the loop variable is long gone when a request arrives.
        const QString word = QString::fromLatin1(action);
        routes.post("/tasks/:id/" + word + "/", [word](Call& c) {
            QJsonObject* t = taskFor(c);
            if (!t)
                return Reply::notFound();
            if (const auto refused = apply(c, *t, word))
                return *refused;
            changed(c.world, *t);
            return Reply::json(detailJson(c.world, *t, c.userId));
        });
    }

    // The task screen ticks a line; the task form changes its text, its owner and its place.
    routes.patch("/tasks/:id/checklist/:item/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        if (!t)
            return Reply::notFound();
        // Having any of these three keys makes the request an edit, which takes the same right as
        // editing the task; ticking alone has its own, looser rule below.
        const bool edits = c.body.contains("text") || c.body.contains("owner_id") || c.body.contains("position");
        const bool manages = allowedFor(c.world, *t, c.userId).contains("edit");
        if (edits && !manages)
            return Reply::error(403, QStringLiteral("Only the person who gave this task can change its checklist."), {},
                                QStringLiteral("forbidden"));
        // An edit may leave is_done out, but if it is sent it must be a real boolean. A body with
        // only "text" passes, while an empty body, or one with "is_done" as a string, is refused.
        if ((c.body.contains("is_done") || !edits) && !c.body.value("is_done").isBool())
            return Reply::field("is_done", QStringLiteral("Say whether it is done."));
        if (c.body.contains("text") && c.text("text").trimmed().isEmpty())
            return Reply::field("text", QStringLiteral("Write what the item is."));
        QJsonArray list = t->value("checklist").toArray();
        for (int i = 0; i < list.size(); ++i) {
            QJsonObject item = list[i].toObject();
            if (item.value("id").toString() != c.param("item"))
                continue;
            const QString itemOwner = item.value("owner").toString();
            // Someone who does not manage the task may tick only if they are on it, and then only
            // items that have no owner or are their own.
            if (!manages && (!peopleIds(*t).contains(c.userId) || (!itemOwner.isEmpty() && itemOwner != c.userId)))
                return Reply::error(403, QStringLiteral("You cannot tick this item."), {}, QStringLiteral("forbidden"));
            if (c.body.contains("text"))
                item.insert("text", c.text("text").trimmed());
            if (c.body.contains("owner_id"))
                item.insert("owner", c.body.value("owner_id"));
            if (c.body.contains("is_done")) {
                // Unticking clears who did it and when, so those two are set only while the item
                // is done.
                const bool done = c.body.value("is_done").toBool();
                item.insert("is_done", done);
                item.insert("done_by", done ? QJsonValue(c.userId) : QJsonValue(QJsonValue::Null));
                item.insert("done_at", done ? QJsonValue(World::now()) : QJsonValue(QJsonValue::Null));
            }
            if (c.body.contains("position"))
                item.insert("position", c.body.value("position").toInt());
            list[i] = item;
            // The order on screen follows the array, so a new position has no effect until the
            // list is sorted by it. The stable sort keeps items with equal positions in the order
            // they had.
            if (c.body.contains("position")) {
                QList<QJsonObject> sorted;
                for (const QJsonValue& v : list)
                    sorted << v.toObject();
                std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonObject& a, const QJsonObject& b) {
                    return a.value("position").toInt() < b.value("position").toInt();
                });
                list = {};
                for (const QJsonObject& o : sorted)
                    list.append(o);
            }
            t->insert("checklist", list);
            changed(c.world, *t);
            // Replies with the copy changed above rather than list[i], since after sorting that
            // index may hold another item.
            return Reply::json(item);
        }
        return Reply::notFound();
    });

    routes.get("/tasks/:id/events/", [](Call& c) {
        if (!taskFor(c))
            return Reply::notFound();
        QJsonArray out;
        for (const QJsonObject* e : c.world.where(
                 "task_events", [&](const QJsonObject& e) { return e.value("task").toString() == c.param("id"); }))
            out.append(QJsonObject{{"id", e->value("id")},
                                   {"type", e->value("type")},
                                   {"actor", briefOrNull(c.world, e->value("actor"))},
                                   {"note", e->value("note").toString()},
                                   {"created_at", e->value("created_at")}});
        return Reply::json(out);
    });

    routes.get("/tasks/:id/comments/", [](Call& c) {
        if (!taskFor(c))
            return Reply::notFound();
        QJsonArray out;
        for (QJsonObject* n : c.world.where(
                 "task_comments", [&](const QJsonObject& n) { return n.value("task").toString() == c.param("id"); }))
            out.append(commentJson(c.world, *n));
        // The reply has the shape of a paged list, but all notes come at once, so next and
        // previous are always null.
        return Reply::json(QJsonObject{
            {"count", out.size()}, {"next", QJsonValue::Null}, {"previous", QJsonValue::Null}, {"results", out}});
    });

    routes.post("/tasks/:id/comments/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        if (!t)
            return Reply::notFound();
        const QString body = c.text("body").trimmed();
        if (body.isEmpty())
            return Reply::field("body", QStringLiteral("Write something first."));
        QJsonObject n =
            c.world.insert("task_comments", {{"task", c.param("id")}, {"author", c.userId}, {"body", body}}, "k");
        // A named list: a range over `temporary << x` would outlive the temporary.
        QStringList told = peopleIds(*t);
        told << t->value("created_by").toString();
        // A creator who is also on the task would otherwise get two notices for one note. The
        // writer may still be in the list, and tell leaves them out.
        told.removeDuplicates();
        for (const QString& person : told)
            tell(c.world, *t, person, "task_comment", firstName(c.world, c.userId) + " wrote a note", c.userId);
        changed(c.world, *t);
        return Reply::json(commentJson(c.world, n), 201);
    });

    routes.del("/tasks/:id/comments/:note/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        QJsonObject* n = c.world.find("task_comments", c.param("note"));
        // Membership was checked only for the task in the path, so the note must belong to that
        // same task; one from another task counts as not found.
        if (!t || !n || n->value("task").toString() != c.param("id"))
            return Reply::notFound();
        if (n->value("author").toString() != c.userId)
            return Reply::forbidden();
        const QDateTime at = QDateTime::fromString(n->value("created_at").toString(), Qt::ISODate);
        // Only the author gets this far, and only for 15 minutes: a note from 10:00 can be removed
        // at 10:14 but not at 10:16.
        if (at.addSecs(15 * 60) < QDateTime::currentDateTimeUtc())
            return Reply::error(400, QStringLiteral("A note can be removed only in its first 15 minutes."));
        Table& notes = c.world.table("task_comments");
        for (qsizetype i = 0; i < notes.size(); ++i)
            if (notes[i].value("id").toString() == c.param("note"))
                notes.removeAt(i--);
        changed(c.world, *t);
        return Reply::json(QJsonValue::Null, 204);
    });

    routes.get("/tasks/:id/reminders/", [](Call& c) {
        if (!taskFor(c))
            return Reply::notFound();
        QJsonArray out;
        for (const QJsonObject* r : c.world.where(
                 "task_reminders", [&](const QJsonObject& r) { return r.value("task").toString() == c.param("id"); }))
            out.append(reminderJson(c.world, *r, c.userId));
        return Reply::json(out);
    });

    routes.post("/tasks/:id/reminders/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        if (!t)
            return Reply::notFound();
        QJsonObject r{{"task", c.param("id")}, {"kind", "custom"}, {"owner", c.userId}};
        if (c.body.value("before_minutes").isDouble()) {
            // A reminder set as minutes before is counted back from the due time by reminderJson,
            // so without a due time there would be nothing to count from.
            if (t->value("due_time").toString().isEmpty())
                return Reply::field("before_minutes", QStringLiteral("The task has no due time."));
            r.insert("before_minutes", c.body.value("before_minutes").toInt());
        } else if (c.body.value("remind_at").isString()) {
            r.insert("remind_at", c.body.value("remind_at"));
        } else {
            return Reply::field("remind_at", QStringLiteral("Choose when."));
        }
        r = c.world.insert("task_reminders", r, "r");
        changed(c.world, *t);
        return Reply::json(reminderJson(c.world, r, c.userId), 201);
    });

    routes.del("/tasks/:id/reminders/:rid/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        QJsonObject* r = c.world.find("task_reminders", c.param("rid"));
        if (!t || !r || r->value("task").toString() != c.param("id"))
            return Reply::notFound();
        // Tested before the owner, so that an automatic reminder gets this answer whoever asks.
        if (r->value("kind").toString() == u"auto")
            return Reply::error(400, QStringLiteral("This reminder is the system's own."));
        if (r->value("owner").toString() != c.userId)
            return Reply::error(403, QStringLiteral("This reminder is someone else's."), {},
                                QStringLiteral("forbidden"));
        Table& list = c.world.table("task_reminders");
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].value("id").toString() == c.param("rid"))
                list.removeAt(i--);
        changed(c.world, *t);
        return Reply::json(QJsonValue::Null, 204);
    });

    routes.post("/tasks/:id/attachments/", [](Call& c) {
        QJsonObject* t = taskFor(c);
        if (!t)
            return Reply::notFound();
        if (!peopleIds(*t).contains(c.userId) && !allowedFor(c.world, *t, c.userId).contains("edit"))
            return Reply::error(403, QStringLiteral("Only the people on this task can add files to it."), {},
                                QStringLiteral("forbidden"));
        const Multipart form = readMultipart(c.rawBody);
        if (form.fileName.isEmpty())
            return Reply::field("file", QStringLiteral("Choose a file."));
        const QString fileId = c.world.newId("f");
        uploads().insert(fileId, {form.fileName, form.fileBytes});
        const QString lower = form.fileName.toLower();
        // Judged by the file name's ending alone, in any letter case: "photo.PNG" counts as an
        // image, and the bytes are not looked at.
        const bool image = lower.endsWith(".png") || lower.endsWith(".jpg") || lower.endsWith(".jpeg")
            || lower.endsWith(".gif") || lower.endsWith(".bmp");
        const QString now = World::now();
        // This is the stored form, with the uploader as a plain id; fileJson turns it into a
        // person for the reply. The url must keep matching the media route below, which finds the
        // file again by this id.
        const QJsonObject file{{"id", fileId},
                               {"name", form.fileName},
                               {"size", int(form.fileBytes.size())},
                               {"is_image", image},
                               {"url", "/api/media/task-files/" + fileId},
                               {"uploaded_by", c.userId},
                               {"created_at", now}};
        const QJsonObject a{{"id", c.world.newId("a")},
                            {"file", file},
                            {"is_proof", form.fields.value("is_proof") == u"true"},
                            {"created_at", now}};
        QJsonArray list = t->value("attachments").toArray();
        list.append(a);
        t->insert("attachments", list);
        changed(c.world, *t);
        return Reply::json(QJsonObject{{"id", a.value("id")},
                                       {"file", fileJson(c.world, file)},
                                       {"is_proof", a.value("is_proof")},
                                       {"created_at", now}},
                           201);
    });

    routes.get("/api/media/task-files/:file", [](Call& c) {
        const QString id = c.param("file");
        // A file is found through the task that holds it, and that task supplies the organisation
        // given to serveFile. Once the task is deleted its files are no longer found, even though
        // uploaded bytes stay in memory.
        for (const QJsonObject& t : c.world.table("tasks"))
            for (const QJsonValue& v : t.value("attachments").toArray()) {
                const QJsonObject f = v.toObject().value("file").toObject();
                if (f.value("id").toString() != id)
                    continue;
                const QString org = t.value("org").toString();
                // Bytes uploaded in this run are returned as they came. They must be tried first,
                // or an uploaded file would be replaced by one made from its name.
                if (uploads().contains(id))
                    return serveFile(c, org, uploads().value(id).second, "application/octet-stream");
                // A seeded file: its name tells what to make.
                const QString name = f.value("name").toString();
                if (f.value("is_image").toBool())
                    return serveFile(c, org, pictureBytes(name), "image/png");
                // The body is only a PDF header, the file's name on a comment line and an end
                // mark, so there are no pages in it.
                return serveFile(c, org, "%PDF-1.4\n% " + name.toUtf8() + "\n%%EOF\n", "application/pdf");
            }
        return Reply::notFound();
    });
}

} // namespace demo::task

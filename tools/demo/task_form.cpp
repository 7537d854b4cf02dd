// What the task form reads and writes: the running projects and their steps, one task to
// edit, the new task of either list, the reassignment, the task's own fields, its checklist
// line by line and its reminders. Bad input is refused with messages under the form's fields.
#include "demo.h"
#include "records.h"

#include <QDate>
#include <QJsonArray>
#include <QTime>

#include <variant>

namespace demo::task_form {
namespace {

// Gives one brief per id, in the same order. An id that no person has still gives a brief, with an
// empty name and e-mail, so the list keeps its length.
QJsonArray briefs(World& w, const QJsonArray& ids)
{
    QJsonArray out;
    for (const QJsonValue& id : ids)
        out.append(w.brief(id.toString()));
    return out;
}

// A missing, null or non-string id reads as empty text and becomes null. World::brief would
// instead make an object with empty fields of it, which does not read as nobody.
QJsonValue briefOrNull(World& w, const QJsonValue& id)
{
    return id.toString().isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(w.brief(id.toString()));
}

// The short form of a step inside a task. An id without a record gives an empty object, so the
// task then carries an empty "step" rather than none.
QJsonObject stepRef(World& w, const QString& stepId)
{
    const QJsonObject* s = w.find("plan_steps", stepId);
    if (!s)
        return {};
    return {{"id", s->value("id")},       {"name", s->value("name")}, {"position", s->value("position")},
            {"track", s->value("track")}, {"kind", s->value("kind")}, {"state", s->value("state")}};
}

// Turns a stored task, which holds ids, into the one the client gets, with small objects for its
// project, step and people. It works on a copy: written back into the table, the result would put
// objects where followDoers and the next call of this function expect ids.
QJsonObject taskJson(World& w, const QJsonObject& t)
{
    QJsonObject out = t;
    const QJsonObject* p = w.find("projects", t.value("project").toString());
    // A task stored with a project id that finds no record is shown under a grey "General"
    // project, with the id left as stored. createTask relies on this when an organisation has no
    // general project.
    out.insert("project",
               p ? QJsonObject{{"id", p->value("id")}, {"name", p->value("name")}, {"color", p->value("color")}}
                 : QJsonObject{{"id", t.value("project")}, {"name", "General"}, {"color", "#888888"}});
    // A task without a step has no such key at all, not a null one.
    if (t.value("step").toString().isEmpty())
        out.remove("step");
    else
        out.insert("step", stepRef(w, t.value("step").toString()));
    out.insert("assignee", w.brief(t.value("assignee").toString()));
    out.insert("co_workers", briefs(w, t.value("co_workers").toArray()));
    out.insert("created_by", w.brief(t.value("created_by").toString()));
    out.insert("checker", briefOrNull(w, t.value("checker")));
    QJsonArray lines;
    int done = 0;
    for (const QJsonValue& v : t.value("checklist").toArray()) {
        QJsonObject line = v.toObject();
        line.insert("done_by", briefOrNull(w, line.value("done_by")));
        line.insert("owner", briefOrNull(w, line.value("owner")));
        // Both counts are taken from the lines at each call, so no stored number can drift from
        // them: three lines with two ticked give a total of 3 and 2 done.
        done += line.value("is_done").toBool() ? 1 : 0;
        lines.append(line);
    }
    out.insert("checklist", lines);
    out.insert("checklist_total", lines.size());
    out.insert("checklist_done", done);
    // Only a default: a list stored on the record itself wins.
    if (!out.contains("allowed_actions"))
        out.insert("allowed_actions", QJsonArray{"edit", "delete"});
    if (!out.contains("created_at"))
        out.insert("created_at", World::now());
    // Has to follow the created_at step, whose value it takes over when the record has no
    // updated_at.
    if (!out.contains("updated_at"))
        out.insert("updated_at", out.value("created_at"));
    return out;
}

bool isMember(World& w, const QString& org, const QString& userId) { return w.membership(org, userId) != nullptr; }

// The messages under the form's fields for a new task's or a change's people, checker and day.
QJsonObject judge(World& w, const QString& org, const QJsonObject& body, bool creating)
{
    // Each failing field gets a list with one message, and a later insert under the same key
    // replaces the earlier one. An empty object means the input passed; callers test for that
    // before they store anything.
    QJsonObject fields;
    // A title is judged when it is sent, so a change that leaves it out passes. One of spaces
    // alone counts as empty.
    if (body.contains("title") && body.value("title").toString().trimmed().isEmpty())
        fields.insert("title", QJsonArray{"Say what needs to be done."});
    if (creating && !isMember(w, org, body.value("assignee_id").toString()))
        fields.insert("assignee_id", QJsonArray{"Choose someone in the company."});
    // Those who would do the task, for keeping the checker apart from them. Only a new task is
    // held against this list; the patch route makes that test itself with the task's stored
    // assignee.
    QStringList doers{body.value("assignee_id").toString()};
    for (const QJsonValue& id : body.value("co_worker_ids").toArray()) {
        if (!isMember(w, org, id.toString()))
            fields.insert("co_worker_ids", QJsonArray{"Everyone must be in the company."});
        doers << id.toString();
    }
    const QString checker = body.value("checker_id").toString();
    if (!checker.isEmpty() && (!isMember(w, org, checker) || (creating && doers.contains(checker))))
        fields.insert("checker_id", QJsonArray{"Choose someone who is not doing the task."});
    // No due date is fine. The earliest day that passes is yesterday by the local clock: on the
    // 10th, the 9th is taken and the 8th refused.
    if (const QString due = body.value("due_date").toString(); !due.isEmpty()) {
        const QDate day = QDate::fromString(due, Qt::ISODate);
        if (!day.isValid() || day < QDate::currentDate().addDays(-1))
            fields.insert("due_date", QJsonArray{"Pick a day from today on."});
    }
    // Times such as "24:00" or "12:60" are refused. The message stands under due_date too, in
    // place of one about the day.
    if (const QString t = body.value("due_time").toString(); !t.isEmpty() && !QTime::fromString(t, "HH:mm").isValid())
        fields.insert("due_date", QJsonArray{"The time is not a time of day."});
    return fields;
}

// Builds the lines of a new task from the client's. Ids are made here and positions count from 0
// in the order given; an id or an is_done in the input is ignored, so each line starts open.
QJsonArray checklistOf(World& w, const QJsonArray& lines)
{
    QJsonArray out;
    int i = 0;
    for (const QJsonValue& v : lines) {
        const QJsonObject line = v.toObject();
        out.append(QJsonObject{{"id", w.newId("ci")},
                               {"text", line.value("text").toString().trimmed()},
                               {"is_done", false},
                               {"position", i++},
                               {"owner", line.value("owner_id")}});
    }
    return out;
}

// Serves both creating routes, which have already checked that the user belongs to the
// organisation. An empty projectId means a task of no project. A project that does not exist is
// answered before any field messages, and nothing is stored while a message stands.
Reply createTask(Call& c, const QString& org, const QString& projectId)
{
    const QJsonObject& b = c.body;
    QJsonObject fields = judge(c.world, org, b, true);
    const QJsonObject* project = c.world.find("projects", projectId);
    if (!projectId.isEmpty()) {
        if (!project)
            return Reply::notFound();
        const QString step = b.value("step_id").toString();
        // An internal project takes tasks without a step; any other kind needs one.
        if (step.isEmpty() && project->value("kind").toString() != QLatin1String("internal"))
            fields.insert("step_id", QJsonArray{"Choose the step this task belongs to."});
        else if (!step.isEmpty() && !c.world.find("plan_steps", step))
            fields.insert("step_id", QJsonArray{"That step is not in this project."});
    }
    if (!fields.isEmpty())
        return Reply::fields(fields);
    // A task of no project belongs to the organisation's general project.
    QString home = projectId;
    // If no project of the organisation is marked general, home stays empty and the task is stored
    // with the word "general" for its project.
    if (home.isEmpty())
        if (const QJsonObject* general = c.world.first("projects", [&](const QJsonObject& p) {
                return p.value("org").toString() == org && p.value("general").toBool();
            }))
            home = general->value("id").toString();
    // The returned copy has the id and created_at that insert adds, which the notice and the reply
    // below need. Values absent from the body are undefined, and QJsonObject leaves out a key with
    // an undefined value, so those keys are simply not stored.
    const QJsonObject task =
        c.world.insert("tasks",
                       QJsonObject{{"org", org},
                                   {"project", home.isEmpty() ? QJsonValue("general") : QJsonValue(home)},
                                   {"step", b.value("step_id")},
                                   {"quotation", b.value("quotation_id")},
                                   {"title", b.value("title").toString().trimmed()},
                                   {"description", b.value("description").toString()},
                                   {"status", "todo"},
                                   {"priority", b.value("priority").toString("none")},
                                   {"assignee", b.value("assignee_id")},
                                   {"co_workers", b.value("co_worker_ids").toArray()},
                                   {"created_by", c.userId},
                                   {"checker", b.value("checker_id")},
                                   {"needs_approval", b.value("needs_approval").toBool(true)},
                                   {"due_date", b.value("due_date")},
                                   {"due_time", b.value("due_time")},
                                   {"take_part", b.value("take_part").toString("everyone")},
                                   {"checklist_mode", b.value("checklist_mode").toString("common")},
                                   {"checklist", checklistOf(c.world, b.value("checklist").toArray())}},
                       "t");
    c.world.log("task given: " + task.value("title").toString());
    notifyTask(c.world, task);
    // Whoever gives a task to themselves gets no notice of it.
    if (b.value("assignee_id").toString() != c.userId)
        c.world.addNotice(b.value("assignee_id").toString(), org, "task_assigned", "New task for you",
                          task.value("title").toString(), c.userId, QStringLiteral("task"),
                          task.value("id").toString());
    return Reply::json(taskJson(c.world, task), 201);
}

void changed(Call& c, const QJsonObject& task) { notifyTask(c.world, task); }

// The task when the user may change it (its "allowed_actions" hold "edit"), else the refusal.
std::variant<QJsonObject*, Reply> editable(Call& c)
{
    // The pointer leads into the table, so what a route inserts through it changes the stored task
    // at once. People outside the organisation get the same reply as for a task that does not
    // exist; a member who may not edit gets the 403.
    QJsonObject* t = c.world.find("tasks", c.param("id"));
    if (!t || !isMember(c.world, t->value("org").toString(), c.userId))
        return Reply::notFound();
    if (!taskActions(c.world, *t, c.userId).contains("edit"))
        return Reply::error(403, QStringLiteral("Only the person who gave this task can change it."), {},
                            QStringLiteral("forbidden"));
    return t;
}

// After a change of doers, a task that has a people list keeps the states of those who stay.
void followDoers(QJsonObject& t)
{
    // Tasks without such a list are left as they are; none is started for them here.
    if (!t.value("people").isArray())
        return;
    // The old entries by user. If A and B did the task and C takes over from A, the new list is C
    // with "not_started" and B with the entry B had; A's entry is dropped.
    QHash<QString, QJsonObject> was;
    for (const QJsonValue& v : t.value("people").toArray())
        was.insert(v.toObject().value("user").toString(), v.toObject());
    // The assignee comes first, then the co-workers in their order. Someone who is both, or is
    // listed twice, gets one entry.
    QStringList ids{t.value("assignee").toString()};
    for (const QJsonValue& v : t.value("co_workers").toArray())
        if (!ids.contains(v.toString()))
            ids << v.toString();
    QJsonArray people;
    for (const QString& id : ids)
        people.append(was.value(id, QJsonObject{{"user", id}, {"state", "not_started"}}));
    t.insert("people", people);
}

} // namespace

DEMO_AREA(task_form)
{
    // The membership test also covers an organisation that does not exist, since it has no
    // members.
    routes.post("/orgs/:org/tasks/", [](Call& c) {
        if (!c.world.membership(c.param("org"), c.userId))
            return Reply::notFound();
        return createTask(c, c.param("org"), {});
    });

    // The organisation comes from the project's record, not from the client, and membership is
    // judged against that one.
    routes.post("/projects/:id/tasks/", [](Call& c) {
        const QJsonObject* p = c.world.find("projects", c.param("id"));
        if (!p || !isMember(c.world, p->value("org").toString(), c.userId))
            return Reply::notFound();
        return createTask(c, p->value("org").toString(), c.param("id"));
    });

    routes.post("/tasks/:id/reassign/", [](Call& c) {
        auto found = editable(c);
        if (Reply* refused = std::get_if<Reply>(&found))
            return *refused;
        QJsonObject* t = std::get<QJsonObject*>(found);
        const QString to = c.text("assignee_id");
        if (!isMember(c.world, t->value("org").toString(), to))
            return Reply::field("assignee_id", "Choose someone in the company.");
        // The new assignee must be in place before followDoers, which builds the people list from
        // it. Nothing has been touched up to here, so a refused reassignment leaves the task as it
        // was.
        t->insert("assignee", to);
        followDoers(*t);
        changed(c, *t);
        if (to != c.userId)
            c.world.addNotice(to, t->value("org").toString(), "task_assigned", "A task was given to you",
                              t->value("title").toString(), c.userId, QStringLiteral("task"),
                              t->value("id").toString());
        return Reply::json(taskJson(c.world, *t));
    });

    routes.patch("/tasks/:id/", [](Call& c) {
        auto found = editable(c);
        if (Reply* refused = std::get_if<Reply>(&found))
            return *refused;
        QJsonObject* t = std::get<QJsonObject*>(found);
        // An assignee_id in the body has no effect on this route: the stored one takes its place
        // here, and the keys copied below do not include it. The assignee changes through the
        // reassign route.
        QJsonObject probe = c.body;
        probe.insert("assignee_id", t->value("assignee"));
        QJsonObject fields = judge(c.world, t->value("org").toString(), probe, false);
        const QString checker = c.text("checker_id");
        // judge leaves this test out for a change, so it is made here against the stored assignee
        // and the co-workers sent along.
        QStringList doers{t->value("assignee").toString()};
        for (const QJsonValue& v : c.body.value("co_worker_ids").toArray())
            doers << v.toString();
        if (!checker.isEmpty() && doers.contains(checker))
            fields.insert("checker_id", QJsonArray{"Choose someone who is not doing the task."});
        if (c.body.contains("step_id") && !c.world.find("plan_steps", c.text("step_id")))
            fields.insert("step_id", QJsonArray{"That step is not in this project."});
        if (!fields.isEmpty())
            return Reply::fields(fields);
        // The names in the body on the left, those in the record on the right. Anything not
        // listed, such as "status" or "people", is ignored.
        const QList<std::pair<const char*, const char*>> keys{{"title", "title"},
                                                              {"description", "description"},
                                                              {"priority", "priority"},
                                                              {"co_worker_ids", "co_workers"},
                                                              {"due_date", "due_date"},
                                                              {"due_time", "due_time"},
                                                              {"step_id", "step"},
                                                              {"checker_id", "checker"},
                                                              {"needs_approval", "needs_approval"},
                                                              {"take_part", "take_part"},
                                                              {"checklist_mode", "checklist_mode"}};
        // An absent key keeps the stored value, while a null one overwrites it: a due_date of null
        // passes judge and clears the day. This runs after all checks, so a refused change is not
        // half applied.
        for (const auto& [from, to] : keys)
            if (c.body.contains(from))
                t->insert(to, c.body.value(from));
        followDoers(*t);
        changed(c, *t);
        return Reply::json(taskJson(c.world, *t));
    });

    routes.post("/tasks/:id/checklist/", [](Call& c) {
        auto found = editable(c);
        if (Reply* refused = std::get_if<Reply>(&found))
            return *refused;
        QJsonObject* t = std::get<QJsonObject*>(found);
        const QString text = c.text("text").trimmed();
        if (text.isEmpty())
            return Reply::field("text", "Write what the item is.");
        QJsonArray lines = t->value("checklist").toArray();
        // Without a usable position the line goes to the end, and others are pulled into range.
        // With three lines, no position or 9 gives 3, -1 gives 0, and 1 puts it between the first
        // and the second.
        const int at = qBound(0, c.body.value("position").toInt(int(lines.size())), int(lines.size()));
        const QJsonObject line{{"id", c.world.newId("ci")},
                               {"text", text},
                               {"is_done", false},
                               {"position", at},
                               {"owner", c.body.value("owner_id")}};
        lines.insert(at, line);
        // The lines after the new one have moved by one, so all are numbered again to match their
        // index. The objects are copies and have to be written back, as does the whole array after
        // the loop.
        for (int i = 0; i < lines.size(); ++i) {
            QJsonObject l = lines[i].toObject();
            l.insert("position", i);
            lines[i] = l;
        }
        t->insert("checklist", lines);
        changed(c, *t);
        return Reply::json(line, 201);
    });

    routes.del("/tasks/:id/checklist/:item/", [](Call& c) {
        auto found = editable(c);
        if (Reply* refused = std::get_if<Reply>(&found))
            return *refused;
        QJsonObject* t = std::get<QJsonObject*>(found);
        QJsonArray lines = t->value("checklist").toArray();
        // The loop ends at the first match, as the index no longer fits once a line is gone. An
        // unknown item changes nothing and tells nobody.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].toObject().value("id").toString() == c.param("item")) {
                lines.removeAt(i);
                t->insert("checklist", lines);
                changed(c, *t);
                return Reply::ok();
            }
        return Reply::notFound();
    });
}

} // namespace demo::task_form

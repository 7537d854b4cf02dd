// One project: its overview, plan steps, tasks and plan history, and the owner's changes to it
// (name and client, kind, people, on hold and running again, closing and opening again).
#include "records.h"

namespace demo::project {

namespace {

QString orgOf(const QJsonObject& project) { return project.value("org").toString(); }

// An id that is missing, null, not a string or empty gives JSON null without a lookup, so a reader
// can test for null where there may be nobody, as with a project's checker or an event's actor.
QJsonValue briefOrNull(World& w, const QJsonValue& id)
{
    return id.isString() && !id.toString().isEmpty() ? QJsonValue(w.brief(id.toString()))
                                                     : QJsonValue(QJsonValue::Null);
}

// The pointers lead to the stored records, not to copies: reopening a project writes the steps'
// state through them. The sort is stable, so steps with equal positions keep the order of the
// table query, and a step without a position counts as 0 and comes first.
QList<QJsonObject*> stepsOf(World& w, const QString& projectId)
{
    QList<QJsonObject*> out =
        w.where("plan_steps", [&](const QJsonObject& s) { return s.value("project").toString() == projectId; });
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject* a, const QJsonObject* b) {
        return a->value("position").toInt() < b->value("position").toInt();
    });
    return out;
}

// A task's project is an id in the seed, or a reference once the task list's seed step ran.
QString projectIdOf(const QJsonObject& t)
{
    // Both forms give the same id: "p1" and {"id": "p1"} both return "p1". Anything else gives an
    // empty string.
    const QJsonValue v = t.value("project");
    return v.isObject() ? v.toObject().value("id").toString() : v.toString();
}

QList<QJsonObject*> tasksOf(World& w, const QString& projectId)
{
    return w.where("tasks", [&](const QJsonObject& t) { return projectIdOf(t) == projectId; });
}

// A task is open unless its status is one of these two words, so on_hold, submitted and even a
// missing status count as open.
bool openTask(const QJsonObject& t)
{
    const QString s = t.value("status").toString();
    return s != QLatin1String("done") && s != QLatin1String("cancelled");
}

// Adds to the history that the plan-events route reads back. The step name stays empty for an
// event that concerns the whole project, such as a change of people or a reopening.
void addEvent(World& w, const QString& projectId, const QString& type, const QString& stepName, const QString& actor,
              const QString& note = {})
{
    w.insert(
        "plan_events",
        QJsonObject{{"project", projectId}, {"type", type}, {"step_name", stepName}, {"actor", actor}, {"note", note}},
        QStringLiteral("pe"));
}

// Call this last, after the record is written: it stamps the time and then tells the listeners,
// who may read the project at once. Until the first stamp, projectJson shows created_at as the
// time of the last change.
void changed(World& w, const QString& projectId)
{
    if (QJsonObject* p = w.find("projects", projectId))
        p->insert("updated_at", World::now());
    w.notify("project.changed", {{"project_id", projectId}});
}

// The project when the caller may see it (a member of its organisation), else null.
QJsonObject* visible(Call& c, const QString& id)
{
    QJsonObject* p = c.world.find("projects", id);
    // An unknown project and one of another organisation both give null, and the routes turn both
    // into "not found", so an outsider cannot tell whether the id exists.
    return p && c.world.membership(orgOf(*p), c.userId) ? p : nullptr;
}

// Takes the result of visible() as it is, null included. The null check must come first, since the
// owner check reads the record. Once this returns nullopt the caller may use p without another
// check; a member who is not an owner gets "forbidden" instead of "not found".
std::optional<Reply> refuseUnlessOwner(Call& c, const QJsonObject* p)
{
    if (!p)
        return Reply::notFound();
    if (!c.world.isOwner(orgOf(*p), c.userId))
        return Reply::forbidden();
    return std::nullopt;
}

// Wraps a complete list in the shape of a paged reply: count is the length of the list, and next
// and previous are null because there is no second page.
QJsonObject page(const QJsonArray& results)
{
    return QJsonObject{
        {"count", results.size()}, {"next", QJsonValue::Null}, {"previous", QJsonValue::Null}, {"results", results}};
}

} // namespace

// An owner of the organisation counts as being on the project even without a job on it. The
// helpers are searched only when the owner, manager and checker tests have failed.
bool onProject(World& w, const QJsonObject& p, const QString& userId)
{
    if (w.isOwner(orgOf(p), userId) || idOf(p.value("manager")) == userId || idOf(p.value("checker")) == userId)
        return true;
    for (const QJsonValue& h : p.value("helpers").toArray())
        if (idOf(h) == userId)
            return true;
    return false;
}

QJsonObject stepJson(World& w, const QJsonObject& s, const QString& userId)
{
    const QString id = s.value("id").toString();
    int total = 0, done = 0;
    for (const QJsonObject* t :
         w.where("tasks", [&](const QJsonObject& t) { return t.value("step").toString() == id; })) {
        ++total;
        done += t->value("status").toString() == QLatin1String("done") ? 1 : 0;
    }
    // The figures go into a copy, so they are worked out again at each request and the stored step
    // never holds an old count. dressStep runs after them, on the same copy, for the user who
    // asks.
    QJsonObject out = s;
    out.insert("task_total", total);
    out.insert("task_done", done);
    out.insert("task_open", total - done);
    dressStep(w, out, userId);
    return out;
}

// The banners of a project, from its records at the time of asking.
static QJsonArray warningsOf(World& w, const QJsonObject& p)
{
    QJsonArray out;
    // A closed project shows no banners, whatever its PO or its payments say, so this comes before
    // the other tests.
    if (p.value("status").toString() == QLatin1String("closed"))
        return out;
    // Only a client project can wait for a PO. The kind must match as well as the state.
    if (p.value("kind").toString() == QLatin1String("project")
        && p.value("po_state").toString() == QLatin1String("waiting"))
        out.append(QStringLiteral("The client\u2019s PO is still missing"));
    // The finance record is looked up under the project's own id. A project without one has no
    // late payments.
    int late = 0;
    if (const QJsonObject* f = w.find("finance", p.value("id").toString()))
        for (const QJsonValue& v : f->value("payments").toArray()) {
            const QDate due = QDate::fromString(v.toObject().value("due_date").toString(), Qt::ISODate);
            // A payment is late from the day after its due date: due yesterday and not received
            // counts, due today does not. A date that cannot be read is never late, and a
            // received_on text of any kind settles the payment.
            late +=
                due.isValid() && due < QDate::currentDate() && !v.toObject().value("received_on").isString() ? 1 : 0;
        }
    // One late payment has its own sentence, two or more share the one with the number, and none
    // adds no banner.
    if (late == 1)
        out.append(QStringLiteral("A payment from the client is late"));
    else if (late > 1)
        out.append(QStringLiteral("%1 payments from the client are late").arg(late));
    return out;
}

// The one view of a project that the routes send, both after a change and on reading. Step and
// task figures are counted from the tables here and not stored in the project, so a route only has
// to write its change before it calls this.
QJsonObject projectJson(World& w, const QJsonObject& p, const QString& userId)
{
    const QString id = p.value("id").toString();
    const bool owner = w.isOwner(orgOf(p), userId);
    QJsonArray helpers;
    // Later tests overwrite earlier ones, so the order sets the rank: manager over checker over
    // helper. Someone who is both a helper and the manager gets "manager", and can_change_plan
    // below depends on that.
    QString job;
    for (const QJsonValue& h : p.value("helpers").toArray()) {
        helpers.append(w.brief(h.toString()));
        if (h.toString() == userId)
            job = QStringLiteral("helper");
    }
    if (p.value("checker").toString() == userId)
        job = QStringLiteral("checker");
    if (p.value("manager").toString() == userId)
        job = QStringLiteral("manager");
    int total = 0, finished = 0, working = 0, waiting = 0;
    QJsonArray workingNames, waitingNames;
    for (const QJsonObject* s : stepsOf(w, id)) {
        const QString state = s->value("state").toString();
        // A step left out of the plan must not count in the total, or the project could never
        // reach 100 percent.
        if (state == QLatin1String("left_out"))
            continue;
        ++total;
        if (state == QLatin1String("finished"))
            ++finished;
        else if (state == QLatin1String("waiting_check")) {
            ++waiting;
            waitingNames.append(s->value("name"));
        } else if (state == QLatin1String("in_progress") && s->value("work_started").toBool()
                   && s->value("kind").toString() != QLatin1String("check")) {
            // Being in_progress is not enough: the work must have been started, and a check step
            // is not counted as work. A new project has its first step in_progress with
            // work_started false, so it shows 0 steps working.
            ++working;
            workingNames.append(s->value("name"));
        }
    }
    // A cancelled task is neither open nor done but stays in task_total, so the figures need not
    // add up: of 10 tasks with 6 done and 1 cancelled, open is 3, done is 6 and the total is 10.
    int open = 0, doneTasks = 0, overdue = 0;
    const QList<QJsonObject*> tasks = tasksOf(w, id);
    for (const QJsonObject* t : tasks) {
        if (openTask(*t))
            ++open;
        if (t->value("status").toString() == QLatin1String("done"))
            ++doneTasks;
        // A finished or cancelled task is kept out of the overdue figure here, whatever its due
        // date.
        if (isOverdue(*t) && openTask(*t))
            ++overdue;
    }
    // Closing locks the plan for everybody, owners included. While the project is not closed, the
    // owner and the manager may change it; a helper or checker may not.
    const bool closed = p.value("status").toString() == QLatin1String("closed");
    // Progress is a whole percentage rounded down: 2 of 3 steps finished gives 200 / 3 = 66, and
    // 100 appears only when every counted step is finished. Without steps it is 0, which also
    // avoids dividing by zero. Dates that are not text go out as null, and so does my_job for
    // someone without a job on the project.
    return QJsonObject{
        {"id", id},
        {"org", p.value("org")},
        {"kind", p.value("kind")},
        {"name", p.value("name")},
        {"client", p.value("client").toString()},
        {"color", p.value("color")},
        {"status", p.value("status")},
        {"start_date", p.value("start_date").isString() ? p.value("start_date") : QJsonValue::Null},
        {"due_date", p.value("due_date").isString() ? p.value("due_date") : QJsonValue::Null},
        {"manager", w.brief(p.value("manager").toString())},
        {"helpers", helpers},
        {"checker", briefOrNull(w, p.value("checker"))},
        {"my_job", job.isEmpty() ? QJsonValue::Null : QJsonValue(job)},
        {"can_change_plan", !closed && (owner || job == QLatin1String("manager"))},
        {"progress", total ? finished * 100 / total : 0},
        {"steps_total", total},
        {"steps_done", finished},
        {"steps_working", working},
        {"steps_waiting", waiting},
        {"working_steps", workingNames},
        {"waiting_steps", waitingNames},
        {"task_total", int(tasks.size())},
        {"task_open", open},
        {"task_done", doneTasks},
        {"task_overdue", overdue},
        {"po_state", p.value("po_state").toString()},
        {"warnings", warningsOf(w, p)},
        {"closed_at", p.value("closed_at").isString() ? p.value("closed_at") : QJsonValue::Null},
        {"created_at", p.value("created_at")},
        {"updated_at", p.value("updated_at").isString() ? p.value("updated_at") : p.value("created_at")},
    };
}

// Starts from a copy of the stored task and replaces its ids with small objects, so keys not
// touched here reach the reader as they are stored.
QJsonObject taskCardJson(World& w, const QJsonObject& t)
{
    QJsonObject out = t;
    // A project that is not found still gives an object, with its id and an empty name and colour.
    const QJsonObject* p = w.find("projects", projectIdOf(t));
    out.insert("project",
               QJsonObject{{"id", projectIdOf(t)},
                           {"name", p ? p->value("name") : QJsonValue("")},
                           {"color", p ? p->value("color") : QJsonValue("")}});
    // Unlike the project, a step that is not found becomes null, which is also the answer for a
    // task that belongs to no step.
    const QJsonObject* s = w.find("plan_steps", t.value("step").toString());
    out.insert("step",
               s ? QJsonValue(QJsonObject{{"id", s->value("id")},
                                          {"name", s->value("name")},
                                          {"position", s->value("position")},
                                          {"track", s->value("track")},
                                          {"kind", s->value("kind")},
                                          {"state", s->value("state")}})
                 : QJsonValue(QJsonValue::Null));
    out.insert("assignee", w.brief(t.value("assignee").toString()));
    out.insert("created_by", w.brief(t.value("created_by").toString()));
    QJsonArray coWorkers;
    for (const QJsonValue& id : t.value("co_workers").toArray())
        coWorkers.append(w.brief(idOf(id)));
    out.insert("co_workers", coWorkers);
    out.insert("is_overdue", isOverdue(t));
    checklistFigures(out);
    // The key is put in when the record lacks it, so a reader can go through the list without
    // testing for it first.
    if (!out.contains("allowed_actions"))
        out.insert("allowed_actions", QJsonArray{});
    // This has to come before the updated_at test, which falls back on it. The time is put in the
    // copy only, so a task stored without created_at gets a new one at each request.
    if (!out.value("created_at").isString())
        out.insert("created_at", World::now());
    if (!out.value("updated_at").isString())
        out.insert("updated_at", out.value("created_at"));
    return out;
}

DEMO_AREA(project)
{
    routes.get("/projects/:id/", [](Call& c) {
        QJsonObject* p = visible(c, c.param("id"));
        return p ? Reply::json(projectJson(c.world, *p, c.userId)) : Reply::notFound();
    });

    routes.get("/projects/:id/overview/", [](Call& c) {
        QJsonObject* p = visible(c, c.param("id"));
        if (!p)
            return Reply::notFound();
        const QString id = c.param("id");
        // Index 0 is the material list and index 1 the component list; a kind other than
        // "component" falls under material. Three material lines, one of them not requested, and
        // two requested component lines give lines {3, 2} and open {1, 0}.
        int lines[2] = {0, 0}, open[2] = {0, 0};
        for (const QJsonObject* m :
             c.world.where("materials", [&](const QJsonObject& x) { return x.value("project").toString() == id; })) {
            const int k = m->value("kind").toString() == QLatin1String("component") ? 1 : 0;
            ++lines[k];
            open[k] += m->value("state").toString() == QLatin1String("not_requested") ? 1 : 0;
        }
        QJsonValue last = QJsonValue::Null;
        QString lastDay;
        int meetings = 0;
        for (const QJsonObject* m :
             c.world.where("meetings", [&](const QJsonObject& x) { return x.value("project").toString() == id; })) {
            ++meetings;
            // Days written year first sort as text in calendar order, so no date is parsed. The
            // strict comparison keeps the first of two meetings on the same day. A meeting without
            // a day adds to the count but cannot become the last one, and last stays null if no
            // meeting has a day.
            if (m->value("held_on").toString() > lastDay) {
                lastDay = m->value("held_on").toString();
                QJsonObject meeting = *m;
                meeting.insert("created_by", c.world.brief(m->value("created_by").toString()));
                last = meeting;
            }
        }
        // The keys also act as the filter below: a task whose status has no key here, such as
        // cancelled, is not counted.
        QJsonObject counts{{"todo", 0}, {"in_progress", 0}, {"on_hold", 0}, {"waiting_approval", 0},
                           {"done", 0}, {"overdue", 0}};
        for (const QJsonObject* t : tasksOf(c.world, id)) {
            QString s = t->value("status").toString();
            // The stored word "submitted" is reported as "waiting_approval", so the rename must
            // come before the lookup in counts.
            if (s == QLatin1String("submitted"))
                s = QStringLiteral("waiting_approval");
            if (counts.contains(s))
                counts.insert(s, counts.value(s).toInt() + 1);
        }
        return Reply::json(QJsonObject{
            {"project", projectJson(c.world, *p, c.userId)},
            {"tasks", counts},
            {"purchases", QJsonObject{{"waiting_for_approval", 0}, {"open", 0}}},
            {"lists",
             QJsonObject{{"material", QJsonObject{{"lines", lines[0]}, {"not_requested", open[0]}}},
                         {"component", QJsonObject{{"lines", lines[1]}, {"not_requested", open[1]}}}}},
            {"last_meeting", last},
            {"meeting_count", meetings},
        });
    });

    routes.get("/projects/:id/steps/", [](Call& c) {
        if (!visible(c, c.param("id")))
            return Reply::notFound();
        QJsonArray out;
        for (const QJsonObject* s : stepsOf(c.world, c.param("id")))
            out.append(stepJson(c.world, *s, c.userId));
        return Reply::json(out);
    });

    // "?state=open" or "?status=<word>".
    routes.get("/projects/:id/tasks/", [](Call& c) {
        if (!visible(c, c.param("id")))
            return Reply::notFound();
        // The three filters add up: a task must pass each one that is given. An empty one lets
        // everything through, and a state other than "open" has no effect.
        const QString state = c.query.queryItemValue("state");
        const QString status = c.query.queryItemValue("status");
        const QString step = c.query.queryItemValue("step");
        QJsonArray out;
        for (const QJsonObject* t : tasksOf(c.world, c.param("id"))) {
            if (state == QLatin1String("open") && !openTask(*t))
                continue;
            if (!status.isEmpty() && t->value("status").toString() != status)
                continue;
            if (!step.isEmpty() && t->value("step").toString() != step)
                continue;
            out.append(taskCardJson(c.world, *t));
        }
        return Reply::json(page(out));
    });

    routes.get("/projects/:id/plan-events/", [](Call& c) {
        if (!visible(c, c.param("id")))
            return Reply::notFound();
        const QString id = c.param("id");
        QList<QJsonObject*> events =
            c.world.where("plan_events", [&](const QJsonObject& e) { return e.value("project").toString() == id; });
        // Newest first.
        std::stable_sort(events.begin(), events.end(), [](const QJsonObject* a, const QJsonObject* b) {
            // The times are compared as text, which follows time order as long as they share one
            // format and zone. Events with equal times keep the order of the table query.
            return a->value("created_at").toString() > b->value("created_at").toString();
        });
        QJsonArray out;
        for (const QJsonObject* e : events) {
            // The actor's id is replaced in a copy, so the stored event keeps the plain id.
            QJsonObject x = *e;
            x.insert("actor", briefOrNull(c.world, e->value("actor")));
            out.append(x);
        }
        return Reply::json(page(out));
    });

    // The tests on name, status and people all come before the first write, so a refused request
    // leaves the project as it was. Keep new tests above the people block's inserts.
    routes.patch("/projects/:id/", [](Call& c) {
        QJsonObject* p = visible(c, c.param("id"));
        if (auto refused = refuseUnlessOwner(c, p))
            return *refused;
        const QString id = c.param("id");
        // A body without a name leaves the name alone; a name that is present but blank is
        // refused.
        if (c.body.contains("name") && c.text("name").trimmed().isEmpty())
            return Reply::field("name", "Give the project a name.");
        // Only holding and continuing go through here. A closed project has to use the reopen
        // route, which also asks for a reason, clears closed_at and resets the closing step.
        if (c.body.contains("status")) {
            const QString s = c.text("status");
            if (s != QLatin1String("on_hold") && s != QLatin1String("active"))
                return Reply::field("status", "Choose on hold or active.");
            if (p->value("status").toString() == QLatin1String("closed"))
                return Reply::error(400, "A closed project is opened again, not continued.");
        }
        // A manager_id in the body means the whole set of people is replaced: leaving out
        // checker_id removes the checker, and for an internal project leaving out helper_ids
        // empties the helpers. Without manager_id, the other two are ignored.
        if (c.body.contains("manager_id")) {
            const QString manager = c.text("manager_id");
            const QJsonArray helpers = c.body.value("helper_ids").toArray();
            const QString checker = c.text("checker_id");
            if (!c.world.membership(orgOf(*p), manager))
                return Reply::field("manager_id", "Choose a manager from the team.");
            // An internal project may do without helpers, and its checker may also be its manager
            // or a helper.
            if (p->value("kind").toString() != QLatin1String("internal")) {
                if (helpers.isEmpty())
                    return Reply::field("helper_ids", "Choose at least one helper.");
                if (checker == manager || helpers.contains(QJsonValue(checker)))
                    return Reply::field("checker_id",
                                        "The checker cannot be the manager or a helper of the same project.");
            }
            p->insert("manager", manager);
            p->insert("helpers", helpers);
            p->insert("checker", checker.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(checker));
            addEvent(c.world, id, "people", {}, c.userId);
        }
        // Only keys present in the body are written, so a request that changes one of them leaves
        // the others alone.
        for (const char* key : {"name", "client", "status"})
            if (c.body.contains(key))
                p->insert(key, c.text(key).trimmed());
        changed(c.world, id);
        return Reply::json(projectJson(c.world, *p, c.userId));
    });

    routes.post("/projects/:id/kind/", [](Call& c) {
        QJsonObject* p = visible(c, c.param("id"));
        if (auto refused = refuseUnlessOwner(c, p))
            return *refused;
        const QString kind = c.text("kind");
        if (kind == QLatin1String("internal")) {
            // Leaving the client kind clears the PO state, so no PO is waited for. The client's
            // name stays in the record.
            p->insert("kind", "internal");
            p->insert("po_state", "");
        } else if (kind == QLatin1String("project")) {
            // The client and the PO state are both replaced from the body. With po_needed true the
            // state becomes "waiting" and the missing PO banner appears in this very reply.
            p->insert("kind", "project");
            p->insert("client", c.text("client").trimmed());
            p->insert("po_state", c.body.value("po_needed").toBool() ? "waiting" : "");
        } else {
            return Reply::field("kind", "Choose internal or a client project.");
        }
        changed(c.world, c.param("id"));
        return Reply::json(projectJson(c.world, *p, c.userId));
    });

    routes.post("/projects/:id/reopen/", [](Call& c) {
        QJsonObject* p = visible(c, c.param("id"));
        if (auto refused = refuseUnlessOwner(c, p))
            return *refused;
        // The reason is required because it is kept as the note of the "reopened" event.
        if (c.text("reason").trimmed().isEmpty())
            return Reply::field("reason", "Say why it opens again.");
        if (p->value("status").toString() != QLatin1String("closed"))
            return Reply::error(400, "This project is not closed.");
        // The project becomes active even if it was on hold before it was closed.
        p->insert("status", "active");
        p->remove("closed_at");
        // Only the closing step goes back, so the other work stays finished. With five steps all
        // finished, one of them the closing step, progress falls from 100 to 4 * 100 / 5 = 80.
        for (QJsonObject* s : stepsOf(c.world, c.param("id")))
            if (s->value("kind").toString() == QLatin1String("close"))
                s->insert("state", "not_started");
        addEvent(c.world, c.param("id"), "reopened", {}, c.userId, c.text("reason").trimmed());
        changed(c.world, c.param("id"));
        return Reply::json(projectJson(c.world, *p, c.userId));
    });
}

} // namespace demo::project

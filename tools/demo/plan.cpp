// A project's plan: one step and its files, and every change to steps (add, move, rename,
// remove, hand in, approve, send back, finish, open again, leave out, bring back, add a file).
// What a step allows follows its kind and state; people on a step are kept as briefs.
#include "records.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>

namespace demo::plan {

namespace {

// Returns pointers to the stored steps, so writing through them changes the plan itself. Don't
// keep them across an insert into or a removal from plan_steps. Steps with equal positions keep
// their table order, and a missing position counts as 0 and sorts first.
QList<QJsonObject*> planOf(World& w, const QString& projectId)
{
    QList<QJsonObject*> out =
        w.where("plan_steps", [&](const QJsonObject& s) { return s.value("project").toString() == projectId; });
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject* a, const QJsonObject* b) {
        return a->value("position").toInt() < b->value("position").toInt();
    });
    return out;
}

// Positions 1..n in the given order, the closing step last.
void renumber(QList<QJsonObject*> order)
{
    // Moves the closing step behind the others without disturbing their order: [A, close, B]
    // becomes A 1, B 2, close 3. The list is a copy, but its pointers lead to the stored steps, so
    // the new positions land in the table.
    std::stable_partition(order.begin(), order.end(),
                          [](const QJsonObject* s) { return s->value("kind").toString() != QLatin1String("close"); });
    int n = 0;
    for (QJsonObject* s : order)
        s->insert("position", ++n);
}

// Adds one line to the project's history. It keeps the step's name as text rather than its id, so
// the line still reads properly after the step is renamed or removed.
void note(World& w, const QString& projectId, const QString& type, const QString& stepName, const QString& actor,
          const QString& text = {})
{
    w.insert(
        "plan_events",
        QJsonObject{{"project", projectId}, {"type", type}, {"step_name", stepName}, {"actor", actor}, {"note", text}},
        QStringLiteral("pe"));
}

// Call this last, once all the changes are stored: listeners may fetch the project as soon as they
// hear the event.
void changed(World& w, const QString& projectId)
{
    if (QJsonObject* p = w.find("projects", projectId))
        p->insert("updated_at", World::now());
    w.notify("project.changed", {{"project_id", projectId}});
}

// Either both pointers are set or both are null, so handlers test only step before using project.
// They point at the stored records, and a handler's inserts through them are the actual change.
struct Found {
    QJsonObject* step = nullptr;
    QJsonObject* project = nullptr;
};

// The step and its project when the caller is a member of the project's organisation.
Reply refusedStep()
{
    return Reply::error(403, QStringLiteral("Only the project's people can do that with its plan."), {},
                        QStringLiteral("forbidden"));
}

// A missing step, a missing project and a caller outside the organisation all end in a null step,
// which the handlers answer with "not found". This only proves membership; what the caller may do
// to the step is decided by stepActions.
Found stepFor(Call& c)
{
    Found f;
    f.step = c.world.find("plan_steps", c.param("id"));
    QJsonObject* p = f.step ? c.world.find("projects", f.step->value("project").toString()) : nullptr;
    if (p && c.world.membership(p->value("org").toString(), c.userId))
        f.project = p;
    else
        f.step = nullptr;
    return f;
}

// Anything other than "done" or "cancelled" counts as open, including a missing status. One such
// task keeps the closing step from being finished.
bool openTask(const QJsonObject& t)
{
    const QString s = t.value("status").toString();
    return s != QLatin1String("done") && s != QLatin1String("cancelled");
}

QString state(const QJsonObject& s) { return s.value("state").toString(); }

// Uploaded step files of this run, by file id: (name, bytes).
QHash<QString, std::pair<QString, QByteArray>>& stepUploads()
{
    // A function-local static, so the bytes last as long as the process and are not part of the
    // world's tables. The step itself stores only the file's details.
    static QHash<QString, std::pair<QString, QByteArray>> files;
    return files;
}

QByteArray picture(const QString& name) { return pictureBytes(name, "#B8C4C9", "#3A4A5B"); }

// Accepts an id or a ready brief. An id is looked up, an object passes through unchanged, and
// anything else, including an empty string, becomes null. Running it twice on the same value
// therefore does no harm.
QJsonValue briefOf(World& w, const QJsonValue& v)
{
    if (v.isString() && !v.toString().isEmpty())
        return w.brief(v.toString());
    return v.isObject() ? v : QJsonValue(QJsonValue::Null);
}

} // namespace

// Says what the step's kind and state allow, whoever is asking. The overload below narrows this to
// one user, and the action routes compare the two to tell "not now" from "not you".
QJsonArray stepActions(World& w, const QJsonObject& s)
{
    const QJsonObject* p = w.find("projects", s.value("project").toString());
    // A closed project freezes its whole plan: no step offers any action, not even reopening the
    // closing step.
    if (p && p->value("status").toString() == QLatin1String("closed"))
        return {};
    const QString kind = s.value("kind").toString();
    const QString st = state(s);
    QStringList a;
    // The closing step never offers move, remove or leave_out, which keeps it in the plan and in
    // last place. Once finished it offers nothing.
    if (kind == QLatin1String("close")) {
        if (st != QLatin1String("finished"))
            a << "finish"
              << "rename";
        return QJsonArray::fromStringList(a);
    }
    // State is tested before kind, so a left-out, finished or waiting step offers the same words
    // whatever its kind. Only after that does a work step with needs_check get hand_in in place of
    // finish, so it can't be finished without a check.
    if (st == QLatin1String("left_out"))
        a << "bring_back"
          << "remove"
          << "move";
    else if (st == QLatin1String("finished"))
        a << "reopen"
          << "rename"
          << "move";
    else if (st == QLatin1String("waiting_check"))
        a << "approve"
          << "rename"
          << "move";
    else if (kind == QLatin1String("work") && s.value("needs_check").toBool())
        a << "hand_in"
          << "rename"
          << "leave_out"
          << "remove"
          << "move";
    else
        a << "finish"
          << "rename"
          << "leave_out"
          << "remove"
          << "move";
    return QJsonArray::fromStringList(a);
}

// Filters the step's actions by the caller's part in the project. The owner and the manager get
// all of them, a helper only finish and hand_in, the checker only approve. For a work step in
// progress that needs a check, a helper is left with just hand_in. Without a project the result is
// empty.
QJsonArray stepActions(World& w, const QJsonObject& s, const QString& userId)
{
    const QJsonObject* p = w.find("projects", s.value("project").toString());
    if (!p)
        return {};
    const bool owner = w.isOwner(p->value("org").toString(), userId);
    const bool manager = idOf(p->value("manager")) == userId;
    bool helper = false;
    // Goes through idOf, as do the manager and the checker, because people may be stored as briefs
    // rather than plain ids.
    for (const QJsonValue& h : p->value("helpers").toArray())
        helper = helper || idOf(h) == userId;
    const bool checker = idOf(p->value("checker")) == userId;
    QJsonArray out;
    for (const QJsonValue& word : stepActions(w, s)) {
        const QString a = word.toString();
        const bool may =
            owner || manager || ((a == u"finish" || a == u"hand_in") && helper) || (a == u"approve" && checker);
        if (may)
            out.append(word);
    }
    return out;
}

// Prepares a step for one reader: fills in what they may do and swaps ids of people for briefs. It
// writes into the object it is given, so a stored step passed in directly would keep this user's
// allowed_actions.
void dressStep(World& w, QJsonObject& s, const QString& userId)
{
    s.insert("allowed_actions", stepActions(w, s, userId));
    for (const char* key : {"handed_in_by", "checked_by", "finished_by"})
        s.insert(key, briefOf(w, s.value(QLatin1String(key))));
    QJsonArray files;
    // Values read from a JSON array are copies, so each attachment and its file are changed, put
    // back and gathered in a new array that replaces the old one.
    for (const QJsonValue& v : s.value("attachments").toArray()) {
        QJsonObject a = v.toObject();
        QJsonObject f = a.value("file").toObject();
        f.insert("uploaded_by", briefOf(w, f.value("uploaded_by")));
        a.insert("file", f);
        files.append(a);
    }
    s.insert("attachments", files);
    // Gives readers an array in every case, so they need not handle a missing key.
    if (!s.contains("blockers"))
        s.insert("blockers", QJsonArray{});
}

DEMO_SEED(plan)
{
    // Details of seeded steps (people, notes, files) and the new steps' places.
    for (const QJsonObject& d : world.table("step_details"))
        if (QJsonObject* s = world.find("plan_steps", d.value("id").toString()))
            for (auto it = d.begin(); it != d.end(); ++it)
                s->insert(it.key(), it.value());
    // The details are now merged into the steps, overwriting keys of the same name, and this table
    // has no further use.
    world.table("step_details").clear();
    // Seed data can say "today" instead of a fixed day, so the approval looks fresh whenever the
    // demo starts.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (QJsonObject& s : world.table("plan_steps"))
        if (s.value("client_approved_on").toString() == QLatin1String("today"))
            s.insert("client_approved_on", today);
    QStringList projects;
    for (const QJsonObject& s : world.table("plan_steps"))
        if (!projects.contains(s.value("project").toString()))
            projects << s.value("project").toString();
    // Runs after the merge, since the details may carry positions. It turns gaps and repeats into
    // 1..n for each project.
    for (const QString& id : projects)
        renumber(planOf(world, id));
}

DEMO_AREA(plan)
{
    routes.get("/steps/:id/", [](Call& c) {
        const Found f = stepFor(c);
        return f.step ? Reply::json(stepJson(c.world, *f.step, c.userId)) : Reply::notFound();
    });

    routes.post("/projects/:id/steps/", [](Call& c) {
        QJsonObject* p = c.world.find("projects", c.param("id"));
        if (!p || !c.world.membership(p->value("org").toString(), c.userId))
            return Reply::notFound();
        // There is no step yet to ask stepActions about, so the right to add one is tested here
        // directly: the organisation's owner or the project's manager. Other members get a
        // refusal, while people outside the organisation got "not found" above.
        if (!c.world.isOwner(p->value("org").toString(), c.userId) && idOf(p->value("manager")) != c.userId)
            return refusedStep();
        const QString name = c.text("name").trimmed();
        if (name.isEmpty())
            return Reply::field("name", "Give the step a name.");
        const QString track = c.text("track");
        QList<QJsonObject*> order = planOf(c.world, c.param("id"));
        const QJsonObject made = c.world.insert("plan_steps",
                                                QJsonObject{{"project", c.param("id")},
                                                            {"name", name},
                                                            {"track", track},
                                                            {"kind", "work"},
                                                            {"state", "in_progress"},
                                                            {"work_started", false},
                                                            {"needs_check", c.body.value("needs_check").toBool()},
                                                            {"position", 0}},
                                                QStringLiteral("st"));
        QJsonObject* s = c.world.find("plan_steps", made.value("id").toString());
        qsizetype at = order.size();
        for (qsizetype i = 0; i < order.size(); ++i)
            if (order[i]->value("id").toString() == c.text("after"))
                at = i + 1;
        order.insert(at, s);
        renumber(order);
        note(c.world, c.param("id"), "added", name, c.userId);
        changed(c.world, c.param("id"));
        return Reply::json(stepJson(c.world, *s, c.userId), 201);
    });

    routes.patch("/steps/:id/", [](Call& c) {
        const Found f = stepFor(c);
        if (!f.step)
            return Reply::notFound();
        const QJsonArray may = stepActions(c.world, *f.step, c.userId);
        // Both rights are checked before either change, so a request with a new name and a new
        // place isn't half carried out and then refused.
        if ((c.body.contains("name") && !may.contains(QJsonValue("rename")))
            || (c.body.contains("after") && !may.contains(QJsonValue("move"))))
            return refusedStep();
        const QString projectId = f.project->value("id").toString();
        if (c.body.contains("name")) {
            const QString name = c.text("name").trimmed();
            if (name.isEmpty())
                return Reply::field("name", "Give the step a name.");
            f.step->insert("name", name);
            note(c.world, projectId, "renamed", name, c.userId);
        }
        if (c.body.contains("after")) {
            QList<QJsonObject*> order = planOf(c.world, projectId);
            // The step is taken out first so it can't end up in the list twice and so the index
            // below counts only the others. Moving A after C in A, B, C leaves B, C; C is at index
            // 1, so at becomes 2 and the result is B, C, A.
            order.removeAll(f.step);
            // A null after, or an id that isn't in this project, leaves this at 0 and puts the
            // step first.
            qsizetype at = 0;
            const QJsonValue after = c.body.value("after");
            for (qsizetype i = 0; i < order.size(); ++i)
                if (after.isString() && order[i]->value("id").toString() == after.toString())
                    at = i + 1;
            order.insert(at, f.step);
            renumber(order);
            note(c.world, projectId, "moved", f.step->value("name").toString(), c.userId);
        }
        changed(c.world, projectId);
        return Reply::json(stepJson(c.world, *f.step, c.userId));
    });

    routes.del("/steps/:id/", [](Call& c) {
        const Found f = stepFor(c);
        if (!f.step)
            return Reply::notFound();
        // Tested ahead of the rights, so everyone in the organisation gets the real reason. The
        // closing step never offers "remove", and the next check would turn even the owner away as
        // if they lacked permission.
        if (f.step->value("kind").toString() == QLatin1String("close"))
            return Reply::error(400, "The closing step stays in the plan.");
        if (!stepActions(c.world, *f.step, c.userId).contains(QJsonValue("remove")))
            return refusedStep();
        // These are copied now because f.step points into the table and is no longer usable once
        // the row is removed. The history line below still needs the name.
        const QString projectId = f.project->value("id").toString();
        const QString id = c.param("id");
        const QString name = f.step->value("name").toString();
        // Tasks outlive their step. They are detached from it, so none keeps the id of a step that
        // no longer exists.
        for (QJsonObject* t :
             c.world.where("tasks", [&](const QJsonObject& t) { return t.value("step").toString() == id; }))
            t->insert("step", QJsonValue::Null);
        Table& steps = c.world.table("plan_steps");
        for (qsizetype i = 0; i < steps.size(); ++i)
            if (steps[i].value("id").toString() == id)
                steps.removeAt(i--);
        // Closes the gap: when step 2 of 4 goes, the old 3 and 4 become 2 and 3. The list is
        // fetched anew, because pointers taken before the removal may no longer be right.
        renumber(planOf(c.world, projectId));
        note(c.world, projectId, "removed", name, c.userId);
        changed(c.world, projectId);
        return Reply::json(QJsonValue::Null, 204);
    });

    // One action on a step: what it needs, and what it changes.
    const auto action = [&routes](const QString& word, const QString& allowed,
                                  std::function<std::optional<Reply>(Call&, Found&)> change, const QString& event) {
        // The handler outlives this function, so it takes its own copies of allowed, change and
        // event. The path word and the allowed word are separate because "return" is governed by
        // "approve".
        routes.post("/steps/:id/" + word + "/", [allowed, change, event](Call& c) {
            Found f = stepFor(c);
            if (!f.step)
                return Reply::notFound();
            // First asks whether anyone could do this to the step in its present state (400), then
            // whether this caller may (403). The other way round, a step in the wrong state would
            // look like a missing permission.
            if (!stepActions(c.world, *f.step).contains(QJsonValue(allowed)))
                return Reply::error(400, "This step cannot do that now.");
            if (!stepActions(c.world, *f.step, c.userId).contains(QJsonValue(allowed)))
                return refusedStep();
            // change may still refuse because of its input. Nothing is rolled back, so it has to
            // make all its checks before its first insert. A refusal also skips the history line
            // and the event.
            if (std::optional<Reply> refused = change(c, f))
                return *refused;
            const QString projectId = f.project->value("id").toString();
            // The history keeps the reason when there is one, otherwise the note. The text is read
            // from the request, not from the step.
            note(c.world, projectId, event, f.step->value("name").toString(), c.userId,
                 c.text("reason").isEmpty() ? c.text("note") : c.text("reason"));
            changed(c.world, projectId);
            return Reply::json(stepJson(c.world, *f.step, c.userId));
        });
    };

    action(
        "hand-in", "hand_in",
        [](Call& c, Found& f) -> std::optional<Reply> {
            f.step->insert("state", "waiting_check");
            f.step->insert("handed_in_by", c.userId);
            f.step->insert("handed_in_at", World::now());
            f.step->insert("note", c.text("note").trimmed());
            // A step can be handed in again after an earlier check. Clearing these keeps the old
            // checker from showing on work that is waiting for a new one.
            f.step->insert("checked_at", QJsonValue::Null);
            f.step->insert("checked_by", QJsonValue::Null);
            return std::nullopt;
        },
        "handed_in");

    action(
        "approve", "approve",
        [](Call& c, Found& f) -> std::optional<Reply> {
            f.step->insert("state", "finished");
            f.step->insert("checked_by", c.userId);
            f.step->insert("checked_at", World::now());
            f.step->insert("finished_at", World::now());
            // The reason from an earlier return stays on the step through the next hand-in and is
            // cleared only when the work is accepted.
            f.step->insert("return_reason", "");
            return std::nullopt;
        },
        "approved");

    // Sending back is the checker's other answer, so it needs the same right as approving. That
    // also limits it to steps in waiting_check, the only state that offers approve.
    action(
        "return", "approve",
        [](Call& c, Found& f) -> std::optional<Reply> {
            if (c.text("reason").trimmed().isEmpty())
                return Reply::field("reason", "Say what needs to change.");
            f.step->insert("state", "in_progress");
            f.step->insert("work_started", true);
            f.step->insert("return_reason", c.text("reason").trimmed());
            return std::nullopt;
        },
        "sent_back");

    // Finishing the closing step closes its project, once every task is closed.
    action(
        "finish", "finish",
        [](Call& c, Found& f) -> std::optional<Reply> {
            const QString projectId = f.project->value("id").toString();
            const bool closing = f.step->value("kind").toString() == QLatin1String("close");
            // stepActions also offers finish on the closing step to the manager and the helpers,
            // but closing a project is left to the owner, so it is tested again here.
            if (closing && !c.world.isOwner(f.project->value("org").toString(), c.userId))
                return Reply::forbidden();
            // Looks at all the project's tasks, including those not tied to a step, and stops at
            // the first open one.
            if (closing)
                for (const QJsonObject* t : c.world.where(
                         "tasks", [&](const QJsonObject& t) { return t.value("project").toString() == projectId; }))
                    if (openTask(*t))
                        return Reply::error(400, "Every task must be closed first.");
            if (!f.step->value("blockers").toArray().isEmpty())
                return Reply::error(400, "This step is not ready yet.");
            if (f.step->value("kind").toString() == QLatin1String("client")) {
                const QDate day = QDate::fromString(c.text("client_approved_on"), Qt::ISODate);
                // A missing day, other text or an impossible one such as 30 February gives an
                // invalid date and is refused. This comes before the inserts, so a refused finish
                // leaves the step as it was.
                if (!day.isValid())
                    return Reply::field("client_approved_on", "Choose the day the client approved.");
                f.step->insert("client_approved_on", day.toString(Qt::ISODate));
                f.step->insert("note", c.text("note").trimmed());
            }
            f.step->insert("state", "finished");
            f.step->insert("finished_at", World::now());
            f.step->insert("finished_by", c.userId);
            f.step->insert("return_reason", "");
            // Once the status is "closed", stepActions returns nothing for any step in the
            // project. The history gets two lines: "closed" from here, then "finished" from the
            // shared handler.
            if (closing) {
                f.project->insert("status", "closed");
                f.project->insert("closed_at", World::now());
                note(c.world, projectId, "closed", {}, c.userId);
            }
            return std::nullopt;
        },
        "finished");

    action(
        "reopen", "reopen",
        [](Call& c, Found& f) -> std::optional<Reply> {
            // The reason is required but not stored on the step. It is kept only in the history
            // line that the shared handler writes.
            if (c.text("reason").trimmed().isEmpty())
                return Reply::field("reason", "Say why it opens again.");
            f.step->insert("state", "in_progress");
            f.step->insert("work_started", true);
            // Clears every trace of the last hand-in, check and finish, so the step doesn't look
            // done by someone while it is in progress again.
            for (const char* key :
                 {"checked_at", "checked_by", "handed_in_at", "handed_in_by", "finished_at", "finished_by"})
                f.step->insert(QLatin1String(key), QJsonValue::Null);
            return std::nullopt;
        },
        "reopened");

    action(
        "leave-out", "leave_out",
        [](Call&, Found& f) -> std::optional<Reply> {
            // Must come before the next line, which overwrites the state it saves. bring-back
            // reads it to put the step back where it was.
            f.step->insert("was_state", state(*f.step));
            f.step->insert("state", "left_out");
            return std::nullopt;
        },
        "left_out");

    action(
        "bring-back", "bring_back",
        [](Call&, Found& f) -> std::optional<Reply> {
            const QString was = f.step->value("was_state").toString();
            // A step that was seeded as left out has no was_state, and going back to "left_out"
            // would change nothing. Both cases go to "in_progress".
            f.step->insert("state",
                           was.isEmpty() || was == QLatin1String("left_out") ? QStringLiteral("in_progress") : was);
            return std::nullopt;
        },
        "brought_back");

    routes.post("/steps/:id/attachments/", [](Call& c) {
        const Found f = stepFor(c);
        if (!f.step)
            return Reply::notFound();
        // Anyone with at least one action on the step may add a file. The checker may do so even
        // when no action is open to them, for example before the work is handed in.
        if (stepActions(c.world, *f.step, c.userId).isEmpty() && idOf(f.project->value("checker")) != c.userId)
            return refusedStep();
        const auto upload = firstFile(c.rawBody);
        if (!upload || upload->first.isEmpty())
            return Reply::field("file", QStringLiteral("Choose a file."));
        const auto& [name, bytes] = *upload;
        // The limit is 20 * 1024 * 1024 = 20971520 bytes; a file of exactly that size is still
        // accepted.
        if (bytes.size() > 20 * 1024 * 1024)
            return Reply::field("file", QStringLiteral("This file is too big."));
        // One id ties three things together: the bytes in stepUploads, the file record on the step
        // and the address it is fetched from.
        const QString fileId = c.world.newId("sf");
        stepUploads().insert(fileId, {name, bytes});
        const QString lower = name.toLower();
        // Goes by the name's ending, in any case, and never looks at the bytes.
        const bool image = lower.endsWith(".png") || lower.endsWith(".jpg") || lower.endsWith(".jpeg");
        const QString now = World::now();
        const QJsonObject file{{"id", fileId},
                               {"name", name},
                               {"size", int(bytes.size())},
                               {"is_image", image},
                               {"url", "/api/media/step-files/" + fileId},
                               {"uploaded_by", c.userId},
                               {"created_at", now}};
        const QJsonObject a{{"id", c.world.newId("sa")}, {"file", file}, {"created_at", now}};
        // toArray gives a copy, so the longer list has to be put back into the step.
        QJsonArray list = f.step->value("attachments").toArray();
        list.append(a);
        f.step->insert("attachments", list);
        changed(c.world, f.project->value("id").toString());
        // The step keeps the uploader's id, as dressStep expects, while this reply shows a brief.
        // Only the copy is changed.
        QJsonObject shown = file;
        shown.insert("uploaded_by", c.world.brief(c.userId));
        return Reply::json(QJsonObject{{"id", a.value("id")}, {"file", shown}, {"created_at", now}}, 201);
    });

    routes.get("/api/media/step-files/:file", [](Call& c) {
        const QString id = c.param("file");
        // Files have no table of their own, so the search goes through the attachments of every
        // step. The step also leads to the project and its organisation, which serveFile is given.
        for (const QJsonObject& s : c.world.table("plan_steps"))
            for (const QJsonValue& v : s.value("attachments").toArray()) {
                const QJsonObject f = v.toObject().value("file").toObject();
                if (f.value("id").toString() != id)
                    continue;
                const QString org = c.world.orgOf("projects", s.value("project").toString());
                // Uploaded bytes must be tried before the made-up content below, or someone
                // fetching their own file would get a drawn picture or a stub instead. They go out
                // as plain bytes, whatever the file's ending.
                if (stepUploads().contains(id))
                    return serveFile(c, org, stepUploads().value(id).second, "application/octet-stream");
                // A seeded file: its name tells what to make.
                const QString name = f.value("name").toString();
                if (f.value("is_image").toBool())
                    return serveFile(c, org, picture(name), "image/png");
                return serveFile(c, org, "%PDF-1.4\n% " + name.toUtf8() + "\n%%EOF\n", "application/pdf");
            }
        return Reply::notFound();
    });
}

} // namespace demo::plan

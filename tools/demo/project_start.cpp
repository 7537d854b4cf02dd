// Starting a project: a client or internal project with its people and the standard steps
// ticked, or a client project from a quotation (whose record another area seeds). The owner
// starts them; the new project and its plan are what the project screens read.
#include "records.h"

#include <QDate>

#include <algorithm>
#include <variant>

namespace demo::project_start {

namespace {

const char* const kColours[] = {"#4F7CAC", "#B5654A", "#2E8B57", "#8E44AD", "#C0392B", "#D4A017", "#16A085"};

// The body's people, checked against the organisation: a message per field, none when sound.
QJsonObject peopleFaults(World& w, const QString& org, const QJsonObject& body, bool internal, const QString& me)
{
    // Keyed by field, so a later message for the same field replaces an earlier one and the form
    // shows one at a time.
    QJsonObject faults;
    auto member = [&](const QString& id) { return w.membership(org, id) != nullptr; };
    const QJsonValue manager = body.value("manager_id");
    // Only a client project must name a manager, but a manager who is named has to be a member for
    // either kind.
    if (!internal && !manager.isString())
        faults.insert("manager_id", QJsonArray{"Choose the manager."});
    else if (manager.isString() && !member(manager.toString()))
        faults.insert("manager_id", QJsonArray{"This person is not in the company."});
    const QJsonArray helpers = body.value("helper_ids").toArray();
    if (!internal && helpers.isEmpty())
        faults.insert("helper_ids", QJsonArray{"Choose at least one helper."});
    for (const QJsonValue& h : helpers)
        if (!member(h.toString()))
            faults.insert("helper_ids", QJsonArray{"Someone chosen is not in the company."});
    // The checker is optional: null or a missing key skips these tests. The person who starts the
    // project cannot be its checker, for either kind. The rule against the manager and helpers
    // holds for client projects only.
    if (const QJsonValue checker = body.value("checker_id"); checker.isString()) {
        const QString id = checker.toString();
        if (!member(id) || id == me)
            faults.insert("checker_id", QJsonArray{"Choose someone else to check."});
        else if (!internal && (id == manager.toString() || helpers.contains(QJsonValue(id))))
            faults.insert("checker_id", QJsonArray{"The checker cannot be the manager or a helper of this project."});
    }
    return faults;
}

// Makes the project and its plan from the body; a refusal when the body is not sound.
std::variant<QJsonObject, Reply> start(Call& c, const QString& org, const QJsonObject* quotation)
{
    World& w = c.world;
    // Ownership is tested before the body is looked at, so someone who may not start projects gets
    // no messages about the fields.
    if (!w.isOwner(org, c.userId))
        return Reply::forbidden();
    // A kind other than "internal", even a missing one, is treated as a client project and gets
    // its stricter rules.
    const bool internal = c.text("kind") == QLatin1String("internal");
    QJsonObject faults = peopleFaults(w, org, c.body, internal, c.userId);
    const QString name = c.text("name").trimmed();
    if (name.isEmpty())
        faults.insert("name", QJsonArray{"Give the project a name."});
    const QString client = c.text("client").trimmed();
    if (!internal && client.isEmpty())
        faults.insert("client", QJsonArray{"Say who the client is."});
    // A client project takes the chosen steps in any case, an internal one only when the body asks
    // for them.
    const bool withSteps = !internal || c.body.value("steps_needed").toBool();
    QList<const QJsonObject*> steps;
    for (const QJsonValue& s : c.body.value("steps").toArray()) {
        // The body names templates by id, and each must exist and belong to this organisation. The
        // order in the body becomes the order of the plan.
        const QJsonObject* t = w.find("step_templates", s.toObject().value("template").toString());
        if (!t || t->value("org").toString() != org)
            faults.insert("steps", QJsonArray{"A chosen step is no longer a standard step."});
        else
            steps.append(t);
    }
    // The faults are gathered first so that the form can show them together. Nothing has been
    // written up to here, so a refusal leaves no half-made project behind.
    if (!faults.isEmpty())
        return Reply::fields(faults);

    // Counted before the new project is added, and over every organisation. It only picks the
    // colour, going round the list of seven: with 9 projects in the table, 9 % 7 = 2 gives the
    // third colour.
    const int count = int(w.where("projects", [](const QJsonObject&) { return true; }).size());
    QJsonArray helpers = c.body.value("helper_ids").toArray();
    const QJsonValue checker = c.body.value("checker_id");
    // A client project waits for a PO unless the body says none is needed; an internal one does
    // not wait.
    const bool poNeeded = !internal && !c.body.value("po_not_needed").toBool();
    QJsonObject record{
        {"org", org},
        {"kind", internal ? "internal" : "project"},
        {"name", name},
        {"client", internal ? QString() : client},
        {"color", kColours[count % int(std::size(kColours))]},
        {"status", "active"},
        // Without a manager the one who starts an internal project runs it.
        {"manager", c.body.value("manager_id").isString() ? c.body.value("manager_id").toString() : c.userId},
        {"helpers", helpers},
        {"checker", checker.isString() ? checker : QJsonValue(QJsonValue::Null)},
        {"po_state", poNeeded ? "waiting" : ""},
        {"start_date", QDate::currentDate().toString(Qt::ISODate)}};
    if (quotation)
        record.insert("quotation", quotation->value("id"));
    // The id comes from the returned record, which the steps need to point to their project, so
    // the project has to be inserted before them.
    const QJsonObject project = w.insert("projects", record, QStringLiteral("proj"));
    const QString id = project.value("id").toString();
    if (withSteps) {
        // Values in braces are evaluated from left to right, so "state" sees the position already
        // raised: the first step gets 1 and in_progress, the second 2 and not_started. With
        // "state" moved above "position", the second step would be the one in progress.
        int position = 0;
        for (const QJsonObject* t : steps)
            w.insert("plan_steps",
                     {{"project", id},
                      {"position", ++position},
                      {"name", t->value("name")},
                      {"track", t->value("track")},
                      {"kind", t->value("kind")},
                      {"state", position == 1 ? "in_progress" : "not_started"},
                      {"work_started", false}},
                     QStringLiteral("st"));
    }
    w.log("project started: " + name);
    // Sent after the steps are in, so a listener who reads the project at once finds the whole
    // plan.
    w.notify("project.changed", {{"project_id", id}});
    return projectJson(w, project, c.userId);
}

// A refusal passes through unchanged, and a made project is answered with 201 for "created".
Reply replyOf(std::variant<QJsonObject, Reply> result)
{
    if (auto* r = std::get_if<Reply>(&result))
        return *r;
    return Reply::json(std::get<QJsonObject>(result), 201);
}

} // namespace

DEMO_AREA(project_start)
{
    routes.post("/orgs/:org/projects/", [](Call& c) { return replyOf(start(c, c.param("org"), nullptr)); });

    routes.post("/quotations/:id/start-project/", [](Call& c) {
        QJsonObject* q = c.world.find("quotations", c.param("id"));
        // Membership is enough to learn that the quotation exists. Whether the caller may start a
        // project is decided in start(), which refuses a member who is not an owner.
        if (!q || !c.world.membership(q->value("org").toString(), c.userId))
            return Reply::notFound();
        // The link written after a successful start is what stops a second project from the same
        // quotation.
        if (q->value("project").isString() && !q->value("project").toString().isEmpty())
            return Reply::error(409, QStringLiteral("A project was already started from this quotation."));
        // Copied while q still points to the record, because start() adds to the tables and q is
        // not used after it.
        const QString quotationId = q->value("id").toString();
        const QString org = q->value("org").toString();
        auto result = start(c, org, q);
        // The quotation is linked only when a project was made, so after a refusal the owner can
        // correct the form and try again.
        if (auto* made = std::get_if<QJsonObject>(&result)) {
            // The table may have moved while the project was added.
            if (QJsonObject* again = c.world.find("quotations", quotationId))
                again->insert("project", made->value("id"));
            c.world.notify("quotation.changed", {{"quotation_id", quotationId}});
        }
        return replyOf(std::move(result));
    });
}

} // namespace demo::project_start

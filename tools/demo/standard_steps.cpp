// The organisation's standard steps: listed in their order, added, changed and removed by the
// owner. Close and client steps stay; the live protocol has no notice for them, so other
// windows see a change on their next fetch.
#include "records.h"

#include <algorithm>

namespace demo::standard_steps {

namespace {

// The pointers lead to the records themselves, so a change made through them is a change to the
// table. They are not to be used after a row has been added or removed.
QList<QJsonObject*> templatesOf(World& w, const QString& org)
{
    QList<QJsonObject*> out =
        w.where("step_templates", [&](const QJsonObject& t) { return t.value("org").toString() == org; });
    // Stable, so that steps with the same position keep the order the table has them in.
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject* a, const QJsonObject* b) {
        return a->value("position").toInt() < b->value("position").toInt();
    });
    return out;
}

// Works on a copy, so the record keeps its "org"; the client named the organisation in the route
// and is not sent it again.
QJsonObject shown(const QJsonObject& t)
{
    QJsonObject out = t;
    out.remove("org");
    return out;
}

const QStringList kTracks{"hardware", "software", "common"};

} // namespace

namespace {
// The standard steps are the organisation's: the clients' "org" topic follows them.
void templatesChanged(Call& c) { c.world.notify("membership.changed", {{"org_id", c.param("org")}}); }
} // namespace

DEMO_AREA(standard_steps)
{
    routes.get("/orgs/:org/step-template/", [](Call& c) {
        const QString org = c.param("org");
        // Somebody from outside gets the same answer as for an organisation that does not exist.
        if (!c.world.membership(org, c.userId))
            return Reply::notFound();
        QJsonArray out;
        for (const QJsonObject* t : templatesOf(c.world, org))
            out.append(shown(*t));
        return Reply::json(out);
    });

    routes.post("/orgs/:org/step-template/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        const QString name = c.text("name").trimmed();
        if (name.isEmpty())
            return Reply::field("name", "Give the step a name.");
        const QString track = c.text("track");
        if (!kTracks.contains(track))
            return Reply::field("track", "Choose where the step belongs.");
        // Stays 0 when the organisation has no steps, which gives the first one position 1.
        int last = 0;
        const QList<QJsonObject*> all = templatesOf(c.world, org);
        // The closing step stays last: a new step goes before it.
        QJsonObject* close = nullptr;
        for (QJsonObject* t : all) {
            last = std::max(last, t->value("position").toInt());
            if (t->value("kind").toString() == QLatin1String("close"))
                close = t;
        }
        int position = last + 1;
        // With positions 1 to 5 and the closing step at 5, the new step takes 5 and the closing
        // one moves to 6. This is done before the insert, after which `close` may no longer point
        // to its record.
        if (close) {
            position = close->value("position").toInt();
            close->insert("position", last + 1);
        }
        // The kind is set here, not taken from the request, so no second closing or client step
        // can be added this way. A flag that is missing or no boolean falls back to false for
        // needs_check and true for default_on.
        const QJsonObject made = c.world.insert("step_templates",
                                                {{"org", org},
                                                 {"position", position},
                                                 {"name", name},
                                                 {"track", track},
                                                 {"kind", "work"},
                                                 {"needs_check", c.body.value("needs_check").toBool()},
                                                 {"default_on", c.body.value("default_on").toBool(true)}},
                                                QStringLiteral("tpl"));
        c.world.log("standard step added: " + name);
        templatesChanged(c);
        return Reply::json(shown(made), 201);
    });

    routes.patch("/orgs/:org/step-template/:id/", [](Call& c) {
        const QString org = c.param("org");
        QJsonObject* t = c.world.find("step_templates", c.param("id"));
        // The id is looked up among the steps of all organisations, so the owner of one could
        // otherwise reach another's step by naming it under their own route.
        if (!t || t->value("org").toString() != org)
            return Reply::notFound();
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        // A missing name leaves the old one. A blank one is refused before anything has been
        // written, so a refused request changes nothing.
        if (c.body.contains("name")) {
            const QString name = c.text("name").trimmed();
            if (name.isEmpty())
                return Reply::field("name", "Give the step a name.");
            t->insert("name", name);
        }
        // Values that are no booleans are passed over without an error. Track, kind and position
        // are not read here, so this route cannot change them.
        for (const char* key : {"needs_check", "default_on"})
            if (c.body.value(key).isBool())
                t->insert(key, c.body.value(key).toBool());
        c.world.log("standard step changed: " + t->value("name").toString());
        templatesChanged(c);
        return Reply::json(shown(*t));
    });

    routes.del("/orgs/:org/step-template/:id/", [](Call& c) {
        const QString org = c.param("org");
        const QString id = c.param("id");
        const QJsonObject* t = c.world.find("step_templates", id);
        if (!t || t->value("org").toString() != org)
            return Reply::notFound();
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        const QString kind = t->value("kind").toString();
        // The add route relies on the closing step to find the place for a new one, and it makes
        // steps of kind "work" only, so a removed one could not be put back through it.
        if (kind == QLatin1String("close") || kind == QLatin1String("client"))
            return Reply::error(409, QStringLiteral("This step is part of every project and cannot be removed."));
        // Copied now for the log, because `t` points into the table and is not valid after the
        // erase.
        const QString name = t->value("name").toString();
        Table& all = c.world.table("step_templates");
        // The remaining positions are not closed up. A gap does no harm, as the steps are sorted
        // by position and a new one goes by the highest or the closing one.
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const QJsonObject& x) { return x.value("id").toString() == id; }),
                  all.end());
        c.world.log("standard step removed: " + name);
        templatesChanged(c);
        return Reply::json(QJsonValue::Null, 204);
    });
}

} // namespace demo::standard_steps

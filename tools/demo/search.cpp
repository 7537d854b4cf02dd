// The global search: tasks, projects, people, purchase requests, quotations and meeting notes
// of one organisation whose words hold the text, letters compared without case.
#include "records.h"

#include <QDate>

namespace demo::search {

namespace {

// Applies to each kind separately, so a full list of tasks takes no room from the people or the
// meetings.
constexpr int kEach = 8; // found records shown per kind

// True when one of the named fields contains the text. Numbers are compared by their digits, so
// "10" finds number 104 as well as 210. A missing field, or one that is neither text nor number,
// reads as empty and matches nothing, provided text is not empty: an empty text is contained in
// everything, so callers must rule it out first.
bool holds(const QJsonObject& r, std::initializer_list<const char*> keys, const QString& text)
{
    for (const char* key : keys) {
        const QJsonValue v = r.value(QLatin1String(key));
        const QString words = v.isDouble() ? QString::number(v.toInteger()) : v.toString();
        if (words.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Takes a project given as an id or as an object and settles it in three steps: the stored project
// if there is one, else the name and colour the object itself carries, else "General work" in
// grey. The last also covers a record with no project at all.
QJsonObject projectRef(World& w, const QJsonValue& v)
{
    const QString id = idOf(v);
    const QJsonObject* p = id.isEmpty() ? nullptr : w.find("projects", id);
    if (!p && v.isObject())
        return QJsonObject{{"id", id},
                           {"name", v.toObject().value("name").toString()},
                           {"color", v.toObject().value("color").toString(QStringLiteral("#6B7280"))}};
    return QJsonObject{
        {"id", id},
        {"name", p ? p->value("name").toString() : QStringLiteral("General work")},
        {"color", p ? p->value("color").toString(QStringLiteral("#6B7280")) : QStringLiteral("#6B7280")}};
}

} // namespace

DEMO_AREA(search)
{
    routes.get("/orgs/:org/search/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!w.membership(org, c.userId))
            return Reply::forbidden();
        const QString text = c.query.queryItemValue("q", QUrl::FullyDecoded).trimmed();
        QJsonArray tasks, projects, people, purchases, quotations, meetings;
        // Must come before any call of holds, which would match every record on an empty text. A
        // query of spaces only is trimmed to the same case. The reply has the same six keys as a
        // full one, so the client reads a single shape.
        if (text.isEmpty())
            return Reply::json(QJsonObject{{"tasks", tasks},
                                           {"projects", projects},
                                           {"people", people},
                                           {"purchases", purchases},
                                           {"quotations", quotations},
                                           {"meetings", meetings}});
        auto inOrg = [&](const QJsonObject& r) { return r.value("org").toString() == org; };
        // Quotations are the owner's, as their list is.
        const bool owner = w.isOwner(org, c.userId);

        // Projects first: a task is found by its project's name too.
        QStringList foundProjects;
        for (const QJsonObject* p : w.where("projects", [&](const QJsonObject& p) {
                 return inOrg(p) && holds(p, {"name", "client"}, text);
             })) {
            // Every matching id is kept, also past the limit on shown projects. With twelve
            // matches eight are listed, yet the tasks and meetings of all twelve can still be
            // found through their project.
            foundProjects << p->value("id").toString();
            if (projects.size() < kEach)
                projects.append(QJsonObject{
                    {"id", p->value("id")},
                    {"name", p->value("name").toString()},
                    {"client", p->value("client").toString()},
                    {"color", p->value("color").isString() ? p->value("color") : QJsonValue(QJsonValue::Null)},
                    {"status", p->value("status").toString()}});
        }
        // The first few records of a table that match, as the found list writes them.
        auto firstFound = [&](const char* table, const std::function<bool(const QJsonObject&)>& matches, auto write) {
            QJsonArray out;
            for (const QJsonObject* r : w.where(table, matches)) {
                if (out.size() >= kEach)
                    break;
                out.append(write(*r));
            }
            return out;
        };
        tasks = firstFound(
            "tasks",
            [&](const QJsonObject& t) {
                // The organisation test stands outside the brackets and binds both ways of
                // matching. idOf is needed because a task may hold its project as an id or as an
                // object, while foundProjects holds plain ids.
                return inOrg(t)
                    && (holds(t, {"title", "number"}, text) || foundProjects.contains(idOf(t.value("project"))));
            },
            [&](const QJsonObject& t) {
                const QJsonValue number = t.value("number");
                return QJsonObject{{"id", t.value("id")},
                                   {"number", number.isDouble() ? number : QJsonValue(QJsonValue::Null)},
                                   {"title", t.value("title").toString()},
                                   {"status", t.value("status").toString()},
                                   {"project", projectRef(w, t.value("project"))},
                                   {"assignee", w.brief(idOf(t.value("assignee")))}};
            });
        // Starts from the memberships rather than the people, which limits the search to this
        // organisation and gives the role the person has in it. A membership whose person is not
        // found is skipped.
        for (const QJsonObject* m : w.where("memberships", inOrg)) {
            const QString user = m->value("user").toString();
            const QJsonObject* p = w.person(user);
            if (!p
                || !(holds(*p, {"first_name", "last_name", "email", "job_title"}, text)
                     || w.fullName(*p).contains(text, Qt::CaseInsensitive)))
                continue;
            if (people.size() >= kEach)
                break;
            QJsonObject found = w.brief(user);
            found.insert("job_title", p->value("job_title").toString());
            found.insert("role", m->value("role").toString());
            people.append(found);
        }
        purchases = firstFound(
            "purchases",
            [&](const QJsonObject& p) {
                return inOrg(p) && holds(p, {"title", "vendor", "number"}, text);
            },
            [](const QJsonObject& p) {
                return QJsonObject{{"id", p.value("id")},
                                   {"number", p.value("number").toInt()},
                                   {"title", p.value("title").toString()},
                                   {"status", p.value("status").toString()},
                                   {"vendor", p.value("vendor").toString()}};
            });
        quotations = firstFound(
            "quotations",
            [&](const QJsonObject& q) {
                // A member gets an empty list here, not the refusal the quotation routes give,
                // since the other five kinds of the same reply are still theirs to see.
                return owner && inOrg(q) && holds(q, {"title", "client", "number"}, text);
            },
            [](const QJsonObject& q) {
                return QJsonObject{{"id", q.value("id")},
                                   {"number", q.value("number").toInt()},
                                   {"title", q.value("title").toString()},
                                   {"client", q.value("client").toString()},
                                   {"status", q.value("status").toString()}};
            });
        meetings = firstFound(
            "meetings",
            [&](const QJsonObject& m) {
                // The organisation is read from the meeting's project, so a meeting whose project
                // is not found is left out.
                const QJsonObject* p = w.find("projects", idOf(m.value("project")));
                // A meeting also needs a held_on text to be listed. After that, its own words or a
                // project matched by name or client are enough.
                return p && inOrg(*p) && m.value("held_on").isString()
                    && (holds(m, {"title", "points", "decisions", "client_people"}, text)
                        || foundProjects.contains(p->value("id").toString()));
            },
            [&](const QJsonObject& m) {
                return QJsonObject{{"id", m.value("id")},
                                   {"held_on", m.value("held_on")},
                                   {"title", m.value("title").toString()},
                                   {"project", projectRef(w, m.value("project"))}};
            });
        return Reply::json(QJsonObject{{"tasks", tasks},
                                       {"projects", projects},
                                       {"people", people},
                                       {"purchases", purchases},
                                       {"quotations", quotations},
                                       {"meetings", meetings}});
    });
}

} // namespace demo::search

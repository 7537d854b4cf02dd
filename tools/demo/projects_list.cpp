// The Projects tab and the statistics: projects by status (the general project apart), the
// money lines of all projects, and everybody's numbers for a period. Numbers are made up from
// the person and the period's first day, so each period reads differently but stays the same.
#include "records.h"

#include <QCryptographicHash>
#include <QDate>

using namespace demo;

namespace {

QJsonValue personOf(World& w, const QJsonValue& v)
{
    if (v.isObject())
        return v;
    return v.isString() && !v.toString().isEmpty() ? QJsonValue(w.brief(v.toString())) : QJsonValue::Null;
}

QJsonObject listedProject(World& w, const QJsonObject& p)
{
    QJsonObject out = p;
    out.insert("manager", personOf(w, p.value("manager")));
    out.insert("checker", personOf(w, p.value("checker")));
    QJsonArray helpers;
    for (const QJsonValue& h : p.value("helpers").toArray())
        helpers.append(personOf(w, h));
    out.insert("helpers", helpers);
    if (!out.contains("updated_at"))
        out.insert("updated_at", p.value("created_at"));
    return out;
}

int pick(const QString& key, int modulo)
{
    const QByteArray h = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return int(quint8(h[0]) | (quint8(h[1]) << 8)) % modulo;
}

// One person's numbers between two days.
QJsonObject numbers(World& w, const QString& userId, const QString& from, const QString& to, bool full)
{
    const QString key = userId + from;
    const int months = qMax(1, int(QDate::fromString(from, Qt::ISODate).daysTo(QDate::fromString(to, Qt::ISODate)) / 28 + 1));
    const int finished = pick(key + "f", 9) * months;
    const int late = finished ? pick(key + "l", qMax(1, finished / 3 + 1)) : 0;
    const int claimed = pick(key + "e", 6) * 1250 * months;
    const int paid = claimed / 2;
    QJsonArray projects;
    for (const QJsonObject* p : w.where("projects", [](const QJsonObject& x) { return x.value("status").toString() == QLatin1String("active") && !x.value("general").toBool(); })) {
        QString job;
        if (p->value("manager").toString() == userId)
            job = "manager";
        else if (p->value("checker").toString() == userId)
            job = "checker";
        for (const QJsonValue& h : p->value("helpers").toArray())
            if (h.toString() == userId)
                job = "helper";
        if (!job.isEmpty())
            projects.append(QJsonObject{{"id", p->value("id")}, {"name", p->value("name")}, {"color", p->value("color")}, {"job", job}});
    }
    QJsonObject out{{"user", w.brief(userId)},           {"tasks_finished", finished},
                    {"on_time", finished - late},         {"late", late},
                    {"overdue_now", pick(key + "o", 3)},  {"expenses_claimed", QString::number(claimed)},
                    {"projects", projects}};
    if (full) {
        out.insert("sent_back", pick(key + "s", 3));
        out.insert("open_now", pick(userId + "n", 8));
        out.insert("on_hold_now", pick(userId + "h", 2));
        out.insert("waiting_approval_now", pick(userId + "a", 3));
        out.insert("expenses_paid", QString::number(paid));
        out.insert("expenses_waiting", QString::number(claimed - paid));
        out.insert("date_from", from);
        out.insert("date_to", to);
    }
    return out;
}

QString dayOr(const Call& c, const char* key, const QDate& fallback)
{
    const QDate d = QDate::fromString(c.query.queryItemValue(key), Qt::ISODate);
    return (d.isValid() ? d : fallback).toString(Qt::ISODate);
}

} // namespace

DEMO_AREA(projects_list)
{
    // Home, the Projects tab, the task form and the people page all read this list. A figure the
    // seed states outright stands; the rest (step counts, my_job, ...) follows the data as the
    // project page shows it.
    routes.get("/orgs/:org/projects/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.membership(org, c.userId))
            return Reply::forbidden();
        const QString status = c.query.queryItemValue("status");
        QJsonArray out;
        for (const QJsonObject* p : c.world.where("projects", [&](const QJsonObject& x) {
                 return x.value("org").toString() == org && !x.value("general").toBool()
                        && (status.isEmpty() || x.value("status").toString() == status);
             })) {
            QJsonObject shown = projectJson(c.world, *p, c.userId);
            for (auto it = p->begin(); it != p->end(); ++it)
                if (!QStringList{"manager", "helpers", "checker", "general"}.contains(it.key()))
                    shown.insert(it.key(), it.value());
            out.append(shown);
        }
        return Reply::json(QJsonObject{{"count", out.size()}, {"results", out}});
    });

    routes.get("/orgs/:org/general-project/", [](Call& c) {
        const QString org = c.param("org");
        const QJsonObject* p = c.world.first("projects", [&](const QJsonObject& x) {
            return x.value("org").toString() == org && x.value("general").toBool();
        });
        if (!p || !c.world.membership(org, c.userId))
            return Reply::notFound();
        return Reply::json(listedProject(c.world, *p));
    });

    routes.get("/orgs/:org/finance/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        QJsonArray out;
        for (const QJsonObject& r : c.world.table("finance_rows"))
            if (const QJsonObject* p = c.world.find("projects", r.value("id").toString())) {
                QJsonObject row = r;
                row.remove("id");
                row.insert("project", QJsonObject{{"id", p->value("id")}, {"name", p->value("name")},
                                                  {"color", p->value("color")}, {"status", p->value("status")}});
                out.append(row);
            }
        return Reply::json(QJsonObject{{"results", out}});
    });

    auto person = [](Call& c, const QString& userId) {
        const QString org = c.param("org");
        if (!c.world.membership(org, c.userId) || !c.world.membership(org, userId))
            return Reply::notFound();
        const QDate today = QDate::currentDate();
        return Reply::json(numbers(c.world, userId, dayOr(c, "from", QDate(today.year(), today.month(), 1)),
                                   dayOr(c, "to", today), true));
    };
    routes.get("/orgs/:org/stats/me/", [person](Call& c) { return person(c, c.userId); });
    routes.get("/orgs/:org/stats/people/:user/", [person](Call& c) {
        if (!c.world.isOwner(c.param("org"), c.userId) && c.param("user") != c.userId)
            return Reply::forbidden();
        return person(c, c.param("user"));
    });
    routes.get("/orgs/:org/stats/people/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        const QDate today = QDate::currentDate();
        const QString from = dayOr(c, "from", QDate(today.year(), today.month(), 1));
        const QString to = dayOr(c, "to", today);
        QJsonArray people;
        for (const QJsonObject* m : c.world.where("memberships", [&](const QJsonObject& x) { return x.value("org").toString() == org; }))
            people.append(numbers(c.world, m->value("user").toString(), from, to, false));
        return Reply::json(QJsonObject{{"date_from", from}, {"date_to", to}, {"people", people}});
    });
}

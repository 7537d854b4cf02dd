// The Projects tab and the statistics: projects by status (the general project apart), the
// money lines of all projects, and everybody's numbers for a period, counted from the tasks and
// expenses at each request.
#include "records.h"

#include <QDate>

namespace demo::projects_list {

namespace {

// The day a task was finished: when it was completed, else when it last changed. A day of the
// zone the demo runs in, which is the client's beside it: the period's days are the client's.
QDate finishedOn(const QJsonObject& t)
{
    // A time that is missing or cannot be read falls through to the next key. The change to local
    // time can move the day: 20:00 UTC on the last day of a month is 01:30 on the first of the
    // next at UTC+5:30, and the task then counts in the later month.
    for (const char* key : {"completed_at", "updated_at"}) {
        const QDateTime at = QDateTime::fromString(t.value(QLatin1String(key)).toString(), Qt::ISODate);
        if (at.isValid())
            return at.toLocalTime().date();
    }
    // An invalid date, which the period test in numbers() rejects, so a finished task without a
    // usable time is not counted.
    return {};
}

// One person's numbers between two days, counted from their tasks and expenses.
QJsonObject numbers(World& w, const QString& org, const QString& userId, const QString& from, const QString& to,
                    bool full)
{
    const QDate first = QDate::fromString(from, Qt::ISODate), last = QDate::fromString(to, Qt::ISODate);
    const QDate today = QDate::currentDate();
    // Both end days belong to the period, and an invalid day lies outside it.
    auto inPeriod = [&](const QDate& d) { return d.isValid() && d >= first && d <= last; };
    int finished = 0, late = 0, sentBack = 0, open = 0, overdue = 0, onHold = 0, waiting = 0;
    // Only the assignee is credited; co-workers get nothing from a task here.
    for (const QJsonObject* t : w.where("tasks", [&](const QJsonObject& t) {
             return t.value("org").toString() == org && idOf(t.value("assignee")) == userId;
         })) {
        const QString status = t->value("status").toString();
        const QDate due = QDate::fromString(t->value("due_date").toString(), Qt::ISODate);
        // The period applies to finished tasks only. The other branches count how things stand
        // today, whatever period was asked for, which is why their keys end in "_now".
        if (status == u"done") {
            const QDate on = finishedOn(*t);
            if (!inPeriod(on))
                continue;
            ++finished;
            // Days are compared, not times: a task due on the 10th is on time if finished on the
            // 10th and late on the 11th. Without a due date it cannot be late.
            late += due.isValid() && on > due ? 1 : 0;
            // Counts tasks, not rounds: a task sent back three times adds 1.
            sentBack += t->value("revision_count").toInt() > 0 ? 1 : 0;
        } else if (status == u"todo" || status == u"in_progress") {
            ++open;
            overdue += due.isValid() && due < today ? 1 : 0;
        } else if (status == u"on_hold") {
            ++onHold;
        } else if (status == u"submitted") {
            ++waiting;
        }
    }
    // The sums stay in the whole numbers that paise() returns, so adding them up gathers no
    // rounding error, and they become text only in the reply. Rejected expenses are filtered out
    // below, and what is not paid counts as owed, so claimed = paid + owed: 300 paid and 200
    // pending make 500 claimed.
    qint64 claimed = 0, paid = 0, owed = 0;
    for (const QJsonObject* e : w.where("expenses", [&](const QJsonObject& e) {
             return e.value("org").toString() == org && e.value("user").toString() == userId
                 && e.value("status").toString() != u"rejected"
                 && inPeriod(QDate::fromString(e.value("spent_on").toString(), Qt::ISODate));
         })) {
        const qint64 amount = paise(e->value("amount").toString());
        claimed += amount;
        (e->value("status").toString() == u"paid" ? paid : owed) += amount;
    }
    // The projects the person works on now, whatever the period. The general project is left out,
    // and so is one where the person has no job, even for an owner.
    QJsonArray projects;
    for (const QJsonObject* p : w.where("projects", [&](const QJsonObject& x) {
             return x.value("org").toString() == org && x.value("status").toString() == QLatin1String("active")
                 && !x.value("general").toBool();
         })) {
        QString job;
        if (idOf(p->value("manager")) == userId)
            job = "manager";
        else if (idOf(p->value("checker")) == userId)
            job = "checker";
        for (const QJsonValue& h : p->value("helpers").toArray())
            if (idOf(h) == userId)
                job = "helper";
        if (!job.isEmpty())
            projects.append(QJsonObject{
                {"id", p->value("id")}, {"name", p->value("name")}, {"color", p->value("color")}, {"job", job}});
    }
    // Finished tasks that are not late count as on time, including those without a due date: 5
    // finished with 2 late gives 3.
    QJsonObject out{{"user", w.brief(userId)},    {"tasks_finished", finished},
                    {"on_time", finished - late}, {"late", late},
                    {"overdue_now", overdue},     {"expenses_claimed", amountText(claimed)},
                    {"projects", projects}};
    // The extra figures are for one person's own page. The list of people asks for the short form
    // and states the period once for everybody.
    if (full) {
        out.insert("sent_back", sentBack);
        out.insert("open_now", open);
        out.insert("on_hold_now", onHold);
        out.insert("waiting_approval_now", waiting);
        out.insert("expenses_paid", amountText(paid));
        out.insert("expenses_waiting", amountText(owed));
        out.insert("date_from", from);
        out.insert("date_to", to);
    }
    return out;
}

// A missing or unreadable day falls back without an error. The result is written out again from a
// valid date, so numbers() can parse it and the reply shows the period that was really used.
QString dayOr(const Call& c, const char* key, const QDate& fallback)
{
    const QDate d = QDate::fromString(c.query.queryItemValue(key), Qt::ISODate);
    return (d.isValid() ? d : fallback).toString(Qt::ISODate);
}

} // namespace

DEMO_AREA(projects_list)
{
    // Home, the Projects tab, the task form and the people page all read this list. Every figure
    // (step and task counts, my_job, ...) follows the data as the project page shows it; the
    // seed's other keys come along.
    routes.get("/orgs/:org/projects/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.membership(org, c.userId))
            return Reply::forbidden();
        const QString status = c.query.queryItemValue("status");
        QJsonArray out;
        // An empty status lets every status through. The general project is left out here because
        // it has its own route.
        for (const QJsonObject* p : c.world.where("projects", [&](const QJsonObject& x) {
                 return x.value("org").toString() == org && !x.value("general").toBool()
                     && (status.isEmpty() || x.value("status").toString() == status);
             })) {
            QJsonObject shown = projectJson(c.world, *p, c.userId);
            // The figures from projectJson win: a stored key is copied only when the view lacks
            // it, so an old count in the seed cannot replace a fresh one. The "general" mark is
            // held back.
            for (auto it = p->begin(); it != p->end(); ++it)
                if (!shown.contains(it.key()) && it.key() != QLatin1String("general"))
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
        // A missing general project and a caller from outside the organisation get the same
        // answer.
        if (!p || !c.world.membership(org, c.userId))
            return Reply::notFound();
        return Reply::json(projectJson(c.world, *p, c.userId));
    });

    routes.get("/orgs/:org/finance/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        QJsonArray out;
        // A row is joined to its project by id, and one whose project is not found is skipped. In
        // the copy that is sent, the id gives way to a small project object.
        for (const QJsonObject& r : c.world.table("finance_rows"))
            if (const QJsonObject* p = c.world.find("projects", r.value("id").toString())) {
                QJsonObject row = r;
                row.remove("id");
                row.insert("project",
                           QJsonObject{{"id", p->value("id")},
                                       {"name", p->value("name")},
                                       {"color", p->value("color")},
                                       {"status", p->value("status")}});
                out.append(row);
            }
        return Reply::json(QJsonObject{{"results", out}});
    });

    // Shared by the two routes below, which hold it by value because this local is gone by the
    // time they are called. Both the caller and the person asked about must be members of the
    // organisation. Without days in the query, the period runs from the first of this month to
    // today.
    auto person = [](Call& c, const QString& userId) {
        const QString org = c.param("org");
        if (!c.world.membership(org, c.userId) || !c.world.membership(org, userId))
            return Reply::notFound();
        const QDate today = QDate::currentDate();
        return Reply::json(numbers(c.world, org, userId, dayOr(c, "from", QDate(today.year(), today.month(), 1)),
                                   dayOr(c, "to", today), true));
    };
    routes.get("/orgs/:org/stats/me/", [person](Call& c) { return person(c, c.userId); });
    routes.get("/orgs/:org/stats/people/:user/", [person](Call& c) {
        // Owners may look at anybody, others only at themselves. Membership is still tested in
        // person().
        if (!c.world.isOwner(c.param("org"), c.userId) && c.param("user") != c.userId)
            return Reply::forbidden();
        return person(c, c.param("user"));
    });
    routes.get("/orgs/:org/stats/people/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        const QDate today = QDate::currentDate();
        // The period is worked out once before the loop, so everybody is measured over the same
        // days and the reply can name them at the top.
        const QString from = dayOr(c, "from", QDate(today.year(), today.month(), 1));
        const QString to = dayOr(c, "to", today);
        QJsonArray people;
        for (const QJsonObject* m :
             c.world.where("memberships", [&](const QJsonObject& x) { return x.value("org").toString() == org; }))
            people.append(numbers(c.world, org, m->value("user").toString(), from, to, false));
        return Reply::json(QJsonObject{{"date_from", from}, {"date_to", to}, {"people", people}});
    });
}

} // namespace demo::projects_list

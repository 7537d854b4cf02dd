// What home and the task lists read: the user's work record, the task lists by bucket, state
// and status, the running projects, the purchase requests to approve, the expenses waiting to
// be paid back and the team's day.
#include "records.h"

#include <QDate>

#include <algorithm>

namespace demo::home {

namespace {

// Open covers work that is not finished, including what is submitted and waits for approval. The
// narrower isActive leaves out "submitted" and "on_hold", where the assignee has nothing to do at
// the moment.
const QStringList kOpen = {"todo", "in_progress", "submitted", "on_hold"};

bool isOpen(const QJsonObject& t) { return kOpen.contains(t.value("status").toString()); }
bool isActive(const QJsonObject& t)
{
    const QString s = t.value("status").toString();
    return s == QLatin1String("todo") || s == QLatin1String("in_progress");
}

// A person named by id becomes the brief the client reads; a brief stays as it is.
QJsonValue briefOf(World& w, const QJsonValue& v)
{
    if (v.isString())
        return w.brief(v.toString());
    return v;
}

// Accepts both forms a task can hold. The seed swaps project ids for these objects, while a task
// written later may still carry the bare id. An unknown project keeps its id and gets an empty
// name and a grey colour, so the card can still be drawn.
QJsonObject projectRef(World& w, const QJsonValue& v)
{
    if (v.isObject())
        return v.toObject();
    const QJsonObject* p = w.find("projects", v.toString());
    return {{"id", v.toString()},
            {"name", p ? p->value("name").toString() : QString()},
            {"color", p ? p->value("color").toString() : QStringLiteral("#6B7280")}};
}

QString dayFromToday(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

// Dresses stored tasks for the client. The list comes by value and each task is copied again in
// the loop, so sorting and filling in change nothing in the store. The result follows the order of
// the list unless byUpdate is set.
QJsonArray taskArray(World& w, QList<QJsonObject> tasks, bool byUpdate)
{
    // Newest change first, compared as ISO text. This runs before missing times are filled in
    // below, so a task without updated_at counts as an empty string and sorts last.
    if (byUpdate)
        std::stable_sort(tasks.begin(), tasks.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("updated_at").toString() > b.value("updated_at").toString();
        });
    QJsonArray out;
    for (QJsonObject t : tasks) {
        // Worked out on each read, since a task can become overdue as days pass without anyone
        // writing to it.
        t.insert("is_overdue", isOverdue(t));
        t.insert("assignee", briefOf(w, t.value("assignee")));
        t.insert("created_by", briefOf(w, t.value("created_by")));
        if (t.value("project").isString())
            t.insert("project", projectRef(w, t.value("project")));
        // A step id becomes its id and name, or null when the step is no longer in the plan. A
        // step that is not a string is left as it is.
        if (t.value("step").isString()) {
            const QJsonObject* step = w.find("plan_steps", t.value("step").toString());
            t.insert("step",
                     step ? QJsonValue(QJsonObject{{"id", step->value("id")}, {"name", step->value("name")}})
                          : QJsonValue(QJsonValue::Null));
        }
        checklistFigures(t);
        // Records other areas wrote may lack the times a card must carry.
        for (const char* key : {"created_at", "updated_at"})
            if (!t.value(QLatin1String(key)).isString())
                t.insert(QLatin1String(key),
                         t.value("created_at").isString() ? t.value("created_at") : QJsonValue(World::now()));
        out.append(t);
    }
    return out;
}

// A list as the server pages it.
QJsonObject page(const QJsonArray& results)
{
    return {
        {"count", results.size()}, {"next", QJsonValue::Null}, {"previous", QJsonValue::Null}, {"results", results}};
}

// Gives copies of the company's tasks that meet pred. The org is checked first, so pred never sees
// a task of another company.
QList<QJsonObject> tasksWhere(World& w, const QString& orgId, const std::function<bool(const QJsonObject&)>& pred)
{
    QList<QJsonObject> out;
    for (const QJsonObject* t :
         w.where("tasks", [&](const QJsonObject& t) { return t.value("org").toString() == orgId && pred(t); }))
        out.append(*t);
    return out;
}

// The buckets of one user's work, by their names on the wire.
std::function<bool(const QJsonObject&)> bucket(const QString& name, const QString& me)
{
    auto mine = [me](const QJsonObject& t) { return idOf(t.value("assignee")) == me; };
    // Tasks someone made for themselves are left out, so they do not turn up among those to
    // approve or handed to others.
    auto gave = [me](const QJsonObject& t) {
        return idOf(t.value("created_by")) == me && idOf(t.value("assignee")) != me;
    };
    auto status = [](const QJsonObject& t) { return t.value("status").toString(); };
    if (name == QLatin1String("todo"))
        return [=](const QJsonObject& t) { return mine(t) && status(t) == QLatin1String("todo"); };
    if (name == QLatin1String("in_progress"))
        return [=](const QJsonObject& t) { return mine(t) && status(t) == QLatin1String("in_progress"); };
    if (name == QLatin1String("on_hold"))
        return [=](const QJsonObject& t) { return mine(t) && status(t) == QLatin1String("on_hold"); };
    if (name == QLatin1String("waiting_approval"))
        return [=](const QJsonObject& t) { return mine(t) && status(t) == QLatin1String("submitted"); };
    if (name == QLatin1String("to_approve"))
        return [=](const QJsonObject& t) { return gave(t) && status(t) == QLatin1String("submitted"); };
    // This and "declined" do not overlap, as is_declined parts them. A declined task still shows
    // in the assignee's own bucket, because the tests on mine do not look at that flag.
    if (name == QLatin1String("assigned_by_me"))
        return [=](const QJsonObject& t) { return gave(t) && isActive(t) && !t.value("is_declined").toBool(); };
    if (name == QLatin1String("declined"))
        return [=](const QJsonObject& t) { return gave(t) && isOpen(t) && t.value("is_declined").toBool(); };
    // An unknown name matches nothing, so a mistyped bucket gives an empty list and not every
    // task.
    return [](const QJsonObject&) { return false; };
}

QString orgOf(Call& c) { return c.query.queryItemValue("org"); }

bool member(Call& c, const QString& orgId) { return c.world.membership(orgId, c.userId) != nullptr; }

} // namespace

// Days in the seed count from the day the demo starts, so the demo never goes stale.
DEMO_SEED(tasks_list)
{
    // A card's checklist figures are the task's own list: a seeded figure becomes that many lines.
    static const char* lines[] = {"Check the measurements", "Agree the finish with the client",
                                  "Order what is missing",  "Take photos when done",
                                  "Clear the site",         "Note it in the site book"};
    for (QJsonObject& t : world.table("tasks")) {
        // A task seeded with real lines keeps them; only those described by figures are expanded.
        if (t.value("checklist").isArray())
            continue;
        // take removes the figures as it reads them, so the list becomes the only record of how
        // much is done.
        const int total = t.take("checklist_total").toInt();
        const int done = t.take("checklist_done").toInt();
        QJsonArray list;
        // A total of 8 with 3 done gives eight lines, the first three ticked. There are six texts,
        // so lines seven and eight use the first two again. Ids count from 1 ("-c1") and positions
        // from 0.
        for (int i = 0; i < total; ++i)
            list.append(QJsonObject{{"id", t.value("id").toString() + QStringLiteral("-c%1").arg(i + 1)},
                                    {"text", QString::fromLatin1(lines[i % int(std::size(lines))])},
                                    {"is_done", i < done},
                                    {"position", i}});
        t.insert("checklist", list);
    }
    for (QJsonObject& t : world.table("tasks")) {
        if (t.contains("due_in_days")) {
            // Positive counts lie ahead and negative ones in the past: -2 makes a task that was
            // due two days ago. updated_days_ago below runs the other way, with positive counts
            // going back.
            const int days = t.take("due_in_days").toInt();
            t.insert("due_date", dayFromToday(days));
        }
        if (t.contains("updated_days_ago"))
            t.insert(
                "updated_at",
                QDateTime::currentDateTimeUtc().addDays(-t.take("updated_days_ago").toInt()).toString(Qt::ISODate));
        if (t.value("project").isString())
            t.insert("project", projectRef(world, t.value("project")));
        // A seeded task without its times was made as the demo started.
        if (!t.value("created_at").isString())
            t.insert("created_at", World::now());
        if (!t.contains("updated_at"))
            t.insert("updated_at", t.value("created_at"));
    }
}

DEMO_AREA(home)
{
    routes.get("/me/work/", [](Call& c) {
        World& w = c.world;
        const QString org = orgOf(c);
        if (!member(c, org))
            return Reply::forbidden();
        QJsonObject out;
        // The record carries a few tasks of each bucket and the whole count.
        for (const char* name :
             {"todo", "in_progress", "on_hold", "waiting_approval", "to_approve", "assigned_by_me", "declined"}) {
            // The full list is needed for the count, and only its first five go out as cards. With
            // 12 tasks in a bucket the client reads a count of 12 and five tasks, in table order.
            const QList<QJsonObject> all = tasksWhere(w, org, bucket(QLatin1String(name), c.userId));
            out.insert(QLatin1String(name),
                       QJsonObject{{"count", all.size()}, {"tasks", taskArray(w, all.mid(0, 5), false)}});
        }
        const QString today = dayFromToday(0);
        // The summary looks only at tasks the person can work on now. One that is on hold or
        // submitted counts in its bucket above but not as overdue or due today.
        const auto mine = tasksWhere(
            w, org, [&](const QJsonObject& t) { return idOf(t.value("assignee")) == c.userId && isActive(t); });
        const int overdue =
            int(std::count_if(mine.begin(), mine.end(), [](const QJsonObject& t) { return isOverdue(t); }));
        // Due days are stored as ISO text, so equal strings mean the same day and a task without
        // one never matches.
        const int dueToday = int(std::count_if(
            mine.begin(), mine.end(), [&](const QJsonObject& t) { return t.value("due_date").toString() == today; }));
        out.insert("summary", QJsonObject{{"overdue", overdue}, {"due_today", dueToday}});
        return Reply::json(out);
    });

    routes.get("/me/tasks/", [](Call& c) {
        World& w = c.world;
        const QString me = c.userId;
        const QString b = c.query.queryItemValue("bucket");
        const QString state = c.query.queryItemValue("state");
        const QString status = c.query.queryItemValue("status");
        // The chosen company's, for a person of two; all of theirs when none is named.
        const QString org = c.query.queryItemValue("org");
        QList<QJsonObject> tasks;
        // The filters take precedence in this order: bucket, then status, then state. Once one
        // applies, those after it are ignored.
        for (const QJsonObject* t : w.where("tasks", [&](const QJsonObject& t) {
                 if (!org.isEmpty() && t.value("org").toString() != org)
                     return false;
                 // Asked before the assignee check, because buckets such as to_approve hold tasks
                 // that are assigned to other people.
                 if (!b.isEmpty())
                     return bucket(b, me)(t);
                 if (idOf(t.value("assignee")) != me)
                     return false;
                 if (!status.isEmpty())
                     return t.value("status").toString() == status;
                 // Leaving out the state means open tasks. Another word gives an empty list, so
                 // finished tasks have to be asked for by status.
                 if (state == QLatin1String("open") || state.isEmpty())
                     return isOpen(t);
                 return false;
             }))
            tasks.append(*t);
        return Reply::json(page(taskArray(w, tasks, c.query.queryItemValue("ordering") == QLatin1String("updated"))));
    });

    routes.get("/orgs/:org/tasks/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!member(c, org))
            return Reply::forbidden();
        const QString state = c.query.queryItemValue("state");
        const QString status = c.query.queryItemValue("status");
        const bool byMe = c.query.queryItemValue("created_by") == QLatin1String("me");
        const QString quotation = c.query.queryItemValue("quotation");
        // created_by and quotation narrow the list together, and then status wins over state.
        // Unlike /me/tasks/, leaving out both gives the tasks of every status.
        const auto tasks = tasksWhere(w, org, [&](const QJsonObject& t) {
            if (byMe && idOf(t.value("created_by")) != c.userId)
                return false;
            if (!quotation.isEmpty() && t.value("quotation").toString() != quotation)
                return false;
            if (!status.isEmpty())
                return t.value("status").toString() == status;
            return state != QLatin1String("open") || isOpen(t);
        });
        return Reply::json(page(taskArray(w, tasks, c.query.queryItemValue("ordering") == QLatin1String("updated"))));
    });

    routes.get("/orgs/:org/expenses/summary/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!member(c, org))
            return Reply::forbidden();
        qint64 waiting = 0, mine = 0;
        int count = 0;
        // A QHash keeps no order of its own, so this list remembers in which order people first
        // appear and makes the answer come out the same way each time.
        QList<QString> order;
        QHash<QString, QPair<qint64, int>> per;
        for (const QJsonObject* e : w.where("expenses", [&](const QJsonObject& e) {
                 return e.value("org").toString() == org && e.value("status").toString() == QLatin1String("submitted");
             })) {
            const QString user = e->value("user").toString();
            // Sums are kept as whole numbers of paise and turned back into text only for the
            // answer, so adding many amounts cannot gather rounding errors.
            const qint64 p = paise(e->value("amount").toString());
            waiting += p;
            ++count;
            if (user == c.userId)
                mine += p;
            if (!per.contains(user))
                order.append(user);
            per[user].first += p;
            per[user].second += 1;
        }
        // Paid back since the first of this month.
        const QDate today = QDate::currentDate();
        qint64 paid = 0, myPaid = 0;
        QHash<QString, qint64> paidOf;
        for (const QJsonObject* e : w.where("expenses", [&](const QJsonObject& e) {
                 // The year is compared as well as the month, so a payment from the same month
                 // last year stays out. A record without a readable paid_on is not counted.
                 const QDate on = QDate::fromString(e.value("paid_on").toString(), Qt::ISODate);
                 return e.value("org").toString() == org && e.value("status").toString() == QLatin1String("paid")
                     && on.isValid() && on.year() == today.year() && on.month() == today.month();
             })) {
            const qint64 p = paise(e->value("amount").toString());
            paid += p;
            paidOf[e->value("user").toString()] += p;
            if (e->value("user").toString() == c.userId)
                myPaid += p;
        }
        QJsonArray people;
        // Only people with something waiting are listed. Someone whose claims were all paid this
        // month adds to the paid total but has no row here. value gives 0 for a person with
        // nothing paid.
        for (const QString& user : order)
            people.append(QJsonObject{{"user", w.brief(user)},
                                      {"waiting", amountText(per[user].first)},
                                      {"waiting_count", per[user].second},
                                      {"paid", amountText(paidOf.value(user))}});
        return Reply::json(QJsonObject{{"date_from", QDate(today.year(), today.month(), 1).toString(Qt::ISODate)},
                                       {"date_to", today.toString(Qt::ISODate)},
                                       {"my_waiting", amountText(mine)},
                                       {"my_paid", amountText(myPaid)},
                                       {"waiting", amountText(waiting)},
                                       {"waiting_count", count},
                                       {"paid", amountText(paid)},
                                       {"people", people}});
    });

    // The owner's view of everyone's work: the company's own people and records only.
    routes.get("/orgs/:org/overview/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        // Someone outside the company is told it is not found, while a member who is not the owner
        // is told it is forbidden.
        if (!member(c, org))
            return Reply::notFound();
        if (!w.isOwner(org, c.userId))
            return Reply::forbidden();
        const QDate today = QDate::currentDate();
        // dayOfWeek runs from 1 for Monday to 7 for Sunday. On a Thursday this adds 1 - 4 = -3
        // days; on a Monday it adds none.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        auto doneThisWeek = [&](const QJsonObject& t) {
            if (t.value("status").toString() != QLatin1String("done"))
                return false;
            // The first time that can be read decides. With a valid completed_at from last week
            // the task is not counted, even if it was changed today; updated_at is used only when
            // completed_at is missing or unreadable.
            for (const char* key : {"completed_at", "updated_at"}) {
                const QDateTime at = QDateTime::fromString(t.value(QLatin1String(key)).toString(), Qt::ISODate);
                // Brought to local time first, because monday is a local date and a UTC time near
                // midnight can fall on another day.
                if (at.isValid())
                    return at.toLocalTime().date() >= monday;
            }
            return false;
        };
        // Makes a status test for tasksWhere. It keeps only the pointer to word, which is sound
        // for the string literals passed here but not for text that is freed earlier.
        auto status = [](const char* word) {
            return [word](const QJsonObject& t) { return t.value("status").toString() == QLatin1String(word); };
        };
        QJsonArray people;
        for (const QJsonObject* m :
             w.where("memberships", [&](const QJsonObject& x) { return x.value("org").toString() == org; })) {
            const QString user = m->value("user").toString();
            auto theirs = [&](const QJsonObject& t) { return idOf(t.value("assignee")) == user; };
            // Kept as a list because both the open and the overdue figures come from it. Overdue
            // is counted among open tasks here, while /me/work/ counts it among active ones, so
            // the two can differ for the same person.
            const auto open = tasksWhere(w, org, [&](const QJsonObject& t) { return theirs(t) && isOpen(t); });
            people.append(QJsonObject{
                {"user", w.brief(user)},
                {"role", m->value("role")},
                {"open", open.size()},
                {"overdue", int(std::count_if(open.begin(), open.end(), isOverdue))},
                {"waiting_approval",
                 tasksWhere(w, org, [&](const QJsonObject& t) { return theirs(t) && status("submitted")(t); }).size()},
                {"done_this_week",
                 tasksWhere(w, org, [&](const QJsonObject& t) { return theirs(t) && doneThisWeek(t); }).size()}});
        }
        // Counted over the whole company and not summed from the rows above, so an open task
        // assigned to nobody in the member list is still included.
        const auto open = tasksWhere(w, org, isOpen);
        const QString day = today.toString(Qt::ISODate);
        const QJsonObject tasks{
            {"open", open.size()},
            {"todo", tasksWhere(w, org, status("todo")).size()},
            {"in_progress", tasksWhere(w, org, status("in_progress")).size()},
            {"on_hold", tasksWhere(w, org, status("on_hold")).size()},
            {"waiting_approval", tasksWhere(w, org, status("submitted")).size()},
            {"overdue", int(std::count_if(open.begin(), open.end(), isOverdue))},
            {"due_today",
             int(std::count_if(open.begin(), open.end(),
                               [&](const QJsonObject& t) { return t.value("due_date").toString() == day; }))},
            {"declined",
             tasksWhere(w, org, [](const QJsonObject& t) { return isOpen(t) && t.value("is_declined").toBool(); })
                 .size()},
            {"done_this_week", tasksWhere(w, org, doneThisWeek).size()}};
        int waitingPurchases = 0, openPurchases = 0;
        for (const QJsonObject* p :
             w.where("purchases", [&](const QJsonObject& x) { return x.value("org").toString() == org; })) {
            const QString s = p->value("status").toString();
            waitingPurchases += s == QLatin1String("requested") ? 1 : 0;
            // A requested purchase counts in both figures: one requested and two ordered give 1
            // waiting and 3 open.
            openPurchases += s == QLatin1String("requested") || s == QLatin1String("returned")
                    || s == QLatin1String("approved") || s == QLatin1String("ordered")
                ? 1
                : 0;
        }
        int preparing = 0, sent = 0, approvedAlone = 0;
        for (const QJsonObject* q :
             w.where("quotations", [&](const QJsonObject& x) { return x.value("org").toString() == org; })) {
            const QString s = q->value("status").toString();
            preparing += s == QLatin1String("preparing") ? 1 : 0;
            sent += s == QLatin1String("sent") ? 1 : 0;
            // An approved quotation drops out of this figure once it holds a project id, so it
            // shows the approved work for which no project has been started.
            approvedAlone += s == QLatin1String("approved") && q->value("project").toString().isEmpty() ? 1 : 0;
        }
        return Reply::json(QJsonObject{
            {"tasks", tasks},
            {"people", people},
            {"purchases", QJsonObject{{"waiting_for_approval", waitingPurchases}, {"open", openPurchases}}},
            {"quotations",
             QJsonObject{{"preparing", preparing}, {"sent", sent}, {"approved_without_project", approvedAlone}}}});
    });
}

} // namespace demo::home

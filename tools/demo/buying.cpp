// Buying: purchase requests through their whole life (asked, sent back, approved, ordered,
// received, rejected, cancelled) with their lines, bills and history, and the projects'
// material and component lists that requests take lines from.
#include "demo.h"
#include "records.h"

#include <QDate>

#include <algorithm>
#include <QHash>

namespace demo::buying {

namespace {

// Builds a UTC timestamp at a full hour, such as 09:00:00Z, counted back from today. Seeded times
// all share this shape, so comparing them as text also orders them by time.
QString daysAgo(int days, int hour = 9)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 0), Qt::UTC).toString(Qt::ISODate);
}
QString dayFromToday(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

bool member(Call& c, const QString& org) { return c.world.membership(org, c.userId) != nullptr; }

// A project that cannot be found still gives a complete object, with an empty name and a grey
// colour, so a card can be drawn for it.
QJsonObject projectRef(World& w, const QString& id)
{
    const QJsonObject* p = w.find("projects", id);
    return {{"id", id},
            {"name", p ? p->value("name").toString() : QString()},
            {"color", p ? p->value("color").toString() : QStringLiteral("#6B7280")}};
}

// The rules of the request's life: which steps this user may take in the present status. cardJson
// sends the list to the client and the step route checks against it, so a change here alters both.
// A received request matches no branch and gets an empty list.
QStringList allowedFor(World& w, const QJsonObject& p, const QString& user)
{
    const QString status = p.value("status").toString();
    const bool owner = w.isOwner(p.value("org").toString(), user);
    const bool mine = idOf(p.value("requested_by")) == user;
    QStringList out;
    // The ifs are independent here, so an owner who also asked collects all four actions: approve,
    // edit, cancel and delete.
    if (status == u"requested") {
        if (owner)
            out << "approve";
        if (mine)
            out << "edit";
        if (mine || owner)
            out << "cancel";
        if (owner)
            out << "delete";
    } else if (status == u"returned") {
        // Here the asker's branch comes first and excludes the other: an owner who asked gets
        // edit, resend and cancel, but not delete.
        if (mine)
            out << "edit"
                << "resend"
                << "cancel";
        else if (owner)
            out << "cancel"
                << "delete";
    } else if (status == u"approved") {
        // "It is here already": received straight from approved, without an order step.
        if (mine || owner)
            out << "order"
                << "receive"
                << "cancel";
    } else if (status == u"ordered") {
        if (mine || owner)
            out << "receive";
    } else if (status == u"rejected" || status == u"cancelled") {
        if (owner)
            out << "delete";
    }
    return out;
}

// Adds in whole paise to keep fractions exact. Lines costing "12.5" and "0.75" give 1250 + 75 =
// 1325, shown as "13.25"; a blank or unreadable cost counts as 0.
QString totalOf(const QJsonArray& lines)
{
    qint64 sum = 0;
    for (const QJsonValue& l : lines)
        sum += paise(l.toObject().value("estimated_cost").toString());
    return amountText(sum);
}

// Shapes a stored request for the lists. It edits a copy, dropping the two long arrays and
// replacing ids with small objects, while the counts and the total are still read from the
// untouched p.
QJsonObject cardJson(World& w, const QJsonObject& p, const QString& user)
{
    QJsonObject o = p;
    o.remove("lines");
    o.remove("attachments");
    o.insert("requested_by", w.brief(idOf(p.value("requested_by"))));
    const QString project = idOf(p.value("project"));
    o.insert("project", project.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(projectRef(w, project)));
    // The estimate is its lines' sum, on the card as on the request's screen.
    o.insert("estimated_cost", totalOf(p.value("lines").toArray()));
    // Runs after the estimate has been filled in, because it falls back on it. A stored cost is
    // kept; otherwise the billed amount is used when there is one.
    if (!o.contains("cost"))
        o.insert("cost", o.value("actual_cost").isString() ? o.value("actual_cost") : o.value("estimated_cost"));
    // Text fields are sent as empty strings and, below, dates and amounts as null, so the client
    // finds each of these keys whatever the stored record lacks.
    for (const char* key : {"vendor", "description", "link", "order_reference", "closed_reason", "return_reason"})
        if (!o.value(key).isString())
            o.insert(key, QString());
    for (const char* key :
         {"needed_by", "expected_on", "actual_cost", "approved_at", "ordered_at", "received_at", "closed_at"})
        if (!o.contains(key))
            o.insert(key, QJsonValue::Null);
    if (!o.contains("updated_at"))
        o.insert("updated_at", o.value("created_at"));
    o.insert("number", p.value("number").toInt());
    o.insert("line_count", p.value("lines").toArray().size());
    o.insert("attachment_count", p.value("attachments").toArray().size());
    o.insert("allowed_actions", QJsonArray::fromStringList(allowedFor(w, p, user)));
    return o;
}

// Starts from the card and puts back the lines and attachments it removed, reading both from p
// because the card no longer has them.
QJsonObject detailJson(World& w, const QJsonObject& p, const QString& user)
{
    QJsonObject o = cardJson(w, p, user);
    QJsonArray lines;
    int position = 0;
    for (const QJsonValue& v : p.value("lines").toArray()) {
        QJsonObject l = v.toObject();
        // The position counts from 0, but the increment happens before the id below is built, so
        // the first line has position 0 and an id ending in "-l1". Such an id follows the line's
        // place in the array and is not stored.
        l.insert("position", position++);
        if (!l.contains("id"))
            l.insert("id", p.value("id").toString() + "-l" + QString::number(position));
        for (const char* key : {"specification", "unit"})
            if (!l.value(key).isString())
                l.insert(key, QString());
        if (!l.contains("material_line"))
            l.insert("material_line", QJsonValue::Null);
        lines.append(l);
    }
    o.insert("lines", lines);
    QJsonArray files;
    for (const QJsonValue& v : p.value("attachments").toArray()) {
        QJsonObject a = v.toObject();
        QJsonObject f = a.value("file").toObject();
        // The file is stored with the uploader's id; readers get the brief person object instead.
        f.insert("uploaded_by", w.brief(idOf(f.value("uploaded_by"))));
        if (!f.contains("content_type"))
            f.insert("content_type", QJsonValue::Null);
        if (!f.contains("url"))
            f.insert("url", "/api/media/purchase-files/" + f.value("id").toString());
        // Seeded files can have their time on the attachment alone, so the inner file borrows it.
        if (!f.contains("created_at"))
            f.insert("created_at", a.value("created_at"));
        a.insert("file", f);
        files.append(a);
    }
    o.insert("attachments", files);
    o.insert("approved_by",
             p.value("approved_by").isString() ? QJsonValue(w.brief(p.value("approved_by").toString()))
                                               : QJsonValue::Null);
    return o;
}

// Finds the request named in the path and gives null both when it does not exist and when the user
// is outside its organisation. Callers answer 404 to either. The pointer leads to the stored
// record, so inserts through it are changes to the data.
QJsonObject* purchaseFor(Call& c)
{
    QJsonObject* p = c.world.find("purchases", c.param("id"));
    return p && member(c, p->value("org").toString()) ? p : nullptr;
}

// History rows live in their own table and point back by the request's id. The id is copied as the
// JSON value it is, since the events route compares the two values directly.
void addEvent(World& w, const QJsonObject& p, const QString& type, const QString& actor, const QString& note = {})
{
    w.insert("purchase_events", {{"purchase", p.value("id")}, {"type", type}, {"actor", actor}, {"note", note}}, "pe");
}

// A line's state follows the request that holds it; a request that ends unbought lets it go.
void followLines(World& w, const QJsonObject& p)
{
    const QString status = p.value("status").toString();
    // A returned request still holds its lines, hence "requested". Rejected and cancelled are left
    // out on purpose of the lookup below: a status without an entry releases the line.
    static const QHash<QString, QString> stateOf = {{"requested", "requested"},
                                                    {"returned", "requested"},
                                                    {"approved", "approved"},
                                                    {"ordered", "ordered"},
                                                    {"received", "received"}};
    for (const QJsonValue& v : p.value("lines").toArray()) {
        // Lines with no list entry behind them have nothing to update and are passed over.
        QJsonObject* line = w.find("materials", v.toObject().value("material_line").toString());
        if (!line)
            continue;
        if (stateOf.contains(status)) {
            line->insert("state", stateOf.value(status));
            // This is a copy of the request's id, number and status, not a link, so it goes stale
            // unless followLines runs after each status change. Its presence as an object is also
            // what blocks editing or deleting the list line.
            line->insert("purchase",
                         QJsonObject{{"id", p.value("id")}, {"number", p.value("number")}, {"status", status}});
        } else {
            // A released line returns to the state its own in_stock flag gives, the same choice as
            // when a line is first added.
            line->insert("state", line->value("in_stock").toBool() ? "in_stock" : "not_requested");
            line->insert("purchase", QJsonValue::Null);
        }
    }
}

// Call this last, once p has its new status: it brings the list lines into step first and then
// sends the notices. The request's notice goes to its organisation; a second one is sent for the
// project when there is one, since its lists may have changed.
void changed(World& w, const QJsonObject& p)
{
    followLines(w, p);
    const QString project = idOf(p.value("project"));
    w.notify("purchase.changed", {{"purchase_id", p.value("id")}, {"project_id", project}}, p.value("org").toString());
    if (!project.isEmpty())
        w.notify("project.changed", {{"project_id", project}});
}

// The lines and the other fields of a new or changed request; a message per field when it is
// not one the server takes.
std::optional<Reply> readRequest(Call& c, QJsonObject& p, bool fresh)
{
    // An edit may leave the kind out and keep the stored one; a new request has none stored, so it
    // is refused without it.
    const QString kind = c.body.contains("kind") ? c.text("kind") : p.value("kind").toString();
    if (kind != u"project" && kind != u"general" && kind != u"company")
        return Reply::field("kind", QStringLiteral("Choose what it is for."));
    // Stays empty for the other two kinds and is then saved as null, so changing a project request
    // to "general" also detaches it from the project. For kind "project" the id must be sent again
    // on an edit.
    QString project;
    if (kind == u"project") {
        project = c.text("project_id");
        const QJsonObject* pr = c.world.find("projects", project);
        if (!pr)
            return Reply::field("project_id", QStringLiteral("Choose the project."));
    }
    // The lines are replaced as a whole and must come with each edit; a body without them is
    // refused rather than read as "unchanged".
    const QJsonArray given = c.body.value("lines").toArray();
    if (given.isEmpty())
        return Reply::field("lines", QStringLiteral("Write what you need."));
    QJsonArray lines;
    for (const QJsonValue& v : given) {
        const QJsonObject l = v.toObject();
        // Each line is rebuilt from the known keys, so anything else the client sends in it is
        // dropped.
        QJsonObject line{{"item", l.value("item").toString()},
                         {"quantity", l.value("quantity").toString()},
                         {"unit", l.value("unit").toString()},
                         {"specification", QString()},
                         {"estimated_cost", l.value("estimated_cost").toString()}};
        // A line taken from a project's list keeps the id of its source, which followLines uses
        // later to update it. Its name is borrowed from the list only when the client sent none.
        if (l.value("material_line_id").isString()) {
            const QJsonObject* m = c.world.find("materials", l.value("material_line_id").toString());
            line.insert("material_line", l.value("material_line_id"));
            if (m && line.value("item").toString().isEmpty())
                line.insert("item", m->value("item"));
        }
        lines.append(line);
    }
    const QString link = c.text("link").trimmed();
    if (!link.isEmpty() && !link.startsWith("http://") && !link.startsWith("https://"))
        return Reply::field("link", QStringLiteral("Write a web address that begins with https://."));
    // Nothing is written to p before this point. An edit passes the stored record itself, so a
    // refusal placed after these inserts would leave it half changed.
    p.insert("kind", kind);
    p.insert("project", project.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(project));
    p.insert("lines", lines);
    // The title comes from the first line: three lines starting with "Cable" give "Cable and 2
    // more", and a single line gives just its name.
    p.insert("title",
             lines.at(0).toObject().value("item").toString()
                 + (lines.size() > 1 ? QStringLiteral(" and %1 more").arg(lines.size() - 1) : QString()));
    p.insert("estimated_cost", totalOf(lines));
    // Until a bill amount is entered on receipt, the cost is the estimate.
    p.insert("cost", totalOf(lines));
    // On an edit these fields are written even if the body leaves them out, so the client must
    // send the ones it wants to keep. A new request skips the absent ones and cardJson fills them
    // in when it is shown.
    for (const char* key : {"vendor", "description", "link"})
        if (!fresh || c.body.contains(key))
            p.insert(key, c.text(key).trimmed());
    // The same rule for the date: an edit without it, or with anything but a string, sets it to
    // null.
    if (!fresh || c.body.contains("needed_by"))
        p.insert("needed_by",
                 c.body.value("needed_by").isString() ? c.body.value("needed_by") : QJsonValue(QJsonValue::Null));
    p.insert("updated_at", World::now());
    return std::nullopt;
}

// A list line of a project the user belongs to.
QJsonObject* lineFor(Call& c)
{
    // A list line does not name an organisation, so membership is checked through its project. A
    // line whose project is gone is treated as not found.
    QJsonObject* m = c.world.find("materials", c.param("id"));
    const QJsonObject* pr = m ? c.world.find("projects", m->value("project").toString()) : nullptr;
    return pr && member(c, pr->value("org").toString()) ? m : nullptr;
}

Reply notOnProject()
{
    return Reply::error(403, QStringLiteral("Only the project's people can change its lists."), {},
                        QStringLiteral("forbidden"));
}

// The project of a material line, when the user is one of its people.
bool mayChangeLine(Call& c, const QJsonObject& line)
{
    // A narrower test than lineFor: belonging to the organisation is enough to reach a line, but
    // changing it takes a place on the project.
    const QJsonObject* pr = c.world.find("projects", line.value("project").toString());
    return pr && onProject(c.world, *pr, c.userId);
}

} // namespace

// The seed gives its times as distances from today, and they become real dates here, so the demo
// looks recent on whatever day it starts. take() both reads and removes each helper key, which
// keeps it out of the replies.
DEMO_SEED(buying)
{
    for (QJsonObject& p : world.table("purchases")) {
        if (p.contains("days_ago")) {
            const int ago = p.take("days_ago").toInt();
            p.insert("created_at", daysAgo(ago));
            p.insert("updated_at", daysAgo(ago));
        }
        for (const char* key : {"needed_by", "expected_on"}) {
            const QString in = QStringLiteral("%1_in_days").arg(key);
            if (p.contains(in))
                p.insert(key, dayFromToday(p.take(in).toInt()));
        }
        for (const char* key : {"approved_at", "ordered_at", "received_at", "closed_at"}) {
            // Dropping the last three characters turns "approved_at" into "approved", giving the
            // seed key "approved_days_ago".
            const QString ago = QStringLiteral("%1_days_ago").arg(QString::fromLatin1(key).chopped(3));
            if (p.contains(ago))
                p.insert(key, daysAgo(p.take(ago).toInt(), 11));
        }
        // Reading a JSON array yields copies, so the converted attachments are collected in a new
        // array and stored back over the old one.
        QJsonArray files;
        for (const QJsonValue& v : p.value("attachments").toArray()) {
            QJsonObject a = v.toObject();
            if (a.contains("days_ago"))
                a.insert("created_at", daysAgo(a.take("days_ago").toInt(), 12));
            files.append(a);
        }
        p.insert("attachments", files);
    }
    // An optional hour, 10 by default, lets several events of one day keep their order. It stays
    // on the record and is removed when the history is shown.
    for (QJsonObject& e : world.table("purchase_events"))
        if (e.contains("days_ago"))
            e.insert("created_at", daysAgo(e.take("days_ago").toInt(), e.value("hour").toInt(10)));
    // Goes last and puts the seeded list lines in agreement with the requests that hold them, so
    // the seed does not have to state this twice.
    for (const QJsonObject& p : world.table("purchases"))
        followLines(world, p);
}

// The changing routes keep one order: find the record, check the user's right, validate, write,
// then announce. Checks come before writes because the pointers lead into the stored tables and
// nothing is rolled back.
DEMO_AREA(buying)
{
    // The home screen asks with "to_approve=true"; the lists with "mine=true" or "project=<id>".
    routes.get("/orgs/:org/purchases/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!member(c, org))
            return Reply::forbidden();
        // The filters narrow each other: with "mine" and a project both given, a request has to
        // meet both. Without any of them the organisation's whole list is returned.
        const bool toApprove = c.query.queryItemValue("to_approve") == QLatin1String("true");
        const bool mine = c.query.queryItemValue("mine") == QLatin1String("true");
        const QString project = c.query.queryItemValue("project");
        // Asking for what awaits approval gives an empty list, not an error, to someone who is not
        // an owner.
        const bool owner = w.isOwner(org, c.userId);
        QJsonArray out;
        QList<const QJsonObject*> found;
        for (const QJsonObject* p : w.where("purchases", [&](const QJsonObject& p) {
                 return p.value("org").toString() == org
                     && (!toApprove || (owner && p.value("status").toString() == QLatin1String("requested")))
                     && (!mine || idOf(p.value("requested_by")) == c.userId)
                     && (project.isEmpty() || idOf(p.value("project")) == project);
             }))
            found.append(p);
        // Newest first.
        std::stable_sort(found.begin(), found.end(), [](const QJsonObject* a, const QJsonObject* b) {
            // The sort is stable, so requests created at the same moment keep their order in the
            // table.
            return a->value("created_at").toString() > b->value("created_at").toString();
        });
        for (const QJsonObject* p : found)
            out.append(cardJson(w, *p, c.userId));
        return Reply::json(QJsonObject{{"count", out.size()}, {"results", out}});
    });

    routes.post("/orgs/:org/purchases/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!member(c, org))
            return Reply::forbidden();
        // The organisation and the asker come from the path and the session; readRequest does not
        // take them from the body.
        QJsonObject p{{"org", org}, {"requested_by", c.userId}};
        if (auto refused = readRequest(c, p, true))
            return *refused;
        // The next number is one above the highest in the table, over all organisations: 3, 7 and
        // 5 give 8, and an empty table gives 1.
        int number = 0;
        for (const QJsonObject& x : w.table("purchases"))
            number = qMax(number, x.value("number").toInt());
        p.insert("number", number + 1);
        // The owner's own request is approved as it is saved.
        const bool owner = w.isOwner(org, c.userId);
        p.insert("status", owner ? "approved" : "requested");
        if (owner) {
            p.insert("approved_at", World::now());
            p.insert("approved_by", c.userId);
        }
        p.insert("attachments", QJsonArray{});
        const QJsonObject made = w.insert("purchases", p, "pr");
        // An owner's request gets two events, so its history reads asked and then approved like
        // any other.
        addEvent(w, made, "requested", c.userId);
        if (owner)
            addEvent(w, made, "approved", c.userId);
        changed(w, made);
        return Reply::json(detailJson(w, made, c.userId), 201);
    });

    routes.get("/purchases/:id/", [](Call& c) {
        QJsonObject* p = purchaseFor(c);
        return p ? Reply::json(detailJson(c.world, *p, c.userId)) : Reply::notFound();
    });

    routes.patch("/purchases/:id/", [](Call& c) {
        QJsonObject* p = purchaseFor(c);
        if (!p)
            return Reply::notFound();
        if (!allowedFor(c.world, *p, c.userId).contains("edit") && idOf(p->value("requested_by")) != c.userId)
            return Reply::forbidden();
        // The stored record is passed in directly, and a refusal leaves it as it was.
        if (auto refused = readRequest(c, *p, false))
            return *refused;
        addEvent(c.world, *p, "edited", c.userId);
        changed(c.world, *p);
        return Reply::json(detailJson(c.world, *p, c.userId));
    });

    routes.del("/purchases/:id/", [](Call& c) {
        QJsonObject* p = purchaseFor(c);
        if (!p)
            return Reply::notFound();
        if (!allowedFor(c.world, *p, c.userId).contains("delete"))
            return Reply::forbidden();
        // The copy is needed because p points into the table that is about to lose the row.
        // Marking it cancelled makes changed() release its list lines, which would otherwise stay
        // bound to a request that no longer exists.
        QJsonObject gone = *p;
        gone.insert("status", "cancelled");
        Table& list = c.world.table("purchases");
        // Stepping back after a removal keeps the loop from skipping the row that moved into the
        // freed place.
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].value("id") == gone.value("id"))
                list.removeAt(i--);
        changed(c.world, gone);
        return Reply::json(QJsonValue::Null, 204);
    });

    routes.get("/purchases/:id/events/", [](Call& c) {
        QJsonObject* p = purchaseFor(c);
        if (!p)
            return Reply::notFound();
        QJsonArray out;
        for (const QJsonObject* e : c.world.where(
                 "purchase_events", [&](const QJsonObject& e) { return e.value("purchase") == p->value("id"); })) {
            // Only the copy is trimmed: the request's id is known from the path, and the hour was
            // a seed helper. An event without an actor is sent with null.
            QJsonObject shown = *e;
            shown.remove("purchase");
            shown.remove("hour");
            const QString actor = e->value("actor").toString();
            shown.insert("actor", actor.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.world.brief(actor)));
            out.append(shown);
        }
        return Reply::json(out);
    });

    // A step of the request's life, or a file added to it.
    routes.post("/purchases/:id/:step/", [](Call& c) {
        World& w = c.world;
        QJsonObject* p = purchaseFor(c);
        if (!p)
            return Reply::notFound();
        const QString step = c.param("step");
        // Handled before the step check because "attachments" is not among the actions allowedFor
        // lists and would be refused there. As a result files can be added in any status, by the
        // asker or an owner.
        if (step == u"attachments") {
            if (idOf(p->value("requested_by")) != c.userId && !w.isOwner(p->value("org").toString(), c.userId))
                return Reply::error(403, QStringLiteral("Only the person who asked can add files to this request."), {},
                                    QStringLiteral("forbidden"));
            const Multipart form = readMultipart(c.rawBody);
            const QString name = form.fileName;
            const bool bill = form.fields.value("is_bill") == u"true";
            if (name.isEmpty())
                return Reply::field("file", QStringLiteral("Choose a file."));
            const QString fileId = w.newId("pf");
            // Only the name and size of the upload are kept, not its bytes; the media route makes
            // up its content from the name.
            const QJsonObject file{{"id", fileId},
                                   {"name", name},
                                   {"size", int(form.fileBytes.size())},
                                   {"is_image", false},
                                   {"url", "/api/media/purchase-files/" + fileId},
                                   {"uploaded_by", c.userId},
                                   {"created_at", World::now()}};
            // The array is a copy, so the longer list has to be put back into the record.
            QJsonArray list = p->value("attachments").toArray();
            list.append(
                QJsonObject{{"id", w.newId("pa")}, {"file", file}, {"is_bill", bill}, {"created_at", World::now()}});
            p->insert("attachments", list);
            changed(w, *p);
            return Reply::json(QJsonObject{{"id", fileId}}, 201);
        }
        // Returning and rejecting have no entry of their own in allowedFor; whoever may approve
        // may also do these two.
        const QString word = step == u"return" ? QStringLiteral("approve")
            : step == u"reject"                ? QStringLiteral("approve")
                                               : step;
        if (!allowedFor(w, *p, c.userId).contains(word))
            return Reply::error(403, QStringLiteral("This request cannot take that step now."), {},
                                QStringLiteral("forbidden"));
        const QString reason = c.text("reason").trimmed();
        // These three steps turn a request down, so they need a reason. It is saved on the request
        // and also becomes the note of the event.
        if ((step == u"return" || step == u"reject" || step == u"cancel") && reason.isEmpty())
            return Reply::field("reason", QStringLiteral("Say why."));
        // Taken once, so that the step's own time and updated_at are identical.
        const QString now = World::now();
        QString event = step;
        if (step == u"approve") {
            p->insert("status", "approved");
            p->insert("approved_at", now);
            p->insert("approved_by", c.userId);
            event = "approved";
        } else if (step == u"return") {
            // The reason has a field apart from closed_reason, and closed_at is not set, because a
            // returned request is still alive and can be sent again.
            p->insert("status", "returned");
            p->insert("return_reason", reason);
            event = "returned";
        } else if (step == u"resend") {
            p->insert("status", "requested");
            event = "resent";
        } else if (step == u"reject") {
            p->insert("status", "rejected");
            p->insert("closed_reason", reason);
            p->insert("closed_at", now);
            event = "rejected";
        } else if (step == u"cancel") {
            p->insert("status", "cancelled");
            p->insert("closed_reason", reason);
            p->insert("closed_at", now);
            event = "cancelled";
        } else if (step == u"order") {
            p->insert("status", "ordered");
            p->insert("vendor", c.text("vendor"));
            p->insert("order_reference", c.text("order_reference"));
            p->insert("expected_on",
                      c.body.value("expected_on").isString() ? c.body.value("expected_on")
                                                             : QJsonValue(QJsonValue::Null));
            p->insert("ordered_at", now);
            event = "ordered";
        } else if (step == u"receive") {
            // The amount is optional. paise gives 0 for unreadable text, so one comparison refuses
            // that as well as zero and negative sums. "1250.5" becomes 125050 and is stored as
            // "1250.50", replacing the estimate as the cost. The refusal comes before the status
            // is touched.
            if (c.body.contains("actual_cost")) {
                if (paise(c.text("actual_cost")) <= 0)
                    return Reply::field("actual_cost", QStringLiteral("Write the amount on the bill."));
                p->insert("actual_cost", amountText(paise(c.text("actual_cost"))));
                p->insert("cost", p->value("actual_cost"));
            }
            p->insert("status", "received");
            p->insert("received_at", now);
            // A request received straight from approved was never ordered, so it gets the same
            // moment for both and its dates have no gap.
            if (p->value("ordered_at").isNull() || !p->contains("ordered_at"))
                p->insert("ordered_at", now);
            event = "received";
        } else {
            // Reached by words such as "edit" and "delete": allowedFor can permit them, but they
            // are served by PATCH and DELETE and are not steps.
            return Reply::notFound();
        }
        p->insert("updated_at", now);
        addEvent(w, *p, event, c.userId, reason);
        changed(w, *p);
        return Reply::json(QJsonObject{{"status", p->value("status")}});
    });

    // A file has no table of its own, so it is looked for through the attachments of all requests.
    // The request that holds it also supplies the organisation passed to serveFile.
    routes.get("/api/media/purchase-files/:file", [](Call& c) {
        const QString id = c.param("file");
        for (const QJsonObject& p : c.world.table("purchases"))
            for (const QJsonValue& v : p.value("attachments").toArray()) {
                const QJsonObject f = v.toObject().value("file").toObject();
                if (f.value("id").toString() == id)
                    return serveFile(c, p.value("org").toString(),
                                     "%PDF-1.4\n% " + f.value("name").toString().toUtf8() + "\n%%EOF\n",
                                     "application/pdf");
            }
        return Reply::notFound();
    });

    // ---- a project's lists

    routes.get("/projects/:id/materials/", [](Call& c) {
        const QJsonObject* pr = c.world.find("projects", c.param("id"));
        if (!pr || !member(c, pr->value("org").toString()))
            return Reply::notFound();
        QJsonArray out;
        for (const QJsonObject* m : c.world.where(
                 "materials", [&](const QJsonObject& m) { return m.value("project").toString() == c.param("id"); })) {
            // Defaults are filled in on a copy, so reading the list leaves the stored lines as
            // they were.
            QJsonObject shown = *m;
            for (const char* key : {"specification", "unit"})
                if (!shown.value(key).isString())
                    shown.insert(key, QString());
            if (!shown.contains("estimated_cost"))
                shown.insert("estimated_cost", QJsonValue::Null);
            if (!shown.contains("purchase"))
                shown.insert("purchase", QJsonValue::Null);
            shown.insert("in_stock", m->value("in_stock").toBool());
            shown.insert("created_by", c.world.brief(m->value("created_by").toString(QStringLiteral("u-anita"))));
            // A line without a time is shown as 20 days old, counted anew at each request. The
            // updated time below borrows from this one, so it must come second.
            if (!shown.contains("created_at"))
                shown.insert("created_at", daysAgo(20));
            if (!shown.contains("updated_at"))
                shown.insert("updated_at", shown.value("created_at"));
            out.append(shown);
        }
        return Reply::json(out);
    });

    routes.post("/projects/:id/materials/", [](Call& c) {
        const QJsonObject* pr = c.world.find("projects", c.param("id"));
        if (!pr || !member(c, pr->value("org").toString()))
            return Reply::notFound();
        if (!onProject(c.world, *pr, c.userId))
            return notOnProject();
        if (c.text("item").trimmed().isEmpty())
            return Reply::field("item", QStringLiteral("Write what it is."));
        // Any kind other than "component" is taken as material. Only materials keep a unit, and a
        // quantity left out becomes "1".
        const QString kind = c.text("kind") == u"component" ? QStringLiteral("component") : QStringLiteral("material");
        const bool stock = c.body.value("in_stock").toBool();
        QJsonObject line{{"project", c.param("id")},
                         {"kind", kind},
                         {"item", c.text("item").trimmed()},
                         {"specification", c.text("specification").trimmed()},
                         {"quantity", c.body.contains("quantity") ? c.text("quantity") : "1"},
                         {"unit", kind == u"material" ? c.text("unit").trimmed() : QString()},
                         {"in_stock", stock},
                         {"state", stock ? "in_stock" : "not_requested"},
                         {"created_by", c.userId}};
        if (c.body.contains("estimated_cost"))
            line.insert("estimated_cost", c.text("estimated_cost"));
        const QJsonObject made = c.world.insert("materials", line, "ml");
        c.world.notify("project.changed", {{"project_id", c.param("id")}});
        return Reply::json(made, 201);
    });

    routes.patch("/materials/:id/", [](Call& c) {
        QJsonObject* m = lineFor(c);
        if (!m)
            return Reply::notFound();
        if (!mayChangeLine(c, *m))
            return notOnProject();
        // followLines puts an object here while a request holds the line and null once that
        // request is rejected, cancelled or deleted. A received request keeps its hold, so its
        // lines stay closed to editing.
        if (m->value("purchase").isObject())
            return Reply::error(400, QStringLiteral("A purchase request holds this line."));
        // Leaving the name out keeps the old one, while sending it blank is refused. The same
        // presence test decides for each field below.
        if (c.body.contains("item") && c.text("item").trimmed().isEmpty())
            return Reply::field("item", QStringLiteral("Write what it is."));
        for (const char* key : {"item", "specification", "quantity", "unit", "estimated_cost"})
            if (c.body.contains(key))
                m->insert(key, c.text(key).trimmed());
        // The flag and the state are written together, because the state of a line that no request
        // holds is derived from the flag.
        if (c.body.contains("in_stock")) {
            m->insert("in_stock", c.body.value("in_stock").toBool());
            m->insert("state", c.body.value("in_stock").toBool() ? "in_stock" : "not_requested");
        }
        m->insert("updated_at", World::now());
        c.world.notify("project.changed", {{"project_id", m->value("project")}});
        return Reply::json(*m);
    });

    routes.del("/materials/:id/", [](Call& c) {
        QJsonObject* m = lineFor(c);
        if (!m)
            return Reply::notFound();
        if (!mayChangeLine(c, *m))
            return notOnProject();
        if (m->value("purchase").isObject())
            return Reply::error(400, QStringLiteral("A purchase request holds this line."));
        // Read before the removal, since m points at the row being taken out and the notice still
        // needs the project.
        const QString project = m->value("project").toString();
        Table& list = c.world.table("materials");
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].value("id").toString() == c.param("id"))
                list.removeAt(i--);
        c.world.notify("project.changed", {{"project_id", project}});
        return Reply::json(QJsonValue::Null, 204);
    });
}

} // namespace demo::buying

// The organisation: the user's organisations, starting one, asking to join one by its code,
// the user's own requests and the members. The demo plays the owner: it says yes to a new
// request a few seconds after it arrives.
#include "records.h"

#include <QRegularExpression>

namespace demo {

// Copies the fields one by one instead of returning the stored record, so a field added to the
// person's record stays out of the reply until it is listed here. A missing or non-string
// avatar_url becomes null.
QJsonObject meJson(World& w, const QJsonObject& p)
{
    return QJsonObject{{"id", p.value("id")},
                       {"email", p.value("email")},
                       {"first_name", p.value("first_name")},
                       {"last_name", p.value("last_name")},
                       {"full_name", w.fullName(p)},
                       {"phone", p.value("phone")},
                       {"job_title", p.value("job_title")},
                       {"timezone", p.value("timezone")},
                       {"avatar_url", p.value("avatar_url").isString() ? p.value("avatar_url") : QJsonValue::Null},
                       {"created_at", p.value("created_at")}};
}

// The same organisation reads differently for each user: userId decides my_role and whether
// join_code is filled in. Both come from that user's membership, so create the membership before
// calling this for a new organisation.
QJsonObject orgJson(World& w, const QJsonObject& org, const QString& userId)
{
    const QString id = org.value("id").toString();
    // Null when the user has no membership here. The reply then carries a null my_role and a null
    // join_code instead of failing.
    const QJsonObject* m = w.membership(id, userId);
    const bool owner = m && m->value("role").toString() == QLatin1String("owner");
    const auto members = w.where("memberships", [&](const QJsonObject& x) { return x.value("org").toString() == id; });
    return QJsonObject{{"id", id},
                       {"name", org.value("name")},
                       {"timezone", org.value("timezone")},
                       {"my_role", m ? m->value("role") : QJsonValue::Null},
                       {"member_count", members.size()},
                       {"join_code", owner ? org.value("join_code") : QJsonValue::Null},
                       {"created_at", org.value("created_at")}};
}

// Turns the stored ids into something a screen can show: the organisation's name and briefs for
// the asker and the reviewer. While a request is pending it has no reviewed_by or reviewed_at, and
// both go out as null. If the organisation can't be found, org_name is an empty string.
QJsonObject joinRequestJson(World& w, const QJsonObject& r)
{
    const QJsonObject* org = w.find("orgs", r.value("org").toString());
    const QString reviewer = r.value("reviewed_by").toString();
    return QJsonObject{{"id", r.value("id")},
                       {"org", r.value("org")},
                       {"org_name", org ? org->value("name") : QJsonValue("")},
                       {"user", w.brief(r.value("user").toString())},
                       {"status", r.value("status")},
                       {"note", r.value("note").toString()},
                       {"reviewed_by", reviewer.isEmpty() ? QJsonValue::Null : QJsonValue(w.brief(reviewer))},
                       {"reviewed_at", r.value("reviewed_at").isString() ? r.value("reviewed_at") : QJsonValue::Null},
                       {"created_at", r.value("created_at")}};
}

bool looksLikeEmail(const QString& email)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return shape.match(email).hasMatch();
}

// Finds the organisation whatever the case of the typed code, so "blues-1411" matches
// "BLUES-1411". Returns null when there is no match. An empty code would match an organisation
// stored without a join_code, so callers must turn blank input away first, as the join route does.
QJsonObject* orgByCode(World& w, const QString& code)
{
    return w.first("orgs", [&](const QJsonObject& o) {
        return o.value("join_code").toString().compare(code, Qt::CaseInsensitive) == 0;
    });
}

// Makes the organisation, then its owner's membership, and returns the new record. The name is
// taken as it comes: the route trims it and refuses a blank one before calling.
QJsonObject createOrg(World& w, const QString& userId, const QString& name)
{
    // The first six characters are cut before anything but A-Z is dropped, so the prefix can be
    // shorter than six. The number is 1000 plus (count * 137) % 9000, which stays within
    // 1000..9999. With three organisations already stored, "Blue Sky" gives "BLUE S", then
    // "BLUES", and 1000 + 411, so the code is "BLUES-1411".
    const QString code = QStringLiteral("%1-%2")
                             .arg(name.left(6).toUpper().remove(QRegularExpression("[^A-Z]")))
                             .arg(1000 + int(w.table("orgs").size()) * 137 % 9000);
    const QJsonObject org =
        w.insert("orgs", QJsonObject{{"name", name}, {"timezone", "Asia/Kolkata"}, {"join_code", code}}, "o");
    // Needs the id that the insert above gave the organisation. Without this row the founder would
    // have no role in it, and GET /orgs/ would not list it for them.
    w.insert("memberships", QJsonObject{{"org", org.value("id")}, {"user", userId}, {"role", "owner"}}, "m");
    w.log(QStringLiteral("new company %1 (code %2)").arg(name, code));
    w.notifyUser(userId, "membership.changed", QJsonObject{{"user_id", userId}, {"org_id", org.value("id")}});
    return org;
}

// Stores a pending request, tells the owner and starts the timer that approves it. It does not
// look for an existing membership or an earlier pending request; the join route does that before
// calling.
QJsonObject askToJoin(World& w, const QString& userId, const QJsonObject& org)
{
    const QString orgId = org.value("id").toString();
    const QJsonObject request = w.insert(
        "join_requests", QJsonObject{{"org", orgId}, {"user", userId}, {"status", "pending"}, {"note", ""}}, "jr");
    const QString requestId = request.value("id").toString();
    const QJsonObject* owner = w.first("memberships", [&](const QJsonObject& m) {
        return m.value("org").toString() == orgId && m.value("role").toString() == QLatin1String("owner");
    });
    // Stays empty when the organisation has no owner. No notice is sent then, and a later approval
    // shows a null reviewed_by.
    const QString ownerId = owner ? owner->value("user").toString() : QString();
    const QJsonObject* person = w.person(userId);
    const QString name = person ? w.fullName(*person) : QStringLiteral("Someone");
    // The owner's notice ("notification.new") is what makes their list of requests fetch again.
    if (!ownerId.isEmpty())
        w.addNotice(ownerId, orgId, "join_request", name + " asked to join", org.value("name").toString(), userId,
                    QStringLiteral("join_request"), requestId);

    // The callback runs after this function has returned, so it holds copies of the ids and looks
    // the records up again. Only the world is held by reference, so it has to outlive the timer.
    w.later(w.options().approveAfterMs, [&w, requestId, userId, orgId, ownerId] {
        QJsonObject* r = w.find("join_requests", requestId);
        if (!r || r->value("status").toString() != QLatin1String("pending"))
            return; // answered meanwhile
        r->insert("status", "approved");
        r->insert("reviewed_by", ownerId);
        r->insert("reviewed_at", World::now());
        // The person may have become a member some other way while the request waited. A second
        // row would list them twice and raise member_count.
        if (!w.membership(orgId, userId))
            w.insert("memberships", QJsonObject{{"org", orgId}, {"user", userId}, {"role", "member"}}, "m");
        w.log("the owner let " + userId + " in");
        // Sent after the membership is stored, so a client that fetches again on this event finds
        // the new member.
        w.notify("membership.changed", QJsonObject{{"user_id", userId}, {"org_id", orgId}});
    });
    return request;
}

} // namespace demo

namespace demo::orgs {

DEMO_AREA(orgs)
{
    // In the order they were joined: the first is the one a fresh sign-in opens.
    routes.get("/orgs/", [](Call& c) {
        QJsonArray out;
        QList<QJsonObject*> mine =
            c.world.where("memberships", [&](const QJsonObject& x) { return x.value("user").toString() == c.userId; });
        // created_at is compared as text, which gives time order only while the timestamps share
        // one sortable format. The sort is stable, so memberships with equal times keep the order
        // they were found in.
        std::stable_sort(mine.begin(), mine.end(), [](const QJsonObject* a, const QJsonObject* b) {
            return a->value("created_at").toString() < b->value("created_at").toString();
        });
        // A membership whose organisation can't be found is left out of the list.
        for (const QJsonObject* m : mine)
            if (const QJsonObject* org = c.world.find("orgs", m->value("org").toString()))
                out.append(orgJson(c.world, *org, c.userId));
        return Reply::json(out);
    });

    routes.post("/orgs/", [](Call& c) {
        const QString name = c.text("name").trimmed();
        if (name.isEmpty())
            return Reply::field("name", "Give your company a name.");
        const QJsonObject org = createOrg(c.world, c.userId, name);
        return Reply::json(orgJson(c.world, org, c.userId), 201);
    });

    routes.post("/orgs/join/", [](Call& c) {
        World& w = c.world;
        const QString code = c.text("join_code").trimmed();
        if (code.isEmpty())
            return Reply::field("join_code", "Type the company code.");
        const QJsonObject* org = orgByCode(w, code);
        if (!org)
            return Reply::field("join_code", "No company has this code.");
        const QString orgId = org->value("id").toString();
        // Membership is checked before pending requests, so someone already inside is told so even
        // if an old request of theirs is still open.
        if (w.membership(orgId, c.userId))
            return Reply::error(400, "You are in this company already.");
        // Only a pending request blocks a new one. Someone who was rejected, or was approved and
        // later removed, can ask again.
        if (w.first("join_requests", [&](const QJsonObject& r) {
                return r.value("org").toString() == orgId && r.value("user").toString() == c.userId
                    && r.value("status").toString() == QLatin1String("pending");
            }))
            return Reply::error(400, "You asked to join this company already. The CEO has not answered yet.");
        const QJsonObject request = askToJoin(w, c.userId, *org);
        return Reply::json(joinRequestJson(w, request), 201);
    });

    routes.get("/orgs/my-join-requests/", [](Call& c) {
        QJsonArray out;
        const auto mine = c.world.where("join_requests",
                                        [&](const QJsonObject& r) { return r.value("user").toString() == c.userId; });
        // Nothing is sorted here: the order is the reverse of what where() returns, so it depends
        // on the rows coming back oldest first.
        for (auto it = mine.rbegin(); it != mine.rend(); ++it) // newest first
            out.append(joinRequestJson(c.world, **it));
        return Reply::json(out);
    });

    routes.get("/orgs/:org/members/", [](Call& c) {
        const QString orgId = c.param("org");
        // An unknown organisation and one the caller doesn't belong to get the same answer. Any
        // member may read the list, not just the owner.
        if (!c.world.membership(orgId, c.userId))
            return Reply::notFound();
        QJsonArray out;
        for (const QJsonObject* m :
             c.world.where("memberships", [&](const QJsonObject& x) { return x.value("org").toString() == orgId; }))
            out.append(QJsonObject{{"id", m->value("id")},
                                   {"user", c.world.brief(m->value("user").toString())},
                                   {"role", m->value("role")},
                                   {"created_at", m->value("created_at")}});
        return Reply::json(out);
    });
}

} // namespace demo::orgs

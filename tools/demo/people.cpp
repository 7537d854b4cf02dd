// The company's people as the owner runs them: requests to join, the join code, handing the
// company over and removing a member.
#include "records.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace demo::people {

namespace {

// Takes the organisation from the route's :org part, so it only works in routes that have one. The
// handlers here call it before they change anything.
bool owns(Call& c) { return c.world.isOwner(c.param("org"), c.userId); }

// Call this after the membership rows have changed, because it looks at the current membership to
// decide who needs a separate notice. After a removal or a rejection, user is not a member and
// gets one directly. After an approval they are a member already and hear it with the rest.
void orgChanged(World& w, const QString& org, const QString& user = {})
{
    // One notice for each person: the members hear it as members, a person who has just left
    // hears it alone.
    QJsonObject data{{"org_id", org}};
    if (!user.isEmpty()) {
        data.insert("user_id", user);
        if (!w.membership(org, user))
            w.notifyUser(user, "membership.changed", data);
    }
    w.notify("membership.changed", data);
}

} // namespace

DEMO_AREA(people)
{
    routes.get("/orgs/:org/join-requests/", [](Call& c) {
        if (!owns(c))
            return Reply::forbidden();
        QJsonArray results;
        for (const QJsonObject* r : c.world.where("join_requests", [&](const QJsonObject& x) {
                 return x.value("org").toString() == c.param("org")
                     && x.value("status").toString() == QLatin1String("pending");
             }))
            results.append(joinRequestJson(c.world, *r));
        // Has the shape of a paged list, but all pending requests are in this one page, so next
        // and previous are null and count equals the length of results.
        return Reply::json(QJsonObject{{"count", results.size()},
                                       {"next", QJsonValue::Null},
                                       {"previous", QJsonValue::Null},
                                       {"results", results}});
    });
    // Both answers share this path and differ only in the stored status and in whether a
    // membership is made. It captures nothing, so the two routes below can each keep a copy.
    auto decide = [](Call& c, bool approve) {
        World& w = c.world;
        if (!owns(c))
            return Reply::forbidden();
        QJsonObject* r = w.find("join_requests", c.param("id"));
        // The request must belong to the organisation in the path, or an owner could answer
        // another organisation's requests by id. It must also still be pending, so a second answer
        // gets "not found". Setting the status here also makes the timer started in askToJoin do
        // nothing when it fires.
        if (!r || r->value("org").toString() != c.param("org")
            || r->value("status").toString() != QLatin1String("pending"))
            return Reply::notFound();
        r->insert("status", approve ? "approved" : "rejected");
        r->insert("reviewed_by", c.userId);
        r->insert("reviewed_at", World::now());
        const QString user = r->value("user").toString();
        // Skips the insert when the person is a member already, so approving never adds a second
        // row for them.
        if (approve && !w.membership(c.param("org"), user))
            w.insert(
                "memberships",
                QJsonObject{{"org", c.param("org")}, {"user", user}, {"role", "member"}, {"created_at", World::now()}},
                "m");
        w.log(QStringLiteral("join request %1 %2").arg(c.param("id"), approve ? "approved" : "rejected"));
        orgChanged(w, c.param("org"), user);
        return Reply::json(joinRequestJson(w, *r));
    };
    routes.post("/orgs/:org/join-requests/:id/approve/", [decide](Call& c) { return decide(c, true); });
    routes.post("/orgs/:org/join-requests/:id/reject/", [decide](Call& c) { return decide(c, false); });

    routes.post("/orgs/:org/join-code/rotate/", [](Call& c) {
        World& w = c.world;
        QJsonObject* org = w.find("orgs", c.param("org"));
        // An organisation that doesn't exist gets the same answer as one the caller doesn't own.
        if (!org || !owns(c))
            return Reply::forbidden();
        const QString letters = org->value("name").toString().left(6).toUpper().remove(QRegularExpression("[^A-Z]"));
        // bounded(9000) gives 0..8999, so the number always has four digits, 1000..9999. The
        // prefix follows the same rule as in createOrg but uses the current name.
        const QString code = QStringLiteral("%1-%2").arg(letters).arg(1000 + QRandomGenerator::global()->bounded(9000));
        // Replaces the only stored code, so orgByCode stops finding the organisation by the old
        // one at once. Requests made with the old code stay pending.
        org->insert("join_code", code);
        w.log("new join code " + code);
        orgChanged(w, c.param("org"));
        return Reply::json(QJsonObject{{"join_code", code}});
    });

    routes.post("/orgs/:org/transfer/", [](Call& c) {
        World& w = c.world;
        if (!owns(c))
            return Reply::forbidden();
        QJsonObject* to = w.find("memberships", c.text("membership_id"));
        QJsonObject* me = w.membership(c.param("org"), c.userId);
        // The target has to be another membership of this same organisation. Without the to == me
        // test, the two inserts below would hit the same row and leave the caller a plain member,
        // with no owner at all.
        if (!to || !me || to->value("org").toString() != c.param("org") || to == me)
            return Reply::field("membership_id", "Choose someone in the company.");
        // The two roles change together, so the organisation keeps one owner. From here on the
        // caller fails owns().
        to->insert("role", "owner");
        me->insert("role", "member");
        w.log("company handed over to " + to->value("user").toString());
        orgChanged(w, c.param("org"), to->value("user").toString());
        return Reply::ok();
    });

    routes.del("/orgs/:org/members/:id/", [](Call& c) {
        World& w = c.world;
        if (!owns(c))
            return Reply::forbidden();
        const QJsonObject* m = w.find("memberships", c.param("id"));
        if (!m || m->value("org").toString() != c.param("org"))
            return Reply::notFound();
        // The caller is the owner, so this keeps the organisation from losing its owner. They have
        // to hand it over first.
        if (m->value("user").toString() == c.userId)
            return Reply::error(400, "You cannot remove yourself.");
        // Copied out before the removal, because m points into the table that removeIf is about to
        // change.
        const QString user = m->value("user").toString();
        const QString id = c.param("id");
        w.table("memberships").removeIf([&](const QJsonObject& x) { return x.value("id").toString() == id; });
        w.log("member removed: " + user);
        // Runs after the row is gone, so orgChanged sees a non-member and sends the removed person
        // their own notice.
        orgChanged(w, c.param("org"), user);
        return Reply::ok();
    });
}

} // namespace demo::people

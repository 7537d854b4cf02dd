// The signed-in user: who they are, their badge counts, their inbox and the photos of people.
#include "records.h"

using namespace demo;

DEMO_AREA(me)
{
    routes.get("/me/", [](Call& c) {
        const QJsonObject* p = c.world.person(c.userId);
        return p ? Reply::json(meJson(c.world, *p)) : Reply::error(401, "Please sign in.", {}, "not_authenticated");
    });

    routes.get("/me/badges/", [](Call& c) {
        World& w = c.world;
        const QString orgId = c.query.queryItemValue("org");
        QJsonObject out{{"notifications", 0}, {"to_approve", 0}, {"steps_to_check", 0}, {"purchases_to_approve", 0},
                        {"expenses_to_pay", 0}, {"join_requests", 0}, {"chat", 0}};
        if (const QJsonObject* seeded = w.first("badges", [&](const QJsonObject& b) {
                return b.value("user").toString() == c.userId && b.value("org").toString() == orgId;
            }))
            for (auto it = seeded->begin(); it != seeded->end(); ++it)
                if (it.value().isDouble())
                    out.insert(it.key(), it.value());
        out.insert("notifications", int(w.where("notifications", [&](const QJsonObject& n) {
                                               return n.value("user").toString() == c.userId && !n.value("is_read").toBool();
                                           }).size()));
        if (w.isOwner(orgId, c.userId))
            out.insert("expenses_to_pay", int(w.where("expenses", [&](const QJsonObject& e) {
                                                   return e.value("org").toString() == orgId &&
                                                          e.value("status").toString() == QLatin1String("submitted");
                                               }).size()));
        if (w.isOwner(orgId, c.userId))
            out.insert("join_requests", int(w.where("join_requests", [&](const QJsonObject& r) {
                                                 return r.value("org").toString() == orgId &&
                                                        r.value("status").toString() == QLatin1String("pending");
                                             }).size()));
        return Reply::json(out);
    });

    routes.get("/me/notifications/", [](Call& c) {
        World& w = c.world;
        QJsonArray results;
        int unread = 0;
        const auto mine = w.where("notifications", [&](const QJsonObject& n) { return n.value("user").toString() == c.userId; });
        QList<QJsonObject> sorted;
        for (const QJsonObject* n : mine)
            sorted.append(*n);
        std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("created_at").toString() > b.value("created_at").toString();
        });
        for (QJsonObject n : sorted) {
            n.remove("user");
            if (n.value("actor").isString())
                n.insert("actor", w.brief(n.value("actor").toString()));
            if (!n.value("is_read").toBool())
                ++unread;
            results.append(n);
        }
        return Reply::json(QJsonObject{{"count", results.size()}, {"unread", unread}, {"next", QJsonValue::Null},
                                       {"previous", QJsonValue::Null}, {"results", results}});
    });

    routes.get("/api/media/avatars/:file", [](Call& c) {
        const auto photo = c.world.photo(c.path);
        return photo ? Reply::bytes(photo->first, photo->second) : Reply::notFound();
    });
}

// The signed-in user: who they are, their badge counts, their inbox and the photos of people.
#include "records.h"

#include <QJsonDocument>

namespace demo::me {

// Answers for the signed-in user from the world's records, with nothing cached between requests.
// The badge route filters the tables by company and user, and calls the chat area's room list for
// the unread total. The two inbox routes share the notices' "is_read" flag: one lists them, the
// other sets the flag and pushes the new unread count to the user's open windows. The photo route
// works out from memberships and join requests whether the caller may see a picture.
DEMO_AREA(me)
{
    routes.get("/me/", [](Call& c) {
        const QJsonObject* p = c.world.person(c.userId);
        return p ? Reply::json(meJson(c.world, *p)) : Reply::error(401, "Please sign in.", {}, "not_authenticated");
    });

    // Every counter is worked out from the records at each request, so that a badge and the
    // list it leads to always agree.
    routes.get("/me/badges/", [](Call& c) {
        World& w = c.world;
        const QString orgId = c.query.queryItemValue("org");
        const QString me = c.userId;
        const bool owner = w.isOwner(orgId, me);
        // Counts a table's records of the asked company that also pass the given test. It suits
        // only tables whose records carry "org" themselves; plan steps don't, so they are counted
        // by way of their project below.
        auto count = [&](const QString& table, const std::function<bool(const QJsonObject&)>& pred) {
            return int(w.where(table, [&](const QJsonObject& r) {
                            return r.value("org").toString() == orgId && pred(r);
                        }).size());
        };
        auto status = [](const QJsonObject& r) { return r.value("status").toString(); };
        const bool member = w.membership(orgId, me) != nullptr;
        // Notices are counted over all companies, before the membership test, so someone who
        // belongs to none still sees their inbox badge.
        QJsonObject out{{"notifications", int(w.where("notifications", [&](const QJsonObject& n) {
                                                   return n.value("user").toString() == me
                                                       && !n.value("is_read").toBool();
                                               }).size())}};
        if (!member) {
            for (const char* key :
                 {"to_approve", "steps_to_check", "purchases_to_approve", "expenses_to_pay", "join_requests", "chat"})
                out.insert(QLatin1String(key), 0);
            return Reply::json(out);
        }
        out.insert("to_do", count("tasks", [&](const QJsonObject& t) {
                       return idOf(t.value("assignee")) == me && (status(t) == u"todo" || status(t) == u"in_progress");
                   }));
        // Handed in and waiting for my check: the tasks I gave, as the "to approve" list has them.
        out.insert("to_approve", count("tasks", [&](const QJsonObject& t) {
                       return status(t) == u"submitted" && idOf(t.value("assignee")) != me
                           && idOf(t.value("created_by")) == me;
                   }));
        // A declined task counts only while it is open again. Once it is handed in anew its status
        // is "submitted" and it moves to the badge above.
        out.insert("declined", count("tasks", [&](const QJsonObject& t) {
                       return idOf(t.value("created_by")) == me && t.value("is_declined").toBool()
                           && (status(t) == u"todo" || status(t) == u"in_progress" || status(t) == u"on_hold");
                   }));
        out.insert("steps_to_check", int(w.where("plan_steps", [&](const QJsonObject& s) {
                                              if (s.value("state").toString() != u"waiting_check")
                                                  return false;
                                              const QJsonObject* p = w.find("projects", idOf(s.value("project")));
                                              if (!p || p->value("org").toString() != orgId)
                                                  return false;
                                              // A named checker takes the step over from the
                                              // owner: with a checker set, an owner who is someone
                                              // else counts 0 for it. Only a project without one
                                              // falls to the owner.
                                              const QString checker = idOf(p->value("checker"));
                                              return checker.isEmpty() ? owner : checker == me;
                                          }).size()));
        out.insert("purchases_to_approve",
                   owner ? count("purchases", [&](const QJsonObject& p) { return status(p) == u"requested"; }) : 0);
        out.insert("expenses_to_pay",
                   owner ? count("expenses", [&](const QJsonObject& e) { return status(e) == u"submitted"; }) : 0);
        out.insert("join_requests",
                   owner ? count("join_requests", [&](const QJsonObject& r) { return status(r) == u"pending"; }) : 0);
        // Unread chat: what the rooms list says, summed.
        int chat = 0;
        // Runs the chat area's own handler on a hand-made request for the same user and company,
        // so its rules for unread messages aren't repeated here. Rooms with 3, 0 and 2 unread give
        // 5; a reply that is no JSON array gives 0.
        const Reply rooms = [&] {
            Call inner{w, "GET", QStringLiteral("/me/chat/rooms/"), QUrlQuery{{"org", orgId}}, {}, {}, {}, me};
            return chatRooms(inner);
        }();
        for (const QJsonValue& r : QJsonDocument::fromJson(rooms.body).array())
            chat += r.toObject().value("unread").toInt();
        out.insert("chat", chat);
        return Reply::json(out);
    });

    routes.get("/me/notifications/", [](Call& c) {
        World& w = c.world;
        QJsonArray results;
        int unread = 0;
        const auto mine =
            w.where("notifications", [&](const QJsonObject& n) { return n.value("user").toString() == c.userId; });
        // Copies, because the loop below drops "user" and swaps the actor's id for a short person
        // record, which must not reach the stored notices.
        QList<QJsonObject> sorted;
        for (const QJsonObject* n : mine)
            sorted.append(*n);
        // Newest first, comparing the times as text, which works while they are all written in the
        // same ISO form. Notices with equal times keep their table order.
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
        // The whole inbox goes out as one page, hence the null "next" and "previous".
        return Reply::json(QJsonObject{{"count", results.size()},
                                       {"unread", unread},
                                       {"next", QJsonValue::Null},
                                       {"previous", QJsonValue::Null},
                                       {"results", results}});
    });

    // {"ids": [...]} marks those of the user's notices read, {"all": true} every one of them.
    routes.post("/me/notifications/read/", [](Call& c) {
        World& w = c.world;
        const bool all = c.body.value("all").toBool();
        // An empty list is accepted: it marks nothing and still returns the unread count.
        if (!all && !c.body.value("ids").isArray())
            return Reply::field("ids", QStringLiteral("Say which notices."));
        QStringList ids;
        for (const QJsonValue& v : c.body.value("ids").toArray())
            ids << v.toString();
        int marked = 0, unread = 0;
        // Only the caller's own notices are walked, so an id that belongs to someone else is
        // passed over without an error.
        for (QJsonObject* n :
             w.where("notifications", [&](const QJsonObject& n) { return n.value("user").toString() == c.userId; })) {
            if (!n->value("is_read").toBool() && (all || ids.contains(n->value("id").toString()))) {
                n->insert("is_read", true);
                ++marked;
            }
            // Counted after the marking above, so it is what remains: of three unread notices with
            // one named, marked is 1 and unread is 2.
            unread += n->value("is_read").toBool() ? 0 : 1;
        }
        // Repeating the same request changes nothing and therefore sends no second notice.
        if (marked > 0)
            w.notifyUser(c.userId, QStringLiteral("notifications.read"), QJsonObject{{"unread", unread}});
        return Reply::json(QJsonObject{{"marked", marked}, {"unread", unread}});
    });

    // A person's photo: for themselves, for the people of their companies, and for the owner of
    // a company they asked to join.
    routes.get("/api/media/avatars/:file", [](Call& c) {
        World& w = c.world;
        const auto photo = w.photo(c.path);
        const QJsonObject* person =
            w.first("people", [&](const QJsonObject& p) { return p.value("avatar_url").toString() == c.path; });
        if (!photo || !person)
            return Reply::notFound();
        const QString id = person->value("id").toString();
        bool seen = id == c.userId;
        // One shared company is enough, whichever of the person's memberships it comes from.
        for (const QJsonObject* m :
             w.where("memberships", [&](const QJsonObject& m) { return m.value("user").toString() == id; }))
            seen = seen || w.membership(m->value("org").toString(), c.userId);
        for (const QJsonObject* r :
             w.where("join_requests", [&](const QJsonObject& r) { return idOf(r.value("user")) == id; }))
            seen = seen || w.isOwner(idOf(r->value("org")), c.userId);
        // A photo the caller may not see gets the same answer as one that doesn't exist.
        return seen ? Reply::bytes(photo->first, photo->second) : Reply::notFound();
    });
}

} // namespace demo::me

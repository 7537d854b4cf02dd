// The signed-in user's work, badges, inbox, notification settings and chat rooms.
#include "data/reads/mine.h"

#include "data/reads/fetch.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"

#include <QJsonObject>
#include <QJsonValue>

#include <exception>

namespace data::reads {

using namespace api::models;
using namespace core;

namespace {

// Fetches the user's own data and keeps two of the values, the chat rooms and the badges, current
// between fetches. liveEventsProvider feeds ChatFollower::onLive, which patches the room list
// first and the badge second; roomRead takes a read room's count back out of both. Rooms are
// matched by one key, a project's id or orgKey, which keyOf takes from a room and roomOf from an
// event, so the two must agree. _open counts how often a room is open and helps decide whether a
// message is unread.
const QString orgKey = QStringLiteral("org"); // the organisation's own room

QString keyOf(const ChatRoom& room) { return room.project ? room.project->id : orgKey; }

} // namespace

const Fetched<MyWork> myWorkProvider =
    platform::state::asyncProvider<MyWork>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"tasks"});
        // The path names no organisation, so it goes in the query; chosenOrg also watches it, and
        // throws before the request when none is chosen.
        return getOne<MyWork>(api, "/me/work/", {{"org", chosenOrg(ref)}});
    });

const Fetched<Badges> badgesProvider =
    platform::state::asyncProvider<Badges>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"tasks", "projects", "purchases", "expenses", "inbox", "chat", "org"});
        // Reading creates the follower if there is none yet; without it no live message would
        // reach the patches below.
        ref.read(chatFollowerProvider); // live messages count in without a fetch
        return getOne<Badges>(api, "/me/badges/", {{"org", chosenOrg(ref)}});
    });

const Fetched<PagedNotice> inboxProvider =
    platform::state::asyncProvider<PagedNotice>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"inbox"});
        return getOne<PagedNotice>(api, "/me/notifications/", pageOf100);
    });

const Fetched<NotificationSettings> notificationSettingsProvider =
    platform::state::asyncProvider<NotificationSettings>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {});
        return getOne<NotificationSettings>(api, "/me/notification-settings/");
    });

const Fetched<QList<ChatRoom>> chatRoomsProvider =
    platform::state::asyncProvider<QList<ChatRoom>>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"chat", "projects"});
        ref.read(chatFollowerProvider); // live messages update the rooms without a fetch
        return getMany<ChatRoom>(api, "/me/chat/rooms/", {{"org", chosenOrg(ref)}});
    });

// ---- ChatFollower

void ChatFollower::closed(const QString& key)
{
    // Erased at zero, so a room opened twice stays open until the second close; a close without a
    // matching open finds no entry and changes nothing.
    if (auto it = _open.find(key); it != _open.end() && --*it <= 0)
        _open.erase(it);
}

QString ChatFollower::roomOf(const LiveEvent& event, const QString& org)
{
    if (const std::optional<QString> project = event.id(QStringLiteral("project_id")))
        return *project;
    // An event without a project belongs to the organisation's own room, but only when its org_id
    // is the chosen organisation.
    if (!org.isEmpty() && event.id(QStringLiteral("org_id")) == std::optional<QString>(org))
        return orgKey;
    return {};
}

void ChatFollower::onLive(const LiveEvent& event)
{
    if (event.type != QLatin1String("chat.message"))
        return;
    const QJsonValue raw = event.data.value(QLatin1String("message"));
    if (!raw.isObject())
        return;
    const QString key = roomOf(event, _ref.read(orgIdProvider));
    if (key.isEmpty())
        return;
    std::optional<ChatMessage> message;
    try {
        message = ChatMessage::fromJson(raw.toObject());
    } catch (const std::exception&) {
        // A message that can't be read is dropped; the list and the badge stay as they were.
        return;
    }
    // Asked only when there is a list or a badge to change.
    std::optional<bool> counts;
    // Decided once and kept, so the room and the badge get the same answer. A message to an open
    // room or by the user does not count; while the user's id is empty, authorship is not tested
    // and a closed room counts it.
    auto countsAsUnread = [&] {
        if (!counts) {
            const QString me = _ref.read(myIdProvider);
            counts = !isOpen(key) && (me.isEmpty() || message->author.id != me);
        }
        return *counts;
    };
    // Stays false when the patch had no list to work on: then no fetch is asked for, and the badge
    // is still raised.
    bool listed = false;
    bool known = false;
    bool again = false; // the same notice twice counts once
    _ref.patch(chatRoomsProvider, [&](const QList<ChatRoom>& rooms) -> std::optional<QList<ChatRoom>> {
        listed = true;
        QList<ChatRoom> next = rooms;
        for (ChatRoom& r : next) {
            if (keyOf(r) != key)
                continue;
            known = true;
            // Must come before lastMessage is replaced, or every message would look like a repeat.
            // Only the room's last message is compared: if 5 is last and 5 comes again, neither
            // the room's count nor the badge rises.
            again = again || (r.lastMessage && r.lastMessage->id == message->id);
            r.lastMessage = *message;
            if (!again && countsAsUnread())
                ++r.unread;
        }
        return known ? std::optional(std::move(next)) : std::nullopt;
    });
    if (listed && !known) {
        // A room the list does not hold yet (a project's first message): the server knows it.
        _ref.read(syncHubProvider)->changed({QStringLiteral("chat")});
        // The badge is left alone here: badgesProvider follows "chat" too, so the bump fetches its
        // count, and adding one as well could count the message twice.
        return;
    }
    _ref.patch(badgesProvider, [&](const api::models::Badges& b) -> std::optional<api::models::Badges> {
        if (again || !countsAsUnread())
            return std::nullopt;
        api::models::Badges next = b;
        ++next.chat;
        return next;
    });
}

void ChatFollower::roomRead(const QString& key, bool afterLoad)
{
    // Stays empty when there is no list or no such room in it, which differs from zero, a known
    // room with nothing unread; only the empty case may ask for a fetch.
    std::optional<qint64> cleared;
    _ref.patch(chatRoomsProvider, [&](const QList<ChatRoom>& rooms) -> std::optional<QList<ChatRoom>> {
        for (qsizetype i = 0; i < rooms.size(); ++i) {
            if (keyOf(rooms[i]) != key)
                continue;
            cleared = rooms[i].unread;
            if (rooms[i].unread == 0)
                return std::nullopt;
            QList<ChatRoom> next = rooms;
            next[i].unread = 0;
            return next;
        }
        return std::nullopt;
    });
    if (cleared) {
        if (*cleared > 0)
            _ref.patch(badgesProvider, [&](const api::models::Badges& b) -> std::optional<api::models::Badges> {
                api::models::Badges next = b;
                // The badge and the list come from separate requests and may disagree, so the
                // badge stops at zero: with 3 cleared, 10 becomes 7 and 2 becomes 0.
                next.chat = std::max<qint64>(0, next.chat - *cleared);
                return next;
            });
    } else if (afterLoad) {
        // What the room held unread before it was opened is not known here: ask again.
        _ref.read(syncHubProvider)->changed({QStringLiteral("chat")});
    }
}

const platform::state::Provider<std::shared_ptr<ChatFollower>> chatFollowerProvider =
    platform::state::provider<std::shared_ptr<ChatFollower>>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        auto follower = std::make_shared<ChatFollower>(ref);
        // The listener holds the follower weakly, so the callback does not keep it alive; the
        // provider's value owns it.
        const std::weak_ptr<ChatFollower> weak = follower;
        ref.listen(liveEventsProvider, [weak](const platform::state::Async<LiveEvent>& next) {
            // A loading or failed state may still carry the earlier event, and following it again
            // could count its message twice.
            if (next.isLoading() || next.hasError() || !next.hasValue())
                return;
            if (const auto f = weak.lock()) {
                // Nothing thrown by onLive leaves the listener: the failure is logged and later
                // messages are still followed.
                try {
                    f->onLive(next.value());
                } catch (const std::exception& e) {
                    qWarning("chat: following a live message failed: %s", e.what());
                } catch (...) {
                    qWarning("chat: following a live message failed");
                }
            }
        });
        return follower;
    });

} // namespace data::reads

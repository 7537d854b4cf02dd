#pragma once
// The signed-in user's: their work, the badges, the inbox, the notification settings and the
// chat rooms.
#include "data/reads/common.h"
#include "api/models/conversation.h"
#include "api/models/tasks.h"
#include "platform/state/state.h"

#include <QHash>
#include <QString>

#include <memory>

namespace core {
struct LiveEvent;
}

namespace data::reads {

extern const Fetched<api::models::MyWork> myWorkProvider;
extern const Fetched<api::models::Badges> badgesProvider;
extern const Fetched<api::models::PagedNotice> inboxProvider;
// Follows no topic, not even "all": only invalidation or a new instance fetches it again.
extern const Fetched<api::models::NotificationSettings> notificationSettingsProvider;
extern const Fetched<QList<api::models::ChatRoom>> chatRoomsProvider;

// Keeps the room list (chatRoomsProvider) and the chat badge (badgesProvider) in step with the
// live messages and the read marks, from what they carry: a message becomes its room's last
// one and, unless it is the user's own or its room is open, one more unread in the room and
// the badge; a read mark clears its room's count. Only a room the list does not know yet
// makes them fetch again. Lives for the run once either provider is used.
class ChatFollower {
public:
    explicit ChatFollower(platform::state::Ref ref) : _ref(std::move(ref)) {}

    void opened(const QString& key) { ++_open[key]; }
    void closed(const QString& key);
    bool isOpen(const QString& key) const { return _open.value(key) > 0; }

    void onLive(const core::LiveEvent& event);
    // The server took the room's read mark. `afterLoad`: the mark of a room just opened, whose
    // earlier unread count the list may not know; then the counts are fetched again.
    void roomRead(const QString& key, bool afterLoad);

    // The room an event of "chat.message" or "chat.changed" belongs to, as the controllers
    // match it; empty when it is for none of the chosen organisation's rooms.
    static QString roomOf(const core::LiveEvent& event, const QString& org);

private:
    platform::state::Ref _ref;
    QHash<QString, int> _open;
};

extern const platform::state::Provider<std::shared_ptr<ChatFollower>> chatFollowerProvider;

} // namespace data::reads

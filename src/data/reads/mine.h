#pragma once
// The signed-in user's: their work, the badges, the inbox, the notification settings and the
// chat rooms.
#include "data/reads/common.h"
#include "api/models/conversation.h"
#include "api/models/tasks.h"

namespace data::reads {

extern const Fetched<api::models::MyWork> myWorkProvider;
extern const Fetched<api::models::Badges> badgesProvider;
extern const Fetched<api::models::PagedNotice> inboxProvider;
// Follows no topic, not even "all": only invalidation or a new instance fetches it again.
extern const Fetched<api::models::NotificationSettings> notificationSettingsProvider;
extern const Fetched<QList<api::models::ChatRoom>> chatRoomsProvider;

} // namespace data::reads

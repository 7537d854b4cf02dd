// The signed-in user's work, badges, inbox, notification settings and chat rooms.
#include "data/reads/mine.h"

#include "data/reads/fetch.h"
#include "data/chat.h"

namespace data::reads {

using namespace api::models;

const Fetched<MyWork> myWorkProvider =
    platform::state::asyncProvider<MyWork>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"tasks"});
        return getOne<MyWork>(api, "/me/work/", {{"org", chosenOrg(ref)}});
    });

const Fetched<Badges> badgesProvider =
    platform::state::asyncProvider<Badges>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"tasks", "projects", "purchases", "expenses", "inbox", "chat", "org"});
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

} // namespace data::reads

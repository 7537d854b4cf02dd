// The signed-in user's work, badges, inbox and chat rooms, and the values derived from the lists.
#include "data/reads/fetch.h"

#include "core/format.h"
#include "core/sync.h"
#include "core/updates.h"
#include "data/chat.h"

using namespace models;
using namespace reads;

namespace {

QCoro::Task<Nothing> nothing() { co_return Nothing{}; }

} // namespace

const Fetched<MyWork> myWorkProvider = rx::asyncProvider<MyWork>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks"});
    return getOne<MyWork>(api, "/me/work/", {{"org", chosenOrg(ref)}});
});

const Fetched<Badges> badgesProvider = rx::asyncProvider<Badges>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks", "projects", "purchases", "expenses", "inbox", "chat", "org"});
    ref.read(chatFollowerProvider); // live messages count in without a fetch
    return getOne<Badges>(api, "/me/badges/", {{"org", chosenOrg(ref)}});
});

const Fetched<PagedNotice> inboxProvider = rx::asyncProvider<PagedNotice>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"inbox"});
    return getOne<PagedNotice>(api, "/me/notifications/", pageOf100);
});

const Fetched<NotificationSettings> notificationSettingsProvider =
    rx::asyncProvider<NotificationSettings>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {});
        return getOne<NotificationSettings>(api, "/me/notification-settings/");
    });

const Fetched<QList<ChatRoom>> chatRoomsProvider =
    rx::asyncProvider<QList<ChatRoom>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"chat", "projects"});
        ref.read(chatFollowerProvider); // live messages update the rooms without a fetch
        return getMany<ChatRoom>(api, "/me/chat/rooms/", {{"org", chosenOrg(ref)}});
    });

// ---- Derived

const rx::Provider<QString> ceoNameProvider = rx::provider<QString>(rx::autoDispose, [](rx::Ref& ref) {
    // An earlier list is kept while the members are fetched again, and beside a failure.
    const rx::Async<QList<Membership>> members = ref.watch(membersProvider);
    if (members.hasValue()) {
        for (const Membership& m : members.value()) {
            if (m.role == QLatin1String("owner"))
                return format::firstName(m.user.fullName);
        }
    }
    return QStringLiteral("the CEO");
});

const Fetched<Nothing> alarmSyncProvider = rx::asyncProvider<Nothing>(rx::autoDispose, [](rx::Ref& ref) {
    SyncRef::refreshOn(ref, {"tasks"});
    return nothing();
});

const Fetched<QString> appVersionProvider =
    rx::asyncProvider<QString>(rx::autoDispose, [](rx::Ref&) { return updates::currentVersion(); });

// The values made from other providers or from the application itself.
#include "data/reads/derived.h"

#include "core/format.h"
#include "core/sync.h"
#include "core/updates.h"
#include "data/reads/people.h"

namespace data::reads {

using namespace core;
using namespace api::models;

namespace {

QCoro::Task<Nothing> nothing() { co_return Nothing{}; }

} // namespace

const platform::state::Provider<QString> ceoNameProvider =
    platform::state::provider<QString>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        // An earlier list is kept while the members are fetched again, and beside a failure.
        const platform::state::Async<QList<Membership>> members = ref.watch(membersProvider);
        if (members.hasValue()) {
            for (const Membership& m : members.value()) {
                if (m.role == QLatin1String("owner"))
                    return format::firstName(m.user.fullName);
            }
        }
        return QStringLiteral("the CEO");
    });

const Fetched<Nothing> alarmSyncProvider =
    platform::state::asyncProvider<Nothing>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        SyncRef::refreshOn(ref, {"tasks"});
        return nothing();
    });

const Fetched<QString> appVersionProvider = platform::state::asyncProvider<QString>(
    platform::state::autoDispose, [](platform::state::Ref&) { return updates::currentVersion(); });

} // namespace data::reads

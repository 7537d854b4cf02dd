/*
 * Reads the Api and the sync hub from a container and passes changed topics to the hub. A caller
 * with a live ref announces through it directly; a write that may outlast its ref calls take first
 * and announces through the copy. Both ways log a failure instead of throwing it.
 */
#include "data/doing.h"

#include "core/api.h"
#include "core/sync.h"
#include "platform/state/state.h"

#include <QtDebug>

namespace data::Doing {

using namespace core;

std::shared_ptr<Api> api(const platform::state::ConsumerRef& ref) { return ref.read(apiProvider); }
std::shared_ptr<Api> api(const platform::state::Ref& ref) { return ref.read(apiProvider); }

namespace {
template<class R>
void announce(const R& ref, const QStringList& topics) noexcept
{
    // Called right after a change succeeded: a failure here must not turn that into an error.
    try {
        ref.read(syncHubProvider)->changed(topics);
    } catch (const std::exception& e) {
        qWarning("announcing changed topics failed: %s", e.what());
    } catch (...) {
        qWarning("announcing changed topics failed");
    }
}
} // namespace

void changed(const platform::state::ConsumerRef& ref, const QStringList& topics) noexcept { announce(ref, topics); }
void changed(const platform::state::Ref& ref, const QStringList& topics) noexcept { announce(ref, topics); }

void Taken::changed(const QStringList& topics) const noexcept
{
    // Empty when take could not read the hub, or when the struct was filled by hand without one.
    if (!announce)
        return;
    try {
        announce(topics);
    } catch (const std::exception& e) {
        qWarning("announcing changed topics failed: %s", e.what());
    } catch (...) {
        qWarning("announcing changed topics failed");
    }
}

Taken take(const platform::state::ConsumerRef& ref)
{
    Taken d;
    // Read outside the try: a failure here reaches the caller, unlike a failure to read the hub.
    d.api = api(ref);
    // Without a hub the write still goes; only its announcement is lost.
    try {
        std::shared_ptr<SyncHub> hub = ref.read(syncHubProvider);
        // The lambda owns a share of the hub, so announcing still works after `ref` is gone.
        d.announce = [hub](const QStringList& topics) { hub->changed(topics); };
    } catch (const std::exception& e) {
        qWarning("no sync hub: %s", e.what());
    }
    return d;
}

} // namespace data::Doing

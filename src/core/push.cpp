/*
 * Coroutines that complete without suspending; just one has an effect, taking a stored key out of
 * the preferences when it is given a store.
 */
#include "core/push.h"

#include "core/prefs.h"

namespace core {

QCoro::Task<> registerForPush(std::shared_ptr<Api>) { co_return; }

QCoro::Task<std::optional<QString>> savedPushDevice() { co_return std::nullopt; }

QCoro::Task<> forgetPushDevice(std::shared_ptr<Prefs> prefs)
{
    try {
        if (prefs)
            prefs->remove(QStringLiteral("push_device_id"));
    } catch (...) {}
    co_return;
}

QCoro::Task<std::optional<QString>> pushLaunchTask() { co_return std::nullopt; }

} // namespace core

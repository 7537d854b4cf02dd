#pragma once
// Push messages: this system registers no device for them and never stores a device key. The
// hooks stay so that the shell, the sign-out and the root component read the same everywhere.
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace core {

class Api;
class Prefs;

// Nothing to register here; completes at once.
QCoro::Task<> registerForPush(std::shared_ptr<Api> api);
// The device key kept from a registration: never one here.
QCoro::Task<std::optional<QString>> savedPushDevice();
// Removes the preference "push_device_id" (left by an earlier version); errors are ignored.
QCoro::Task<> forgetPushDevice(std::shared_ptr<Prefs> prefs);
// The task a push message opened the application with: never one here.
QCoro::Task<std::optional<QString>> pushLaunchTask();

} // namespace core

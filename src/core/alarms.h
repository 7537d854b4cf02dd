#pragma once
// Desktop pop-ups: one set-up at the first pop-up, each pop-up shown at once with a fresh
// identifier, and a click handed to `onPopUpTap` with the pop-up's task identifier.
//
//     popUp(title, body, taskId); // callers do not wait; failures only reach the debug output
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace platform::notify {
class Notifier;
}

namespace core {

// False under the test runner (VELMO_TEST is set), true otherwise; `setPopupsSupported`
// overrides it (nullopt goes back to the rule).
bool popupsSupported();
void setPopupsSupported(std::optional<bool> supported);

// Sets the notification service up once; a failure goes to the caller and the next pop-up
// tries again.
QCoro::Task<void> initAlarms();

// Shows one pop-up; `payload` is the identifier of the task to open on a click. Never fails.
QCoro::Task<void> popUp(QString title, QString body, QString payload = {});

// Called with the payload of a clicked pop-up; clicks before it is set are ignored.
extern std::function<void(const QString& payload)> onPopUpTap;

// Starts the module over as at the start of a run (set-up flag cleared, identifiers from 2^30)
// with the given service, or the system's when none is given. For tests.
void resetAlarms(std::shared_ptr<platform::notify::Notifier> plugin = nullptr);

} // namespace core

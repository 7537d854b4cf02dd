#pragma once
// Desktop notifications behind one small interface: show a notice, hear a click with the
// notice's payload. On Linux the freedesktop notification service over D-Bus, on Windows the
// notification area.
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace platform::notify {

// What the system knows the application by.
struct Identity {
    QString appName;
    QString appUserModelId; // Windows
    QString activatorId;    // Windows: a GUID
};

struct Notice {
    qint64 id = 0;   // the caller's own identifier, never reused in a run
    QString title;   // plain text
    QString body;    // plain text; empty: the title alone
    QString payload; // handed back on a click
};

// A service that could not be set up or refused a notice.
class NotifyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Sets the service up; a service already set up answers true again. Throws NotifyError.
    virtual QCoro::Task<bool> init() = 0;
    // Completes once the service has accepted the notice. Throws NotifyError.
    virtual QCoro::Task<void> show(Notice notice) = 0;

signals:
    // The user clicked a notice shown by this notifier.
    void clicked(const QString& payload);
};

// The platform's service. Creating it touches nothing; the first `init` connects.
std::unique_ptr<Notifier> systemNotifier(const Identity& identity);

} // namespace platform::notify

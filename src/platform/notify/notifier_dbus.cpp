// The freedesktop notification service over the session bus.
#ifndef _WIN32
#include "platform/notify/notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QVariantMap>
#include <QCoro/QCoroSignal>

namespace platform::notify {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The body's own text, to be read as text by a service that reads markup.
QString escapedForMarkup(QString text)
{
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

class DBusNotifier : public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(Identity identity) : _identity(std::move(identity)) {}

    QCoro::Task<bool> init() override
    {
        if (_ready)
            co_return true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            throw NotifyError(("no session bus: " + bus.lastError().message()).toStdString());
        if (!_hearing) {
            // No sender named: naming the service would make Qt ask the bus for its owner and
            // wait for the answer. The notice's id tells ours apart.
            const bool action = bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                            SLOT(onActionInvoked(uint, QString)));
            const bool closed = bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                            SLOT(onClosed(uint, uint)));
            if (!action || !closed)
                throw NotifyError(("cannot hear the notification service: " + bus.lastError().message()).toStdString());
            _hearing = true;
        }
        // A service that reads bodies as markup would draw the server's text as markup; what
        // it reads is asked once, here.
        const QDBusMessage ask =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError())
            throw NotifyError((reply.error().name() + ": " + reply.error().message()).toStdString());
        _markup = reply.value().contains(QStringLiteral("body-markup"));
        _ready = true;
        co_return true;
    }

    QCoro::Task<void> show(Notice notice) override
    {
        if (!_ready)
            throw NotifyError("notifications are not set up");
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        // The title is never markup; the body is, for such a service.
        const QString body = _markup ? escapedForMarkup(notice.body) : notice.body;
        call << _identity.appName << uint(0) << QString() << notice.title << body
             << QStringList{QStringLiteral("default"), QString()} << QVariantMap() << int(-1);
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            throw NotifyError((reply.error().name() + ": " + reply.error().message()).toStdString());
        _payloads.insert(reply.value(), notice.payload);
    }

private slots:
    void onActionInvoked(uint id, const QString& action)
    {
        if (action != QLatin1String("default"))
            return;
        auto it = _payloads.constFind(id);
        if (it != _payloads.constEnd())
            emit clicked(*it);
    }

    void onClosed(uint id, uint /*reason*/) { _payloads.remove(id); }

private:
    Identity _identity;
    bool _hearing = false; // the service's signals are connected
    bool _markup = false;  // the service reads bodies as markup
    bool _ready = false;
    QHash<uint, QString> _payloads; // the service's id -> payload, while the notice is up
};

} // namespace

std::unique_ptr<Notifier> systemNotifier(const Identity& identity) { return std::make_unique<DBusNotifier>(identity); }

} // namespace platform::notify

#include "notifier_dbus.moc"
#endif

#include "platform/keyring/secret_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QCoro/QCoroDBusPendingCall>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
constexpr int kReplyWithinMs = 5000;

// Nobody owns the name and no service file starts it.
bool absent(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

QCoro::Task<platform::keyring::KeyringState> platform::keyring::askSecretService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return KeyringState::missing;
    // One round trip: the default collection answers under its alias's path too.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kDefaultCollection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kCollectionInterface << QStringLiteral("Locked");
    const QDBusPendingCall call = bus.asyncCall(get, kReplyWithinMs);
    const QDBusMessage reply = co_await call;
    // Another error: no default collection yet (the first write makes one), or an answer that
    // says nothing of the lock.
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return absent(reply) ? KeyringState::missing : KeyringState::unlocked;
    const bool locked = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
    co_return locked ? KeyringState::locked : KeyringState::unlocked;
}

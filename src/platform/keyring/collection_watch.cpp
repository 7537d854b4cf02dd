/*
 * Turns one D-Bus signal on the session bus into a plain callback for as long as the object lives,
 * dropping the signal's contents.
 */
#include "platform/keyring/collection_watch.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform::keyring {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kPath = QStringLiteral("/org/freedesktop/secrets");
const QString kInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kSignal = QStringLiteral("CollectionChanged");

} // namespace

CollectionWatch::CollectionWatch(std::function<void()> changed, QObject* parent)
    : QObject(parent), _changed(std::move(changed))
{
    // Tried only here: if the bus is down or refuses the match, _listening stays false and the
    // watch stays silent.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        _listening = bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(_heard(QDBusMessage)));
}

CollectionWatch::~CollectionWatch()
{
    // Must repeat the arguments given to connect(), as they identify the hook to remove.
    if (_listening)
        QDBusConnection::sessionBus().disconnect(kService, kPath, kInterface, kSignal, this,
                                                 SLOT(_heard(QDBusMessage)));
}

void CollectionWatch::_heard(const QDBusMessage&)
{
    // Calling an empty std::function would throw.
    if (_changed)
        _changed();
}

} // namespace platform::keyring

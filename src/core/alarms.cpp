/*
 * Shows desktop pop-ups through one lazily created notifier and routes clicks back to the
 * application. popUp awaits initAlarms, which gets the notifier from plugin() and initialises it,
 * then hands over a notice; a later click comes back through handleClick to onPopUpTap. The
 * notifier, the id counter and the set-up flag are shared file-level state without a lock.
 */
#include "core/alarms.h"

#include "platform/notify/notifier.h"
#include "platform/time/timing.h"

#include <QDebug>

namespace core {

std::function<void(const QString& payload)> onPopUpTap;

namespace {

constexpr qint64 kFirstPopId = qint64(1) << 30;

// Fixed for the life of the application: Windows knows the application by these.
const platform::notify::Identity kIdentity{
    QStringLiteral("Velmo"),
    QStringLiteral("Quinrel.Velmo"),
    QStringLiteral("{8C54E4C0-8CE2-414D-A0AA-B12C9ACCB2AE}"),
};

std::shared_ptr<platform::notify::Notifier> _plugin;
qint64 _popId = kFirstPopId;
bool setUp = false;
std::optional<bool> supportedOverride;

void handleClick(const QString& payload)
{
    // An empty payload, popUp's default, makes a click do nothing.
    if (payload.isEmpty() || !onPopUpTap)
        return;
    // The handler runs inside Qt's signal delivery, which an exception must not cross.
    try {
        onPopUpTap(payload);
    } catch (const std::exception& e) {
        qDebug().noquote() << "pop-up click not handled:" << e.what();
    } catch (...) {
        qDebug() << "pop-up click not handled";
    }
}

std::shared_ptr<platform::notify::Notifier> plugin()
{
    if (!_plugin) {
        _plugin = std::shared_ptr<platform::notify::Notifier>(platform::notify::systemNotifier(kIdentity));
        QObject::connect(_plugin.get(), &platform::notify::Notifier::clicked, _plugin.get(), &handleClick);
    }
    return _plugin;
}

} // namespace

// An override of false wins even outside the test runner; only nullopt falls through to the rule.
bool popupsSupported() { return supportedOverride.value_or(!platform::time::underTestRunner()); }

void setPopupsSupported(std::optional<bool> supported) { supportedOverride = supported; }

QCoro::Task<void> initAlarms()
{
    if (!popupsSupported() || setUp)
        co_return;
    const auto service = plugin(); // held across the wait
    co_await service->init();
    // resetAlarms may have swapped the notifier during the wait; the flag then stays false, so the
    // new one gets its own init.
    if (service == _plugin)
        setUp = true;
}

QCoro::Task<void> popUp(QString title, QString body, QString payload)
{
    if (!popupsSupported())
        co_return;
    try {
        co_await initAlarms();
        // Fetched again after the wait, and held so that a reset during show cannot destroy it.
        const auto service = plugin();
        // Built apart from the co_await: g++ 12 mishandles aggregate temporaries in one.
        platform::notify::Notice notice{_popId++, title, body, payload};
        co_await service->show(notice);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("pop-up not shown: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("pop-up not shown: unknown error");
    }
}

void resetAlarms(std::shared_ptr<platform::notify::Notifier> service)
{
    _plugin = std::move(service);
    if (_plugin)
        QObject::connect(_plugin.get(), &platform::notify::Notifier::clicked, _plugin.get(), &handleClick);
    // The next two pop-ups get 1073741824 and 1073741825.
    _popId = kFirstPopId;
    setUp = false;
}

} // namespace core

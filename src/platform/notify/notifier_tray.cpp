// Windows: a balloon from the notification area. The balloon reports a click without saying
// which, so the click goes to the payload of the last notice shown.
#ifdef _WIN32
#include "platform/notify/notifier.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>

#include <windows.h>
#include <shobjidl.h>

namespace platform::notify {
namespace {

class TrayNotifier : public Notifier {
    Q_OBJECT
public:
    explicit TrayNotifier(Identity identity) : _identity(std::move(identity)) {}

    QCoro::Task<bool> init() override
    {
        if (_tray)
            co_return true;
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            throw NotifyError("no notification area");
        // The taskbar and the notification centre group the application under this name.
        SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(_identity.appUserModelId.utf16()));
        QIcon icon = QGuiApplication::windowIcon();
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        _tray = new QSystemTrayIcon(icon, this);
        _tray->setToolTip(_identity.appName);
        connect(_tray, &QSystemTrayIcon::messageClicked, this, [this] { emit clicked(_lastPayload); });
        _tray->show();
        co_return true;
    }

    QCoro::Task<void> show(Notice notice) override
    {
        if (!_tray)
            throw NotifyError("notifications are not set up");
        _lastPayload = notice.payload;
        _tray->showMessage(notice.title, notice.body, QSystemTrayIcon::NoIcon);
        co_return;
    }

private:
    Identity _identity;
    QSystemTrayIcon* _tray = nullptr;
    QString _lastPayload;
};

} // namespace

std::unique_ptr<Notifier> systemNotifier(const Identity& identity) { return std::make_unique<TrayNotifier>(identity); }

} // namespace platform::notify

#include "notifier_tray.moc"
#endif

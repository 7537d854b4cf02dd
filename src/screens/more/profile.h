#pragma once
// The signed-in user's profile and the settings of the account and of this computer.
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/conversation.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class Holder;
}

namespace screens::more {

// The subtitle of "Name, phone, job title": the phone and the job title that are not empty.
QString aboutLine(const QString& phone, const QString& jobTitle);
// A muted list after one switch: without `key` when on, with it last when off; each key once.
QStringList switched(const QStringList& list, const QString& key, bool on);

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);
    ~ProfileScreen() override;

    QCoro::Task<> changePhoto();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> aboutYou();
    QCoro::Task<> changePassword();
    // Queued: each change starts from the lists the one before it left.
    void setMuted(const api::models::NotificationSettings& settings, const QString& key, bool on);
    void setEmail(const api::models::NotificationSettings& settings, const QString& key, bool on);

private:
    struct SwitchChange {
        bool email = false;
        QString key;
        bool on = false;
    };

    void rebuild();
    void rebuildSettings();
    void arrange();
    QWidget* header(const QString& name, const QString& line);
    QWidget* notifications(const api::models::NotificationSettings& settings, const QString& email);
    void queueSwitch(const api::models::NotificationSettings& settings, SwitchChange change);
    QCoro::Task<> runSwitches();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    std::unique_ptr<platform::state::ConsumerRef> _settingsRef;
    kit::Holder* _body = nullptr;     // the phone's column
    kit::Holder* _wideBody = nullptr; // the wide page's two columns
    QPointer<kit::Holder> _head;
    QPointer<kit::Holder> _settings;
    QPointer<kit::Holder> _device;
    bool _wide = false;
    bool _switching = false;
    QList<SwitchChange> _pending;
    std::optional<api::models::NotificationSettings> _known;
};

} // namespace screens::more

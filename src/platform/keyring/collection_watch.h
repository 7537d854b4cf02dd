#pragma once
// Hears the Secret Service say that one of its collections changed (locked, unlocked, an item
// added or removed), through its public CollectionChanged signal on the session bus: an unlock
// made in the system's own tool is noticed without asking the store again and again.
#include <QObject>

#include <functional>

class QDBusMessage;

namespace platform::keyring {

class CollectionWatch final : public QObject {
    Q_OBJECT
public:
    // `changed` runs on this thread at each change while the watch lives. Without a session
    // bus nothing is heard.
    explicit CollectionWatch(std::function<void()> changed, QObject* parent = nullptr);
    ~CollectionWatch() override;

private slots:
    void _heard(const QDBusMessage& message);

private:
    std::function<void()> _changed;
    bool _listening = false; // the bus took the watch
};

} // namespace platform::keyring

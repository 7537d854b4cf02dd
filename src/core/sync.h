#pragma once
// Views refresh by topic ("tasks", "project:<id>", ...). Whoever learns of a change announces
// its topics to the hub, which gathers them for 80 ms from the first announcement and then
// bumps one counter per topic; every provider that named a bumped topic through refreshOn
// fetches again, once however many of its topics were bumped. Live events are mapped to topics
// here, handed to the hub's listeners, and shown as a desktop pop-up when they ask for one.
#include <QDeadlineTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/realtime.h"
#include "platform/state/state.h"

namespace core {

class SyncHub : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const LiveEvent&)>;

    // `ref` is the reference of the provider that makes the hub; through it the hub reaches
    // the tick counters. Listens to the Realtime's events until disposed.
    SyncHub(platform::state::Ref ref, const std::shared_ptr<Realtime>& realtime);
    ~SyncHub() override;

    // Announces topics; returns at once.
    void changed(const QStringList& topics);
    // A live event: its topics are announced, a notice that asks for it pops up, then every
    // listener hears the event.
    void onEvent(const LiveEvent& event);

    // The topics a live event announces, in order.
    static QStringList topicsFor(const LiveEvent& event);

    // The server will echo a change this client made and has already applied itself (a read
    // mark): the next event of that type within a few seconds announces nothing. Each call
    // covers one echo.
    void expectEcho(const QString& type);

    // Listeners hear every live event in the order they were added. A listener added while an
    // event is being handed out hears the next one; one removed meanwhile hears nothing more.
    std::uint64_t addListener(Listener listener);
    void removeListener(std::uint64_t id);

    // Stops gathering (pending topics are dropped) and stops listening to the Realtime.
    void dispose();

private:
    struct Entry {
        std::uint64_t id;
        Listener call;
        bool removed = false;
    };

    void _flush();
    void _popUp(const LiveEvent& event);
    bool _isEcho(const QString& type);

    platform::state::Ref _ref;
    QMetaObject::Connection _sub;
    QStringList _pending;
    QSet<QString> _pendingSet;
    QTimer _gathering;
    std::vector<std::shared_ptr<Entry>> _listeners;
    std::uint64_t _nextId = 1;
    std::vector<std::pair<QString, QDeadlineTimer>> _echoes;
};

// One counter per topic, never disposed; only its changes matter.
extern const platform::state::NotifierFamily<platform::state::StateNotifier<int>, QString> tickProvider;
// Per topic, the count the pending bump will bring once announced (never read as a change).
extern const platform::state::NotifierFamily<platform::state::StateNotifier<int>, QString> dueTickProvider;

// The hub of the run, listening to realtimeProvider's Realtime.
extern const platform::state::Provider<std::shared_ptr<SyncHub>> syncHubProvider;

// Every live event, as it comes; no replay.
extern const platform::state::StreamProvider<LiveEvent> liveEventsProvider;

namespace SyncRef {
// Inside a fetching provider's body: fetch again when "all" or one of `topics` is bumped.
void refreshOn(const platform::state::Ref& ref, const QStringList& topics);
} // namespace SyncRef

} // namespace core

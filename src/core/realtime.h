#pragma once
// The one live WebSocket to the server while someone is signed in: it authenticates by message
// (never in the address), holds counted topic subscriptions, beats every 25 s, reconnects after
// losses with growing delays, renews the token on close code 4401 and ends the session on 4403.
// Every change notice becomes a LiveEvent on `event`.
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/state/state.h"

namespace core {

class Api;

// One change notice from the WebSocket, or the local "resync".
struct LiveEvent {
    QString type;
    QJsonObject data; // empty when the message had none or it was not an object

    // data[key] when it is a text that is not empty.
    std::optional<QString> id(const QString& key) const;
    // "LiveEvent(" + type + ", " + data + ")"
    QString toString() const;
};

namespace live {
// The wait before reconnection attempt `tries` (0 first): 1, 2, 4, 8, then 15 s (nominal,
// unscaled; the waits follow the time scale, unlike the time-outs). Whatever else retries a
// lost server keeps to the same schedule.
std::chrono::milliseconds backOff(int tries);
// The text form of a JSON value: a text as it is, a number in its shortest form, true/false,
// arrays and objects as compact JSON; the empty text for null or a missing value.
QString textForm(const QJsonValue& value);
} // namespace live

// The connection as Realtime sees it. `frame` and `ended` are its stream of incoming frames.
class LiveSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Completes when the connection is open; throws when it cannot be opened (also when it is
    // closed before it opened).
    virtual QCoro::Task<> ready() = 0;
    // Sends one text frame; nothing when the connection is not open.
    virtual void send(const QString& text) = 0;
    // Starts closing (no close code of its own); never throws.
    virtual void close() = 0;
    // The close code the server sent, once closed.
    virtual std::optional<int> closeCode() const = 0;

signals:
    // One incoming frame; isText false for a binary frame (text then empty).
    void frame(const QString& text, bool isText);
    // The stream is over: the connection closed or failed. Emitted once, only after it opened.
    void ended();
};

// The LiveSocket over a QWebSocket: no extra headers, no subprotocol.
std::shared_ptr<LiveSocket> openChannelSocket(const QUrl& address);

class Realtime : public QObject {
    Q_OBJECT
public:
    using Connector = std::function<std::shared_ptr<LiveSocket>(const QUrl&)>;

    // Without a connector, connections are QWebSockets (openChannelSocket).
    // How long the server may take. Real times: the tests' time scale never shortens them (a
    // test that wants them short sets its own). A change holds from the next connection.
    struct Limits {
        qint64 openMs = 10'000;      // until the connection is open
        qint64 readyMs = 25'000;     // from "auth" until the server's "ready"
        qint64 heartbeatMs = 25'000; // between pings; the third beat with no frame heard is a loss
    };

    explicit Realtime(std::shared_ptr<Api> api, Connector connector = {});
    ~Realtime() override;

    const Limits& limits() const { return _limits; }
    void setLimits(const Limits& limits) { _limits = limits; }

    // Want a connection: connect now unless one is wanted already. Also connects when one is
    // wanted but none is open or scheduled (a run that found no access token).
    void start();
    // Want no connection; forget every subscription; drop the connection.
    void stop();
    // The application was resumed: ping a live connection, else connect at once with the
    // delays counted from the start.
    void wake();
    // A new access token: sent on a live connection; otherwise the next connection uses it.
    void reauth(const QString& token);

    // Counted holding of a topic: "subscribe" goes out for the first holder, "unsubscribe"
    // when the last one lets go. subscribe returns the epoch the holding belongs to; `stop`
    // starts a new epoch, and a release that names an old epoch does nothing (its holding was
    // already forgotten, and the topic may belong to newer holders).
    std::uint64_t subscribe(const QString& topic);
    void unsubscribe(const QString& topic);
    void unsubscribe(const QString& topic, std::uint64_t epoch);
    std::uint64_t epoch() const { return _epoch; }

    // True from the server's "ready" until the connection drops.
    bool connected() const { return _connected; }
    // The held topics, in the order they were added.
    QStringList topics() const;

    // Stops, then publishes nothing more.
    void dispose();

signals:
    // Every change notice, and "resync" when the connection came back after a loss.
    void events(const LiveEvent& event);
    void connectedChanged(bool connected);
    // A reconnection was scheduled after this (nominal, unscaled) delay.
    void reconnectScheduled(std::chrono::milliseconds delay);

private:
    QCoro::Task<> _connect();
    QUrl _uri() const;
    void _say(const QJsonObject& message);
    void _hear(LiveSocket* socket, const QString& text, bool isText);
    void _publish(const LiveEvent& event);
    void _beat();
    QCoro::Task<> _lost(std::optional<int> code);
    void _drop();
    void _timedOut();
    void _subscribeAll();

    std::shared_ptr<Api> _api;
    Connector _connector;
    Limits _limits;
    bool _connected = false;
    std::vector<QString> _order; // held topics in the order added
    QHash<QString, int> _counts; // holders per topic
    std::shared_ptr<LiveSocket> _socket;
    std::vector<QMetaObject::Connection> _subscription;
    QTimer _heartbeat;
    QTimer _reconnect;
    QTimer _deadline; // opening, then the server's "ready"
    bool _running = false;
    bool _hadReady = false;
    bool _disposed = false;
    int _tries = 0;
    int _missed = 0;
    std::uint64_t _epoch = 0;
};

// The one Realtime of the run, over apiProvider's Api; its reauth receives every new token.
extern const platform::state::Provider<std::shared_ptr<Realtime>> realtimeProvider;

// While an instance exists it holds its WebSocket topic ("project:<id>", "task:<id>").
extern const platform::state::ProviderFamily<std::monostate, QString> liveTopicProvider;

} // namespace core

/*
 * Keeps one live connection to the server, shares its topics among their holders and reconnects
 * with growing delays. _connect opens a socket and sends the token; the server's "ready", read in
 * _hear, marks the connection as up and sends the subscriptions. A lost connection goes through
 * _lost, which drops the socket and then ends the run, renews the token or starts the timer that
 * leads back to _connect. Topic counts outlive a loss, but stop clears them and raises the epoch,
 * so that releases from an earlier run are ignored.
 */
#include "core/realtime.h"
#include "core/json_text.h"

#include "core/api.h"
#include "core/server.h"
#include "platform/time/timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QWebSocket>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace core {

namespace {

// A socket let go of while open gets this long to finish its close handshake.
constexpr std::chrono::milliseconds closeLinger{10'000};
constexpr qint64 delays[] = {1'000, 2'000, 4'000, 8'000, 15'000};
// Live messages are small notices; anything larger is refused before it is gathered whole
// (the connection closes with 1009 and comes back).
constexpr quint64 maxMessage = 1 << 20;
// Close codes acted on in _lost: the first renews the token and reconnects, the second clears the
// tokens and ends the run.
constexpr int closeRenew = 4401;
constexpr int closeSignedOut = 4403;

QJsonObject message(const char* type) { return QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)}}; }

QJsonObject message(const char* type, const char* key, const QString& value)
{
    QJsonObject m = message(type);
    m.insert(QString::fromLatin1(key), value);
    return m;
}

// One web socket as a small state machine: opening leads to open or failed, open leads to ended,
// and nothing leaves the last two. Frames are passed on only while open.
class ChannelSocket final : public LiveSocket {
    Q_OBJECT
public:
    explicit ChannelSocket(const QUrl& address)
        : _ws(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
    {
        // A connection given up while opening is already failed, so a late signal cannot bring it
        // back.
        connect(_ws, &QWebSocket::connected, this, [this] {
            if (_state != State::opening)
                return;
            _state = State::open;
            emit settled();
        });
        connect(_ws, &QWebSocket::disconnected, this, [this] { _finish(); });
        // Once open, an error is left to the disconnected signal, where the close code is read.
        connect(_ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
            if (_state == State::opening)
                _finish();
        });
        connect(_ws, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            if (_state == State::open)
                emit frame(text, true);
        });
        // The content of a binary frame is not passed on, but its arrival still counts as a sign
        // of life in _hear.
        connect(_ws, &QWebSocket::binaryMessageReceived, this, [this] {
            if (_state == State::open)
                emit frame(QString(), false);
        });
        _ws->setMaxAllowedIncomingMessageSize(maxMessage);
        _ws->setMaxAllowedIncomingFrameSize(maxMessage);
        _ws->open(address);
    }

    ~ChannelSocket() override
    {
        // Let a closing connection finish its close handshake on its own.
        _ws->disconnect(this);
        const auto state = _ws->state();
        if (state != QAbstractSocket::ConnectedState && state != QAbstractSocket::ClosingState) {
            delete _ws;
            return;
        }
        // As a child the socket would be deleted together with this object, cutting the handshake
        // short.
        _ws->setParent(nullptr);
        QObject::connect(_ws, &QWebSocket::disconnected, _ws, &QObject::deleteLater);
        // The socket is the timer's context, so if it disconnects and is deleted first, this call
        // is dropped.
        QTimer::singleShot(closeLinger, _ws, &QObject::deleteLater);
    }

    QCoro::Task<> ready() override
    {
        // Waits only while opening: afterwards the signal has already gone by and would not come
        // again.
        if (_state == State::opening)
            co_await qCoro(this, &ChannelSocket::settled);
        // An ended connection counts as opened, since it may open and close before this coroutine
        // resumes; its loss is reported by the ended signal.
        if (!_opened())
            throw std::runtime_error("the live connection could not be opened");
    }

    void send(const QString& text) override
    {
        if (_state == State::open)
            _ws->sendTextMessage(text);
    }

    void close() override
    {
        if (_state == State::opening) {
            // No close handshake exists yet, so the attempt is cut off. _finish then wakes a
            // waiting ready(), which throws; if the abort already led there, the second call does
            // nothing.
            _ws->abort();
            _finish();
        } else if (_state == State::open) {
            _ws->close();
        }
    }

    std::optional<int> closeCode() const override { return _code; }

signals:
    void settled();

private:
    enum class State { opening, open, failed, ended };

    bool _opened() const { return _state == State::open || _state == State::ended; }

    // The state changes before the signal goes out, so a repeated or nested call does nothing.
    void _finish()
    {
        if (_state == State::opening) {
            _state = State::failed;
            emit settled();
        } else if (_state == State::open) {
            _state = State::ended;
            // Read only for a connection that had opened; a failed opening has no code.
            _code = int(_ws->closeCode());
            emit ended();
        }
    }

    QWebSocket* _ws;
    State _state = State::opening;
    std::optional<int> _code;
};

} // namespace

// ---- LiveEvent

std::optional<QString> LiveEvent::id(const QString& key) const
{
    const QJsonValue v = data.value(key);
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    return std::nullopt;
}

QString LiveEvent::toString() const
{
    return QStringLiteral("LiveEvent(") + type + QStringLiteral(", ")
        + QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)) + QStringLiteral(")");
}

std::chrono::milliseconds live::backOff(int tries)
{
    // Try 0 waits 1 s, try 2 waits 4 s, and from try 4 on the wait stays at 15 s.
    return std::chrono::milliseconds(delays[std::clamp<int>(tries, 0, int(std::size(delays)) - 1)]);
}

// A missing or null value becomes an empty text, so a message without a type is still published,
// with an empty type.
QString live::textForm(const QJsonValue& v) { return jsonTextForm(v).value_or(QString()); }

std::shared_ptr<LiveSocket> openChannelSocket(const QUrl& address) { return std::make_shared<ChannelSocket>(address); }

// ---- Realtime

Realtime::Realtime(std::shared_ptr<Api> api, Connector connector)
    : _api(std::move(api)), _connector(connector ? std::move(connector) : Connector(&openChannelSocket))
{
    _reconnect.setSingleShot(true);
    _deadline.setSingleShot(true);
    connect(&_heartbeat, &QTimer::timeout, this, [this] { _beat(); });
    connect(&_reconnect, &QTimer::timeout, this, [this] { _connect(); });
    connect(&_deadline, &QTimer::timeout, this, [this] { _timedOut(); });
}

Realtime::~Realtime()
{
    // stop() would otherwise announce the lost connection from an object being destroyed.
    blockSignals(true);
    _disposed = true;
    stop();
}

void Realtime::start()
{
    if (_disposed)
        return;
    if (_running && (_socket || _reconnect.isActive()))
        return;
    // Also a run that is wanted but idle (it found no token, or was signed out by the server
    // without a stop): the next sign-in brings the connection back.
    _running = true;
    _tries = 0;
    _connect();
}

void Realtime::stop()
{
    _running = false;
    _order.clear();
    _counts.clear();
    // A holder from before the stop may release its topic later; its old epoch then no longer
    // matches and the next run's counts stay whole.
    ++_epoch;
    _drop();
}

void Realtime::wake()
{
    if (!_running)
        return;
    if (_connected) {
        _say(message("ping")); // not counted as unanswered
        return;
    }
    // If a socket is still opening, _connect returns at once, and this only resets the back-off.
    _reconnect.stop();
    _tries = 0;
    _connect();
}

void Realtime::reauth(const QString& token)
{
    if (_connected)
        _say(message("auth", "token", token));
}

std::uint64_t Realtime::subscribe(const QString& topic)
{
    // Holders are counted per topic: with two of them, the first sends "subscribe" and the second
    // only raises the count to 2. While not connected nothing is sent, as "ready" sends the whole
    // list. The returned epoch belongs with the later unsubscribe.
    const int n = _counts.value(topic, 0);
    if (n == 0)
        _order.push_back(topic);
    _counts.insert(topic, n + 1);
    if (n == 0 && _connected)
        _say(message("subscribe", "topic", topic));
    return _epoch;
}

void Realtime::unsubscribe(const QString& topic)
{
    // With two holders the first release lowers the count to 1 and sends nothing; the next removes
    // the topic and tells the server.
    const int n = _counts.value(topic, 0);
    if (n > 1) {
        _counts.insert(topic, n - 1);
        return;
    }
    _counts.remove(topic);
    _order.erase(std::remove(_order.begin(), _order.end(), topic), _order.end());
    if (_connected)
        _say(message("unsubscribe", "topic", topic));
}

void Realtime::unsubscribe(const QString& topic, std::uint64_t epoch)
{
    if (epoch == _epoch)
        unsubscribe(topic);
}

QStringList Realtime::topics() const { return QStringList(_order.begin(), _order.end()); }

void Realtime::dispose()
{
    stop();
    _disposed = true;
}

QCoro::Task<> Realtime::_connect()
{
    // One socket at a time: the timer, start and wake may all call this, and an attempt under way
    // is left alone.
    if (!_running || _socket || _disposed)
        co_return;
    const std::optional<QString> access = _api->accessToken();
    if (!access || access->isEmpty())
        co_return; // idle until wake, or start after a sign-in
    const QString token = *access;

    std::shared_ptr<LiveSocket> socket;
    try {
        // A connector that throws is treated like one that returns nothing: the loss is recorded
        // and a retry scheduled.
        socket = _connector(_uri());
    } catch (...) {}
    if (!socket) {
        _lost(std::nullopt);
        co_return;
    }
    // Set before the wait below, so that this attempt counts as the current one and a stop or loss
    // can be told by the changed pointer.
    _socket = socket;
    LiveSocket* raw = socket.get();
    // Listening starts before the opening completes: the awaited open resumes through the
    // event loop, and a close that lands in between must not be missed.
    _subscription.push_back(connect(raw, &LiveSocket::frame, this,
                                    [this, raw](const QString& text, bool isText) { _hear(raw, text, isText); }));
    _subscription.push_back(connect(raw, &LiveSocket::ended, this, [this, raw] {
        if (_socket.get() == raw)
            _lost(raw->closeCode());
    }));
    // A handshake that hangs (a stuck TLS or HTTP upgrade) or a server that never answers "auth"
    // would otherwise keep the socket "present" for ever, and nothing would reconnect.
    _deadline.start(std::chrono::milliseconds(_limits.openMs));

    // This object may be destroyed during the wait, so `self` has to be tested before any member
    // is read. The local `socket` keeps the connection object alive meanwhile.
    QPointer<Realtime> self(this);
    bool opened = false;
    try {
        co_await socket->ready();
        opened = true;
    } catch (...) {}
    if (!self || _socket != socket)
        co_return; // a stop, a loss or a newer connection came first
    if (!opened) {
        _lost(std::nullopt);
        co_return;
    }
    _missed = 0;
    // The same timer starts anew, now for the time from "auth" to "ready".
    _deadline.start(std::chrono::milliseconds(_limits.readyMs));
    _say(message("auth", "token", token));
}

QUrl Realtime::_uri() const { return server::webSocketAddress(_api->base()); }

void Realtime::_say(const QJsonObject& msg)
{
    if (!_socket)
        return;
    try {
        _socket->send(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
    } catch (...) {}
}

void Realtime::_hear(LiveSocket* socket, const QString& text, bool isText)
{
    // A frame from a socket already let go must not touch the state of its successor.
    if (!_socket || socket != _socket.get())
        return;
    _missed = 0; // every frame is a sign of life, even one that cannot be read
    if (!isText)
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject msg = doc.object();
    const QString type = live::textForm(msg.value(QStringLiteral("type")));

    if (type == QLatin1String("ready")) {
        // A repeated "ready" must not subscribe again or restart the heartbeat.
        if (_connected)
            return;
        _connected = true;
        _tries = 0;
        _deadline.stop();
        // Sent before the listeners of connectedChanged run: topics they add go out through
        // subscribe itself, since _connected is already true, and so are not sent twice.
        _subscribeAll();
        _heartbeat.start(std::chrono::milliseconds(_limits.heartbeatMs));
        // The first "ready" publishes nothing; each later one publishes "resync", which tells
        // listeners that the connection had a gap.
        const bool again = std::exchange(_hadReady, true);
        emit connectedChanged(true);
        if (again)
            _publish(LiveEvent{QStringLiteral("resync"), {}});
        return;
    }
    // Answers to our own messages are not events; they have done their work by resetting _missed.
    if (type == QLatin1String("pong") || type == QLatin1String("subscribed") || type == QLatin1String("unsubscribed")
        || type == QLatin1String("error"))
        return;

    const QJsonObject data = msg.value(QStringLiteral("data")).toObject();
    // Only a boolean true counts, not 1 or "true". The topics are asked for again before listeners
    // hear of the change.
    if (type == QLatin1String("membership.changed") && data.value(QStringLiteral("resubscribe")) == QJsonValue(true))
        _subscribeAll();
    _publish(LiveEvent{type, data});
}

void Realtime::_publish(const LiveEvent& e)
{
    if (_disposed)
        return;
    try {
        // Directly connected listeners run inside this emit, so what they throw is caught here and
        // does not travel up into the socket's signal.
        emit events(e);
    } catch (const std::exception& ex) {
        qWarning().noquote() << "live event not handled:" << ex.what();
    } catch (...) {
        qWarning() << "live event not handled";
    }
}

void Realtime::_beat()
{
    // With a silent server the first two beats raise _missed to 1 and 2 and send pings, and the
    // third gives the connection up. Any frame in between starts the count again.
    if (_missed < 2) {
        ++_missed;
        _say(message("ping"));
        return;
    }
    _lost(std::nullopt);
}

void Realtime::_timedOut()
{
    // One deadline serves both the opening and the wait for "ready"; a connection that is up is
    // left alone.
    if (_socket && !_connected)
        _lost(std::nullopt);
}

void Realtime::_subscribeAll()
{
    for (const QString& topic : _order)
        _say(message("subscribe", "topic", topic));
}

QCoro::Task<> Realtime::_lost(std::optional<int> code)
{
    // A coroutine runs at once up to its first wait, so callers find the socket already gone when
    // this returns.
    _drop();
    if (!_running)
        co_return;
    QPointer<Realtime> self(this);
    const std::shared_ptr<Api> api = _api; // kept across the waits

    if (code == closeSignedOut) {
        // Cleared before the wait, so that wake does not reconnect while the tokens are being
        // removed.
        _running = false;
        try {
            co_await api->clearTokens();
        } catch (...) {
            // the tokens are gone from memory either way; the session must still end
        }
        // After the wait only the local `api` is used, because this object may be gone by then.
        if (api->onSignedOut) {
            try {
                api->onSignedOut();
            } catch (...) {}
        }
        co_return;
    }
    if (code == closeRenew) {
        bool renewed = false;
        try {
            renewed = co_await api->renew();
        } catch (...) {
            // not refused: the tokens stay and the next connection tries again
        }
        if (!self)
            co_return;
        // No new token and no refresh token left: the run ends. If a refresh token remains, the
        // code goes on to the back-off below.
        if (!renewed && !api->refreshToken()) {
            _running = false;
            co_return;
        }
        // A fresh token needs no back-off: the server only asked for it.
        if (renewed && _running && !_socket && !_disposed) {
            _tries = 0;
            _connect();
            co_return;
        }
    }
    // A stop, or a connection made while the renewal ran, leaves nothing to schedule.
    if (!_running || _socket || _disposed)
        co_return;
    // Taken before the count goes up: losses in a row wait 1, 2, 4, 8 and then 15 s, until a
    // "ready" sets the count back to 0.
    const qint64 delay = live::backOff(_tries).count();
    ++_tries;
    _reconnect.start(platform::time::ms(delay));
    emit reconnectScheduled(std::chrono::milliseconds(delay));
}

void Realtime::_drop()
{
    _heartbeat.stop();
    _reconnect.stop();
    _deadline.stop();
    // Cut before close() below, whose signals could otherwise lead back into _lost.
    for (const auto& c : _subscription)
        disconnect(c);
    _subscription.clear();
    // Moved out first, so that a _connect still waiting on this socket sees that it is no longer
    // the current one and stops.
    std::shared_ptr<LiveSocket> old = std::move(_socket);
    _socket.reset();
    const bool was = std::exchange(_connected, false);
    if (old) {
        try {
            old->close();
        } catch (...) {}
        // The old socket may be emitting the very signal that brought us here.
        if (auto* app = QCoreApplication::instance())
            QTimer::singleShot(0, app, [old]() mutable { old.reset(); });
    }
    // Comes last, when the timers, socket and flag are settled, since a listener may call start or
    // wake from here.
    if (was)
        emit connectedChanged(false);
}

// ---- Providers

const platform::state::Provider<std::shared_ptr<Realtime>> realtimeProvider =
    platform::state::provider<std::shared_ptr<Realtime>>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        const std::shared_ptr<Api> api = ref.watch(apiProvider);
        auto realtime = std::make_shared<Realtime>(api);
        // The realtime object owns the api, so a strong pointer in the api's callback would form a
        // cycle that keeps both alive.
        std::weak_ptr<Realtime> weak = realtime;
        api->onAccessToken = [weak](const QString& token) {
            if (auto r = weak.lock())
                r->reauth(token);
        };
        ref.onDispose([realtime] { realtime->dispose(); });
        return realtime;
    });

// Each instance holds one subscription to its topic until it is disposed; the value itself carries
// nothing.
const platform::state::ProviderFamily<std::monostate, QString> liveTopicProvider =
    platform::state::family<std::monostate, QString>(
        platform::state::autoDispose, [](platform::state::Ref& ref, QString topic) {
            const std::shared_ptr<Realtime> realtime = ref.watch(realtimeProvider);
            const std::uint64_t epoch = realtime->subscribe(topic);
            std::weak_ptr<Realtime> weak = realtime;
            // The epoch goes along, so a release that comes after a stop changes nothing, and the
            // weak pointer lets the realtime object go first.
            ref.onDispose([weak, topic, epoch] {
                if (auto r = weak.lock())
                    r->unsubscribe(topic, epoch);
            });
            return std::monostate{};
        });

} // namespace core

#include "realtime.moc"

// The live connection against the test server's real WebSocket on /ws/, with the back-off
// scaled down and the time-outs a test needs short set through its limits: subscriptions,
// "ready" handling, the reconnection series, the heartbeat, the close codes, stale sockets, the
// two time-outs and the providers.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QWebSocket>

#include "core/api.h"
#include "core/realtime.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"

using namespace core;
using namespace std::chrono_literals;

namespace {

// The scale shortens the waiting, not the numbers that reconnectScheduled reports, so tests
// compare with 1000, 2000 and so on. Waits of 1, 2, 4, 8 and 15 s add up to 30 s and pass in about
// 600 ms.
constexpr double kScale = 0.02; // the back-off's 1 s -> 20 ms

// Text that is not a JSON object gives an empty object, whose "type" then reads as empty text, so
// callers need no error branch.
QJsonObject parse(const QString& frame) { return QJsonDocument::fromJson(frame.toUtf8()).object(); }

QJsonObject msg(const QString& type, const QJsonObject& data = {})
{
    QJsonObject m{{"type", type}};
    // Empty data is left out, so msg("ready") becomes {"type":"ready"} without a "data" key.
    if (!data.isEmpty())
        m.insert("data", data);
    return m;
}

// One Realtime against one test server. The frame handler plays the server's part, answering
// "auth" with "ready" and "ping" with _pingAnswer, while the signals of _rt are collected in
// _events and _delays. A test sets switches and limits first, then calls goLive(), then compares
// what the server received with what was collected.
class Live : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scale is global state, so it is set before the Realtime exists and put back in
        // TearDown for the tests that follow.
        platform::time::setScale(kScale);
        _store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
        _api = std::make_shared<Api>(_server.base(), _store);
        // Brings the stored pair a1/r1 into the Api. Without an access token start() opens no
        // connection, so this has to succeed before a test goes live.
        ASSERT_TRUE(test::run(_api->load()).ok());
        _api->onSignedOut = [this] { ++_signedOut; };
        // Both switches are read when a frame arrives, so a test may change them after SetUp. The
        // answer goes back on the connection the frame came from.
        _server.onFrame([this](test::TestServer& s, int index, const QString& frame) {
            const QString type = parse(frame).value("type").toString();
            if (type == "auth" && _answerAuth)
                s.send(msg("ready"), index);
            else if (type == "ping" && !_pingAnswer.isEmpty())
                s.send(_pingAnswer, index);
        });
        make();
    }

    void TearDown() override
    {
        // The signal handlers write into _events and _delays, which are declared after _rt and so
        // would be destroyed before it. Ending _rt here keeps those handlers from running on dead
        // members.
        _rt.reset();
        platform::time::setScale(1.0);
    }

    // A second call replaces the Realtime of SetUp, and its signals are wired up again because the
    // old connections go with the old object. An empty connector leaves the choice of socket to
    // Realtime.
    void make(Realtime::Connector connector = {})
    {
        _rt = std::make_unique<Realtime>(_api, std::move(connector));
        QObject::connect(_rt.get(), &Realtime::events, [this](const LiveEvent& e) { _events.push_back(e); });
        QObject::connect(_rt.get(), &Realtime::reconnectScheduled,
                         [this](std::chrono::milliseconds d) { _delays.push_back(d.count()); });
    }

    // Starts and waits until the newest connection is live; the test ends here when it is not.
    void goLive(int connections = 1)
    {
        // `connections` counts the sockets accepted since the server began, not the open ones:
        // after one loss or stop the next call is goLive(2). An accepted socket is not yet live,
        // hence the second wait for connected().
        _rt->start();
        test::require(_server.waitForWs(connections), "the live connection");
        test::require(test::waitUntil([&] { return _rt->connected(); }), "the server's ready");
    }

    // What one connection sent, pings left out: "auth:a1", "subscribe:task:1", ...
    QStringList said(int index = -1) const
    {
        QStringList out;
        for (const QString& f : _server.frames(index)) {
            const QJsonObject o = parse(f);
            const QString type = o.value("type").toString();
            // The number of pings depends on how long a test runs, so they would make exact
            // comparisons of the list unstable; pings() counts them instead.
            if (type == "ping")
                continue;
            // A frame with neither a token nor a topic is listed by its bare type, without a
            // colon.
            QString arg = o.contains("token") ? o.value("token").toString() : o.value("topic").toString();
            out << (arg.isEmpty() ? type : type + ":" + arg);
        }
        return out;
    }

    int pings(int index = -1) const
    {
        int n = 0;
        // The comparison is a bool and adds 1 for a ping and 0 for another frame.
        for (const QString& f : _server.frames(index))
            n += parse(f).value("type").toString() == "ping";
        return n;
    }

    QStringList types() const
    {
        QStringList out;
        for (const auto& e : _events)
            out << e.type;
        return out;
    }

    // Declared first and therefore destroyed last, after the Api and the Realtime that talk to it.
    test::TestServer _server;
    std::shared_ptr<test::MemoryTokenStore> _store;
    std::shared_ptr<Api> _api;
    std::unique_ptr<Realtime> _rt;
    std::vector<LiveEvent> _events;
    // The announced delays in unscaled milliseconds, one entry for each reconnectScheduled signal.
    std::vector<qint64> _delays;
    int _signedOut = 0;
    bool _answerAuth = true;
    // An empty object makes the server silent on pings; another object is sent back as it stands.
    QJsonObject _pingAnswer = msg("pong");
};

} // namespace

TEST(LiveEventTest, IdTakesOnlyNonEmptyTextsAndPrintsItsForm)
{
    // The three ways to have no id are an empty text, a value that is no text, and a missing key;
    // each gives nullopt, so a caller has one case to handle.
    const LiveEvent e{"task.changed", QJsonObject{{"task_id", "t1"}, {"project_id", ""}, {"n", 3}}};
    EXPECT_EQ(e.id("task_id"), "t1");
    EXPECT_EQ(e.id("project_id"), std::nullopt);
    EXPECT_EQ(e.id("n"), std::nullopt);
    EXPECT_EQ(e.id("missing"), std::nullopt);
    EXPECT_EQ(LiveEvent({"resync", {}}).toString(), "LiveEvent(resync, {})");
}

TEST(RealtimeAddress, FollowsTheBaseWithoutCredentials)
{
    const struct {
        const char* base;
        const char* ws;
    } cases[] = {
        {"https://app.velmo.example", "wss://app.velmo.example/ws/"},
        {"https://app.velmo.example:8443", "wss://app.velmo.example:8443/ws/"},
        {"http://127.0.0.1:8000", "ws://127.0.0.1:8000/ws/"},
        {"http://localhost:9", "ws://localhost:9/ws/"},
    };
    // The scheme follows the base (https to wss, http to ws), a given port is kept, and the path
    // becomes /ws/. The connector records the address and opens nothing, so no server is needed.
    for (const auto& c : cases) {
        auto api = std::make_shared<Api>(c.base, std::make_shared<test::MemoryTokenStore>("a1", "r1"));
        ASSERT_TRUE(test::run(api->load()).ok());
        QList<QUrl> asked;
        Realtime rt(api, [&](const QUrl& url) -> std::shared_ptr<LiveSocket> {
            asked << url;
            return nullptr; // counts as a connection that failed to open
        });
        rt.start();
        // Checked without waiting: the connector has to be called within start() itself, and once.
        ASSERT_EQ(asked.size(), 1) << c.base;
        EXPECT_EQ(asked[0].toString(), c.ws) << c.base;
        rt.stop();
    }
}

TEST_F(Live, AuthenticatesByMessageOnTheWsPath)
{
    goLive();
    // The token must not show in the address or in a header of the handshake; it travels in the
    // first frame after the socket is open.
    const test::Request hs = _server.wsHandshakes().at(0);
    EXPECT_EQ(hs.path, "/ws/");
    EXPECT_FALSE(hs.hasQueryString);
    EXPECT_FALSE(hs.hasHeader("Authorization"));
    EXPECT_EQ(said(0), QStringList{"auth:a1"});
    EXPECT_TRUE(_events.empty()); // the first "ready" of a run is no resync
}

TEST_F(Live, CountsHoldersOfATopic)
{
    goLive();
    // Two holds and one release leave one holder, so the server hears a single "subscribe" and no
    // "unsubscribe".
    _rt->subscribe("task:1");
    _rt->subscribe("task:1");
    _rt->unsubscribe("task:1");
    ASSERT_TRUE(test::waitUntil([&] { return said().size() == 2; }));
    // The wait above ends at the second frame; this pause gives a surplus frame time to arrive and
    // fail the comparison.
    test::settle(30);
    EXPECT_EQ(said(), (QStringList{"auth:a1", "subscribe:task:1"}));
    EXPECT_EQ(_rt->topics(), QStringList{"task:1"});

    // The last holder goes, and now the server is told.
    _rt->unsubscribe("task:1");
    _rt->unsubscribe("task:9"); // never held: still told to the server
    ASSERT_TRUE(_server.waitForFrames(4));
    EXPECT_EQ(said(), (QStringList{"auth:a1", "subscribe:task:1", "unsubscribe:task:1", "unsubscribe:task:9"}));
    EXPECT_TRUE(_rt->topics().isEmpty());
}

TEST_F(Live, HeldTopicsGoOutAfterEveryReadyInTheirOrder)
{
    _rt->subscribe("org:o1"); // held while disconnected: nothing to send yet
    _rt->subscribe("project:p2");
    _rt->subscribe("task:t3");
    // A second hold on the same topic neither repeats it in the list nor moves it behind task:t3.
    _rt->subscribe("project:p2");
    goLive();
    const QStringList first{"auth:a1", "subscribe:org:o1", "subscribe:project:p2", "subscribe:task:t3"};
    ASSERT_TRUE(test::waitUntil([&] { return said(0).size() == 4; }));
    EXPECT_EQ(said(0), first);

    // A second "ready" on a live connection changes nothing.
    _server.send(msg("ready"), 0);
    test::settle(30);
    EXPECT_EQ(said(0), first);
    EXPECT_TRUE(_events.empty());

    // After a loss the next "ready" sends them again and publishes one resync.
    _server.drop(0);
    ASSERT_TRUE(_server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return said(1).size() == 4; }));
    EXPECT_EQ(said(1), first);
    ASSERT_TRUE(test::waitUntil([&] { return !_events.empty(); }));
    EXPECT_EQ(types(), QStringList{"resync"});
    EXPECT_TRUE(_events[0].data.isEmpty());
}

TEST_F(Live, ReconnectsAfterGrowingDelaysCountedAgainAtReadyAndWake)
{
    _server.setWsMode(test::TestServer::WsMode::refuse);
    _rt->start();
    ASSERT_TRUE(test::waitUntil([&] { return _delays.size() == 6; }, 5000));
    // The delay doubles until the limit: after 8000 would come 16000, which is cut to 15000 and
    // stays there.
    EXPECT_EQ(_delays, (std::vector<qint64>{1000, 2000, 4000, 8000, 15000, 15000}));
    // Six refused attempts announce six delays; the sixth timer is still pending, so there is no
    // seventh handshake yet.
    EXPECT_EQ(_server.wsHandshakes().size(), 6);

    // A "ready" starts the series again.
    _server.setWsMode(test::TestServer::WsMode::accept);
    ASSERT_TRUE(test::waitUntil([&] { return _rt->connected(); }, 5000));
    // Emptied before the drop, so that the list holds just the losses after the "ready".
    _delays.clear();
    _server.setWsMode(test::TestServer::WsMode::refuse);
    _server.drop();
    ASSERT_TRUE(test::waitUntil([&] { return _delays.size() == 3; }));
    EXPECT_EQ(_delays, (std::vector<qint64>{1000, 2000, 4000}));

    // So does wake, which tries at once instead of waiting for the pending timer.
    const auto before = _server.wsHandshakes().size();
    _rt->wake();
    ASSERT_TRUE(test::waitUntil([&] { return _delays.size() == 4; }));
    EXPECT_EQ(_delays.back(), 1000);
    EXPECT_EQ(_server.wsHandshakes().size(), before + 1);
    _rt->stop();
}

TEST_F(Live, GivesUpASilentServerAtTheThirdBeat)
{
    // Set before the connection starts, so that the first beat already uses the short interval.
    _rt->setLimits({.heartbeatMs = 250});
    _pingAnswer = {};
    goLive();
    ASSERT_TRUE(_server.waitForWsClosed(0, 5000));
    // The first two beats each send a ping; the third finds both unanswered and closes instead of
    // sending another.
    EXPECT_EQ(pings(0), 2); // at 25 s and 50 s; lost at 75 s
    ASSERT_TRUE(test::waitUntil([&] { return !_delays.empty(); }));
    EXPECT_EQ(_delays, std::vector<qint64>{1000});
}

TEST_F(Live, AnyFrameAnswersAPing)
{
    _rt->setLimits({.heartbeatMs = 250});
    _pingAnswer = {{"type", "nonsense"}}; // not an acknowledgement, still a sign of life
    goLive();
    // Four pings are more than the two a silent server gets, so the connection has outlived the
    // beat at which it would have been given up.
    ASSERT_TRUE(test::waitUntil([&] { return pings(0) >= 4; }, 5000));
    EXPECT_TRUE(_server.wsOpen(0));
    EXPECT_TRUE(_delays.empty());
    // The answer to the fourth ping may still be on its way, so three events are enough.
    EXPECT_GE(_events.size(), 3u);
    for (const auto& e : _events)
        EXPECT_EQ(e.type, "nonsense") << "a change notice like any other";
}

TEST_F(Live, WakeWhileLivePingsWithoutCountingIt)
{
    _rt->setLimits({.heartbeatMs = 250});
    _pingAnswer = {};
    goLive();
    // This ping goes out at once and leaves the beat count alone: 1 from wake and 2 from the beats
    // make 3. Were it counted, the loss would come one beat earlier, after 2.
    _rt->wake();
    ASSERT_TRUE(_server.waitForWsClosed(0, 5000));
    EXPECT_EQ(pings(0), 3); // the wake ping, then the two beats before the loss
}

TEST_F(Live, Close4401RenewsAndReconnectsWithTheNewToken)
{
    _server.on("POST", "/api/v1/auth/refresh/", test::Reply::json(QJsonObject{{"access", "a2"}}));
    goLive();
    _server.close(4401);
    ASSERT_TRUE(_server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return _rt->connected(); }));
    EXPECT_EQ(_server.requests("POST", "/api/v1/auth/refresh/").size(), 1);
    // The new connection authenticates with the renewed token, so the renewal must end before the
    // socket is opened again.
    EXPECT_EQ(said(1), QStringList{"auth:a2"});
    EXPECT_TRUE(_delays.empty()); // at once: the renewal was all the server asked for
    EXPECT_EQ(_signedOut, 0);
}

TEST_F(Live, Close4401WithARefusedRenewalStopsAndSignsOut)
{
    _server.on("POST", "/api/v1/auth/refresh/", test::Reply::error(401, "Expired."));
    goLive();
    _server.close(4401);
    ASSERT_TRUE(test::waitUntil([&] { return _signedOut == 1; }));
    test::settle(100); // five times the first delay
    // No second connection and no announced delay: a refused renewal ends the series rather than
    // counting as a loss.
    EXPECT_EQ(_server.wsCount(), 1);
    EXPECT_TRUE(_delays.empty());
    EXPECT_FALSE(_rt->connected());
    EXPECT_FALSE(_api->refreshToken());
}

TEST_F(Live, Close4403ClearsTheTokensWithoutReconnecting)
{
    bool sawDown = false;
    QObject::connect(_rt.get(), &Realtime::connectedChanged, [&](bool up) { sawDown = sawDown || !up; });
    goLive();
    // Unlike 4401, this code clears the stored tokens, once, and ends the connection for good
    // until the next start().
    _server.close(4403);
    ASSERT_TRUE(test::waitUntil([&] { return _signedOut == 1; }));
    EXPECT_EQ(_store->clears, 1);
    EXPECT_FALSE(_api->accessToken());
    EXPECT_FALSE(_rt->connected());
    EXPECT_TRUE(sawDown);
    test::settle(100);
    EXPECT_EQ(_server.wsCount(), 1);
    EXPECT_TRUE(_delays.empty());

    // The next sign-in brings the connection back, without a stop in between.
    ASSERT_TRUE(test::run(_api->setTokens("a3", "r3")).ok());
    goLive(2);
    EXPECT_EQ(said(1), QStringList{"auth:a3"});
}

TEST_F(Live, WithoutATokenItWaitsForTheNextStart)
{
    ASSERT_TRUE(test::run(_api->clearTokens()).ok());
    _rt->start();
    // Three times the scaled first delay, long enough for a retry to show. A missing token is no
    // loss, so none may be scheduled.
    test::settle(60);
    EXPECT_TRUE(_server.wsHandshakes().isEmpty());
    EXPECT_TRUE(_delays.empty());

    ASSERT_TRUE(test::run(_api->setTokens("a4", "r4")).ok());
    goLive();
    EXPECT_EQ(said(0), QStringList{"auth:a4"});
}

TEST_F(Live, StopForgetsTopicsAndOldHoldersCannotReleaseNewOnes)
{
    goLive();
    // The epoch tells holders from before and after a stop apart. Topic names alone could not,
    // since both hold "task:1".
    const auto oldEpoch = _rt->subscribe("task:1");
    _rt->stop();
    EXPECT_TRUE(_rt->topics().isEmpty());
    EXPECT_FALSE(_rt->connected());
    ASSERT_TRUE(_server.waitForWsClosed(0));

    const auto newEpoch = _rt->subscribe("task:1");
    EXPECT_NE(oldEpoch, newEpoch);
    // Without the epoch this release would take away the new holder's topic, and the next "ready"
    // would subscribe nothing.
    _rt->unsubscribe("task:1", oldEpoch); // the holder from before the stop lets go
    EXPECT_EQ(_rt->topics(), QStringList{"task:1"});
    goLive(2);
    ASSERT_TRUE(test::waitUntil([&] { return said(1).size() == 2; }));
    EXPECT_EQ(said(1), (QStringList{"auth:a1", "subscribe:task:1"}));
    _rt->unsubscribe("task:1", newEpoch);
    EXPECT_TRUE(_rt->topics().isEmpty());
}

TEST_F(Live, FramesOfAReplacedSocketAreIgnored)
{
    std::vector<std::shared_ptr<LiveSocket>> sockets;
    make([&](const QUrl& url) {
        // The list shares ownership, so the first socket stays alive after Realtime has replaced
        // it and can still emit signals below.
        sockets.push_back(openChannelSocket(url));
        return sockets.back();
    });
    goLive();
    _server.drop(0);
    ASSERT_TRUE(_server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return _rt->connected(); }));
    ASSERT_EQ(sockets.size(), 2u);
    const auto before = _delays.size();

    // A late notice and a late end from the old socket: the first must not be published, and the
    // second must not schedule a reconnection while the new one is live.
    emit sockets[0]->frame(QString::fromUtf8(QJsonDocument(msg("task.changed")).toJson()), true);
    emit sockets[0]->ended();
    test::settle(30);
    // The one event comes from the reconnection itself.
    EXPECT_EQ(types(), QStringList{"resync"});
    EXPECT_EQ(_delays.size(), before);
    EXPECT_TRUE(_rt->connected());
}

TEST_F(Live, AStopWhileOpeningLeavesNoLossBehind)
{
    // The handshake reaches the server but gets no answer, which holds the client in the opening
    // state when stop() comes.
    _server.setWsMode(test::TestServer::WsMode::silent);
    _rt->start();
    ASSERT_TRUE(test::waitUntil([&] { return _server.wsHandshakes().size() == 1; }));
    _rt->stop();
    _server.setWsMode(test::TestServer::WsMode::accept);
    goLive();
    test::settle(60);
    EXPECT_TRUE(_delays.empty());
    // One unanswered handshake and one accepted; a third would mean that the stopped opening was
    // still counted as a loss.
    EXPECT_EQ(_server.wsHandshakes().size(), 2);
}

TEST_F(Live, AnOpeningThatHangsCountsAsALoss)
{
    _rt->setLimits({.openMs = 200});
    _server.setWsMode(test::TestServer::WsMode::silent);
    _rt->start();
    ASSERT_TRUE(test::waitUntil([&] { return !_delays.empty(); }, 5000));
    EXPECT_EQ(_delays, std::vector<qint64>{1000});
    EXPECT_FALSE(_rt->connected());
    // Retries go on by themselves, so accepting again is enough to become live without another
    // start().
    _server.setWsMode(test::TestServer::WsMode::accept);
    ASSERT_TRUE(test::waitUntil([&] { return _rt->connected(); }, 5000));
}

TEST_F(Live, AnAuthWithoutReadyCountsAsALoss)
{
    _rt->setLimits({.readyMs = 500});
    // The socket opens and "auth" arrives, but no "ready" follows, so it is the limit for "ready"
    // that must end it, not the one for opening.
    _answerAuth = false;
    _rt->start();
    ASSERT_TRUE(_server.waitForWs(1));
    ASSERT_TRUE(_server.waitForWsClosed(0, 5000));
    ASSERT_TRUE(test::waitUntil([&] { return !_delays.empty(); }));
    EXPECT_EQ(_delays, std::vector<qint64>{1000});
    EXPECT_EQ(said(0), QStringList{"auth:a1"});
    EXPECT_FALSE(_rt->connected());
    // The server still withholds "ready", so the client would go on retrying until the fixture
    // ends.
    _rt->stop();
}

TEST_F(Live, ChangeNoticesReachListenersWithTheirData)
{
    _rt->subscribe("org:o1");
    goLive();
    ASSERT_TRUE(test::waitUntil([&] { return said(0).size() == 2; }));
    // Six frames that must give no event: text that is no JSON, JSON that is no object, and four
    // types the protocol uses for itself.
    _server.send(QString("not json"));
    _server.send(QString("[1, 2]"));
    _server.send(msg("pong"));
    _server.send(msg("subscribed"));
    _server.send(msg("unsubscribed"));
    _server.send(msg("error"));
    _server.send(QJsonObject{{"type", "task.changed"}, {"data", QJsonObject{{"task_id", "t1"}}}});
    _server.send(QJsonObject{{"type", "expense.changed"}});
    // Data that is not an object does not drop the notice; it is published with empty data.
    _server.send(QJsonObject{{"type", "project.changed"}, {"data", "p1"}});
    _server.send(QJsonObject{{"type", "membership.changed"}, {"data", QJsonObject{{"resubscribe", "true"}}}});
    _server.send(QJsonObject{{"type", "membership.changed"}, {"data", QJsonObject{{"resubscribe", true}}}});
    // Five notices are published. The third sent frame is the repeated "subscribe", caused by the
    // last one.
    ASSERT_TRUE(test::waitUntil([&] { return _events.size() == 5 && said(0).size() == 3; }));
    test::settle(30);
    EXPECT_EQ(types(),
              (QStringList{"task.changed", "expense.changed", "project.changed", "membership.changed",
                           "membership.changed"}));
    EXPECT_EQ(_events[0].id("task_id"), "t1");
    EXPECT_TRUE(_events[1].data.isEmpty());
    EXPECT_TRUE(_events[2].data.isEmpty());
    // Only the JSON true resubscribes every held topic.
    EXPECT_EQ(said(0), (QStringList{"auth:a1", "subscribe:org:o1", "subscribe:org:o1"}));
}

TEST_F(Live, ReauthSendsANewTokenOnlyOnALiveConnection)
{
    // A token given while disconnected is not kept: the first "auth" below still carries a1.
    _rt->reauth("early"); // nothing to send on
    goLive();
    _rt->reauth("a5");
    ASSERT_TRUE(_server.waitForFrames(2));
    EXPECT_EQ(said(0), (QStringList{"auth:a1", "auth:a5"}));
}

TEST_F(Live, ProvidersHoldTopicsWhileWatchedAndPassNewTokensOn)
{
    platform::state::Container c({apiProvider.overrideWithValue(_api)});
    // This Realtime belongs to the container. The fixture's own _rt is not started here, so
    // connection 0 is the container's.
    const std::shared_ptr<Realtime> live = c.read(realtimeProvider);
    live->start();
    ASSERT_TRUE(test::waitUntil([&] { return live->connected(); }));

    auto first = std::make_unique<platform::state::ConsumerRef>(c, nullptr, [] {});
    auto second = std::make_unique<platform::state::ConsumerRef>(c, nullptr, [] {});
    first->watch(liveTopicProvider("task:1"));
    second->watch(liveTopicProvider("task:1"));
    // The topic is held while at least one watcher remains; the short pause lets a wrong release
    // become visible.
    first.reset();
    test::settle(20);
    EXPECT_EQ(live->topics(), QStringList{"task:1"});
    second.reset();
    ASSERT_TRUE(test::waitUntil([&] { return said(0).size() == 3; }));
    EXPECT_EQ(said(0), (QStringList{"auth:a1", "subscribe:task:1", "unsubscribe:task:1"}));

    // A holder from before a stop lets go after a newer holder took the topic: it stays held.
    auto old = std::make_unique<platform::state::ConsumerRef>(c, nullptr, [] {});
    old->watch(liveTopicProvider("task:2"));
    live->stop();
    // A hold taken directly, in the epoch after the stop. The watcher's release carries the
    // earlier epoch and must leave it alone.
    live->subscribe("task:2");
    old.reset();
    test::settle(20);
    EXPECT_EQ(live->topics(), QStringList{"task:2"});

    // Every new access token reaches the live connection.
    live->start();
    ASSERT_TRUE(_server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return live->connected(); }));
    ASSERT_TRUE(test::run(_api->setTokens("a9", "r9")).ok());
    ASSERT_TRUE(test::waitUntil([&] { return said(1).size() == 3; }));
    // The order shows both rules: the held topic follows the first "auth", and the new token goes
    // out on the same connection without a reconnect.
    EXPECT_EQ(said(1), (QStringList{"auth:a1", "subscribe:task:2", "auth:a9"}));
}

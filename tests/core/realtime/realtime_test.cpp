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

using namespace std::chrono_literals;

namespace {

constexpr double kScale = 0.02; // the back-off's 1 s -> 20 ms

QJsonObject parse(const QString& frame) { return QJsonDocument::fromJson(frame.toUtf8()).object(); }

QJsonObject msg(const QString& type, const QJsonObject& data = {})
{
    QJsonObject m{{"type", type}};
    if (!data.isEmpty())
        m.insert("data", data);
    return m;
}

class Live : public ::testing::Test {
protected:
    void SetUp() override
    {
        timing::setScale(kScale);
        store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
        api = std::make_shared<Api>(server.base(), store);
        ASSERT_TRUE(test::run(api->load()).ok());
        api->onSignedOut = [this] { ++signedOut; };
        server.onFrame([this](test::TestServer& s, int index, const QString& frame) {
            const QString type = parse(frame).value("type").toString();
            if (type == "auth" && answerAuth)
                s.send(msg("ready"), index);
            else if (type == "ping" && !pingAnswer.isEmpty())
                s.send(pingAnswer, index);
        });
        make();
    }

    void TearDown() override
    {
        rt.reset();
        timing::setScale(1.0);
    }

    void make(Realtime::Connector connector = {})
    {
        rt = std::make_unique<Realtime>(api, std::move(connector));
        QObject::connect(rt.get(), &Realtime::events, [this](const LiveEvent& e) { events.push_back(e); });
        QObject::connect(rt.get(), &Realtime::reconnectScheduled,
                         [this](std::chrono::milliseconds d) { delays.push_back(d.count()); });
    }

    // Starts and waits until the newest connection is live; the test ends here when it is not.
    void goLive(int connections = 1)
    {
        rt->start();
        test::require(server.waitForWs(connections), "the live connection");
        test::require(test::waitUntil([&] { return rt->connected(); }), "the server's ready");
    }

    // What one connection sent, pings left out: "auth:a1", "subscribe:task:1", ...
    QStringList said(int index = -1) const
    {
        QStringList out;
        for (const QString& f : server.frames(index)) {
            const QJsonObject o = parse(f);
            const QString type = o.value("type").toString();
            if (type == "ping")
                continue;
            QString arg = o.contains("token") ? o.value("token").toString() : o.value("topic").toString();
            out << (arg.isEmpty() ? type : type + ":" + arg);
        }
        return out;
    }

    int pings(int index = -1) const
    {
        int n = 0;
        for (const QString& f : server.frames(index))
            n += parse(f).value("type").toString() == "ping";
        return n;
    }

    QStringList types() const
    {
        QStringList out;
        for (const auto& e : events)
            out << e.type;
        return out;
    }

    test::TestServer server;
    std::shared_ptr<test::MemoryTokenStore> store;
    std::shared_ptr<Api> api;
    std::unique_ptr<Realtime> rt;
    std::vector<LiveEvent> events;
    std::vector<qint64> delays;
    int signedOut = 0;
    bool answerAuth = true;
    QJsonObject pingAnswer = msg("pong");
};

} // namespace

TEST(LiveEventTest, IdTakesOnlyNonEmptyTextsAndPrintsItsForm)
{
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
    for (const auto& c : cases) {
        auto api = std::make_shared<Api>(c.base, std::make_shared<test::MemoryTokenStore>("a1", "r1"));
        ASSERT_TRUE(test::run(api->load()).ok());
        QList<QUrl> asked;
        Realtime rt(api, [&](const QUrl& url) -> std::shared_ptr<LiveSocket> {
            asked << url;
            return nullptr; // counts as a connection that failed to open
        });
        rt.start();
        ASSERT_EQ(asked.size(), 1) << c.base;
        EXPECT_EQ(asked[0].toString(), c.ws) << c.base;
        rt.stop();
    }
}

TEST_F(Live, AuthenticatesByMessageOnTheWsPath)
{
    goLive();
    const test::Request hs = server.wsHandshakes().at(0);
    EXPECT_EQ(hs.path, "/ws/");
    EXPECT_FALSE(hs.hasQueryString);
    EXPECT_FALSE(hs.hasHeader("Authorization"));
    EXPECT_EQ(said(0), QStringList{"auth:a1"});
    EXPECT_TRUE(events.empty()); // the first "ready" of a run is no resync
}

TEST_F(Live, CountsHoldersOfATopic)
{
    goLive();
    rt->subscribe("task:1");
    rt->subscribe("task:1");
    rt->unsubscribe("task:1");
    ASSERT_TRUE(test::waitUntil([&] { return said().size() == 2; }));
    test::settle(30);
    EXPECT_EQ(said(), (QStringList{"auth:a1", "subscribe:task:1"}));
    EXPECT_EQ(rt->topics(), QStringList{"task:1"});

    rt->unsubscribe("task:1");
    rt->unsubscribe("task:9"); // never held: still told to the server
    ASSERT_TRUE(server.waitForFrames(4));
    EXPECT_EQ(said(), (QStringList{"auth:a1", "subscribe:task:1", "unsubscribe:task:1", "unsubscribe:task:9"}));
    EXPECT_TRUE(rt->topics().isEmpty());
}

TEST_F(Live, HeldTopicsGoOutAfterEveryReadyInTheirOrder)
{
    rt->subscribe("org:o1"); // held while disconnected: nothing to send yet
    rt->subscribe("project:p2");
    rt->subscribe("task:t3");
    rt->subscribe("project:p2");
    goLive();
    const QStringList first{"auth:a1", "subscribe:org:o1", "subscribe:project:p2", "subscribe:task:t3"};
    ASSERT_TRUE(test::waitUntil([&] { return said(0).size() == 4; }));
    EXPECT_EQ(said(0), first);

    // A second "ready" on a live connection changes nothing.
    server.send(msg("ready"), 0);
    test::settle(30);
    EXPECT_EQ(said(0), first);
    EXPECT_TRUE(events.empty());

    // After a loss the next "ready" sends them again and publishes one resync.
    server.drop(0);
    ASSERT_TRUE(server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return said(1).size() == 4; }));
    EXPECT_EQ(said(1), first);
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(types(), QStringList{"resync"});
    EXPECT_TRUE(events[0].data.isEmpty());
}

TEST_F(Live, ReconnectsAfterGrowingDelaysCountedAgainAtReadyAndWake)
{
    server.setWsMode(test::TestServer::WsMode::refuse);
    rt->start();
    ASSERT_TRUE(test::waitUntil([&] { return delays.size() == 6; }, 5000));
    EXPECT_EQ(delays, (std::vector<qint64>{1000, 2000, 4000, 8000, 15000, 15000}));
    EXPECT_EQ(server.wsHandshakes().size(), 6);

    // A "ready" starts the series again.
    server.setWsMode(test::TestServer::WsMode::accept);
    ASSERT_TRUE(test::waitUntil([&] { return rt->connected(); }, 5000));
    delays.clear();
    server.setWsMode(test::TestServer::WsMode::refuse);
    server.drop();
    ASSERT_TRUE(test::waitUntil([&] { return delays.size() == 3; }));
    EXPECT_EQ(delays, (std::vector<qint64>{1000, 2000, 4000}));

    // So does wake, which tries at once instead of waiting for the pending timer.
    const auto before = server.wsHandshakes().size();
    rt->wake();
    ASSERT_TRUE(test::waitUntil([&] { return delays.size() == 4; }));
    EXPECT_EQ(delays.back(), 1000);
    EXPECT_EQ(server.wsHandshakes().size(), before + 1);
    rt->stop();
}

TEST_F(Live, GivesUpASilentServerAtTheThirdBeat)
{
    rt->setLimits({.heartbeatMs = 250});
    pingAnswer = {};
    goLive();
    ASSERT_TRUE(server.waitForWsClosed(0, 5000));
    EXPECT_EQ(pings(0), 2); // at 25 s and 50 s; lost at 75 s
    ASSERT_TRUE(test::waitUntil([&] { return !delays.empty(); }));
    EXPECT_EQ(delays, std::vector<qint64>{1000});
}

TEST_F(Live, AnyFrameAnswersAPing)
{
    rt->setLimits({.heartbeatMs = 250});
    pingAnswer = {{"type", "nonsense"}}; // not an acknowledgement, still a sign of life
    goLive();
    ASSERT_TRUE(test::waitUntil([&] { return pings(0) >= 4; }, 5000));
    EXPECT_TRUE(server.wsOpen(0));
    EXPECT_TRUE(delays.empty());
    EXPECT_GE(events.size(), 3u);
    for (const auto& e : events)
        EXPECT_EQ(e.type, "nonsense") << "a change notice like any other";
}

TEST_F(Live, WakeWhileLivePingsWithoutCountingIt)
{
    rt->setLimits({.heartbeatMs = 250});
    pingAnswer = {};
    goLive();
    rt->wake();
    ASSERT_TRUE(server.waitForWsClosed(0, 5000));
    EXPECT_EQ(pings(0), 3); // the wake ping, then the two beats before the loss
}

TEST_F(Live, Close4401RenewsAndReconnectsWithTheNewToken)
{
    server.on("POST", "/api/v1/auth/refresh/", test::Reply::json(QJsonObject{{"access", "a2"}}));
    goLive();
    server.close(4401);
    ASSERT_TRUE(server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return rt->connected(); }));
    EXPECT_EQ(server.requests("POST", "/api/v1/auth/refresh/").size(), 1);
    EXPECT_EQ(said(1), QStringList{"auth:a2"});
    EXPECT_TRUE(delays.empty()); // at once: the renewal was all the server asked for
    EXPECT_EQ(signedOut, 0);
}

TEST_F(Live, Close4401WithARefusedRenewalStopsAndSignsOut)
{
    server.on("POST", "/api/v1/auth/refresh/", test::Reply::error(401, "Expired."));
    goLive();
    server.close(4401);
    ASSERT_TRUE(test::waitUntil([&] { return signedOut == 1; }));
    test::settle(100); // five times the first delay
    EXPECT_EQ(server.wsCount(), 1);
    EXPECT_TRUE(delays.empty());
    EXPECT_FALSE(rt->connected());
    EXPECT_FALSE(api->refreshToken());
}

TEST_F(Live, Close4403ClearsTheTokensWithoutReconnecting)
{
    bool sawDown = false;
    QObject::connect(rt.get(), &Realtime::connectedChanged, [&](bool up) { sawDown = sawDown || !up; });
    goLive();
    server.close(4403);
    ASSERT_TRUE(test::waitUntil([&] { return signedOut == 1; }));
    EXPECT_EQ(store->clears, 1);
    EXPECT_FALSE(api->accessToken());
    EXPECT_FALSE(rt->connected());
    EXPECT_TRUE(sawDown);
    test::settle(100);
    EXPECT_EQ(server.wsCount(), 1);
    EXPECT_TRUE(delays.empty());

    // The next sign-in brings the connection back, without a stop in between.
    ASSERT_TRUE(test::run(api->setTokens("a3", "r3")).ok());
    goLive(2);
    EXPECT_EQ(said(1), QStringList{"auth:a3"});
}

TEST_F(Live, WithoutATokenItWaitsForTheNextStart)
{
    ASSERT_TRUE(test::run(api->clearTokens()).ok());
    rt->start();
    test::settle(60);
    EXPECT_TRUE(server.wsHandshakes().isEmpty());
    EXPECT_TRUE(delays.empty());

    ASSERT_TRUE(test::run(api->setTokens("a4", "r4")).ok());
    goLive();
    EXPECT_EQ(said(0), QStringList{"auth:a4"});
}

TEST_F(Live, StopForgetsTopicsAndOldHoldersCannotReleaseNewOnes)
{
    goLive();
    const auto oldEpoch = rt->subscribe("task:1");
    rt->stop();
    EXPECT_TRUE(rt->topics().isEmpty());
    EXPECT_FALSE(rt->connected());
    ASSERT_TRUE(server.waitForWsClosed(0));

    const auto newEpoch = rt->subscribe("task:1");
    EXPECT_NE(oldEpoch, newEpoch);
    rt->unsubscribe("task:1", oldEpoch); // the holder from before the stop lets go
    EXPECT_EQ(rt->topics(), QStringList{"task:1"});
    goLive(2);
    ASSERT_TRUE(test::waitUntil([&] { return said(1).size() == 2; }));
    EXPECT_EQ(said(1), (QStringList{"auth:a1", "subscribe:task:1"}));
    rt->unsubscribe("task:1", newEpoch);
    EXPECT_TRUE(rt->topics().isEmpty());
}

TEST_F(Live, FramesOfAReplacedSocketAreIgnored)
{
    std::vector<std::shared_ptr<LiveSocket>> sockets;
    make([&](const QUrl& url) {
        sockets.push_back(openChannelSocket(url));
        return sockets.back();
    });
    goLive();
    server.drop(0);
    ASSERT_TRUE(server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return rt->connected(); }));
    ASSERT_EQ(sockets.size(), 2u);
    const auto before = delays.size();

    emit sockets[0]->frame(QString::fromUtf8(QJsonDocument(msg("task.changed")).toJson()), true);
    emit sockets[0]->ended();
    test::settle(30);
    EXPECT_EQ(types(), QStringList{"resync"});
    EXPECT_EQ(delays.size(), before);
    EXPECT_TRUE(rt->connected());
}

TEST_F(Live, AStopWhileOpeningLeavesNoLossBehind)
{
    server.setWsMode(test::TestServer::WsMode::silent);
    rt->start();
    ASSERT_TRUE(test::waitUntil([&] { return server.wsHandshakes().size() == 1; }));
    rt->stop();
    server.setWsMode(test::TestServer::WsMode::accept);
    goLive();
    test::settle(60);
    EXPECT_TRUE(delays.empty());
    EXPECT_EQ(server.wsHandshakes().size(), 2);
}

TEST_F(Live, AnOpeningThatHangsCountsAsALoss)
{
    rt->setLimits({.openMs = 200});
    server.setWsMode(test::TestServer::WsMode::silent);
    rt->start();
    ASSERT_TRUE(test::waitUntil([&] { return !delays.empty(); }, 5000));
    EXPECT_EQ(delays, std::vector<qint64>{1000});
    EXPECT_FALSE(rt->connected());
    server.setWsMode(test::TestServer::WsMode::accept);
    ASSERT_TRUE(test::waitUntil([&] { return rt->connected(); }, 5000));
}

TEST_F(Live, AnAuthWithoutReadyCountsAsALoss)
{
    rt->setLimits({.readyMs = 500});
    answerAuth = false;
    rt->start();
    ASSERT_TRUE(server.waitForWs(1));
    ASSERT_TRUE(server.waitForWsClosed(0, 5000));
    ASSERT_TRUE(test::waitUntil([&] { return !delays.empty(); }));
    EXPECT_EQ(delays, std::vector<qint64>{1000});
    EXPECT_EQ(said(0), QStringList{"auth:a1"});
    EXPECT_FALSE(rt->connected());
    rt->stop();
}

TEST_F(Live, ChangeNoticesReachListenersWithTheirData)
{
    rt->subscribe("org:o1");
    goLive();
    ASSERT_TRUE(test::waitUntil([&] { return said(0).size() == 2; }));
    server.send(QString("not json"));
    server.send(QString("[1, 2]"));
    server.send(msg("pong"));
    server.send(msg("subscribed"));
    server.send(msg("unsubscribed"));
    server.send(msg("error"));
    server.send(QJsonObject{{"type", "task.changed"}, {"data", QJsonObject{{"task_id", "t1"}}}});
    server.send(QJsonObject{{"type", "expense.changed"}});
    server.send(QJsonObject{{"type", "project.changed"}, {"data", "p1"}});
    server.send(QJsonObject{{"type", "membership.changed"}, {"data", QJsonObject{{"resubscribe", "true"}}}});
    server.send(QJsonObject{{"type", "membership.changed"}, {"data", QJsonObject{{"resubscribe", true}}}});
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 5 && said(0).size() == 3; }));
    test::settle(30);
    EXPECT_EQ(types(),
              (QStringList{"task.changed", "expense.changed", "project.changed", "membership.changed",
                           "membership.changed"}));
    EXPECT_EQ(events[0].id("task_id"), "t1");
    EXPECT_TRUE(events[1].data.isEmpty());
    EXPECT_TRUE(events[2].data.isEmpty());
    // Only the JSON true resubscribes every held topic.
    EXPECT_EQ(said(0), (QStringList{"auth:a1", "subscribe:org:o1", "subscribe:org:o1"}));
}

TEST_F(Live, ReauthSendsANewTokenOnlyOnALiveConnection)
{
    rt->reauth("early"); // nothing to send on
    goLive();
    rt->reauth("a5");
    ASSERT_TRUE(server.waitForFrames(2));
    EXPECT_EQ(said(0), (QStringList{"auth:a1", "auth:a5"}));
}

TEST_F(Live, ProvidersHoldTopicsWhileWatchedAndPassNewTokensOn)
{
    rx::Container c({apiProvider.overrideWithValue(api)});
    const std::shared_ptr<Realtime> live = c.read(realtimeProvider);
    live->start();
    ASSERT_TRUE(test::waitUntil([&] { return live->connected(); }));

    auto first = std::make_unique<rx::ConsumerRef>(c, nullptr, [] {});
    auto second = std::make_unique<rx::ConsumerRef>(c, nullptr, [] {});
    first->watch(liveTopicProvider("task:1"));
    second->watch(liveTopicProvider("task:1"));
    first.reset();
    test::settle(20);
    EXPECT_EQ(live->topics(), QStringList{"task:1"});
    second.reset();
    ASSERT_TRUE(test::waitUntil([&] { return said(0).size() == 3; }));
    EXPECT_EQ(said(0), (QStringList{"auth:a1", "subscribe:task:1", "unsubscribe:task:1"}));

    // A holder from before a stop lets go after a newer holder took the topic: it stays held.
    auto old = std::make_unique<rx::ConsumerRef>(c, nullptr, [] {});
    old->watch(liveTopicProvider("task:2"));
    live->stop();
    live->subscribe("task:2");
    old.reset();
    test::settle(20);
    EXPECT_EQ(live->topics(), QStringList{"task:2"});

    // Every new access token reaches the live connection.
    live->start();
    ASSERT_TRUE(server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return live->connected(); }));
    ASSERT_TRUE(test::run(api->setTokens("a9", "r9")).ok());
    ASSERT_TRUE(test::waitUntil([&] { return said(1).size() == 3; }));
    EXPECT_EQ(said(1), (QStringList{"auth:a1", "subscribe:task:2", "auth:a9"}));
}

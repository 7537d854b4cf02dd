// The client against hostile replies on the loopback server: one that never ends, one that
// trickles, bodies past their caps in memory and on the disk, and a live message past its cap.
// What the client itself holds is measured (bench_limits prints the process's memory).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QWebSocket>

#include "core/api.h"
#include "core/realtime.h"
#include "core/updates.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"

using namespace core;

namespace {

using test::Reply;

constexpr qint64 MB = 1 << 20;

class Limits : public ::testing::Test {
protected:
    void SetUp() override
    {
        _api = std::make_shared<Api>(_server.base(), _store);
        ASSERT_TRUE(test::run(_api->load()).ok());
        // A first exchange, so that what the network stack sets up once is in the baseline.
        _server.on("GET", "/api/v1/ping/", Reply::json(1));
        ASSERT_TRUE(test::run(_api->get("/ping/")).ok());
    }

    std::optional<ApiError> failure(QCoro::Task<QJsonValue> task, int ms = 20000)
    {
        const auto out = test::run(std::move(task), ms);
        EXPECT_TRUE(out.done);
        return out.errorAs<ApiError>();
    }

    test::TestServer _server;
    std::shared_ptr<test::MemoryTokenStore> _store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    std::shared_ptr<Api> _api;
};

TEST_F(Limits, AReplyThatNeverEndsStopsAtItsCapAndGivesItsMemoryBack)
{
    // As fast as the client reads, for ever; only the size cap can end it.
    Api::Limits limits;
    limits.totalMs = 120'000;
    _api->setLimits(limits);
    const qint64 chunk = 64 * 1024;
    _server.on("GET", "/api/v1/me/", Reply::stream(QByteArray(chunk, ' '), 0));
    for (int round = 0; round < 3; ++round) {
        const auto e = failure(_api->get("/me/"), 60000);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->status, 0); // not a refusal by the server
        EXPECT_EQ(e->message, "The server's reply was too large.");
        // The body was kept up to its cap and never past it; then the reply and all it kept went.
        const Api::Holding held = _api->holding();
        EXPECT_LE(held.mostBodyBytes, limits.maxReply);
        EXPECT_GT(held.mostBodyBytes, limits.maxReply - 2 * MB);
        EXPECT_EQ(held.bodyBytes, 0);
        EXPECT_TRUE(test::waitUntil([&] { return _api->holding().replies == 0; }, 20000));
    }
}

TEST_F(Limits, ATricklingReplyEndsAtTheWholeExchangesLimit)
{
    // A byte every 50 ms keeps the silence limit from ever firing.
    Api::Limits limits;
    limits.receiveMs = 2000;
    limits.totalMs = 1500;
    _api->setLimits(limits);
    _server.on("GET", "/api/v1/me/", Reply::stream(" ", 50));
    const auto e = failure(_api->get("/me/"));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->message, "Cannot reach the server. Check the connection and try again.");
    // The same trickle within the limit is a reply like any other.
    _server.on("GET", "/api/v1/few/", Reply::stream("7", 20, 3));
    const auto out = test::run(_api->get("/few/"));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value->toInt(), 777);
}

TEST_F(Limits, RepliesInMemoryUpToTheirCap)
{
    Api::Limits limits;
    limits.maxReply = 1000;
    _api->setLimits(limits);
    const struct {
        const char* name;
        Reply reply;
        bool fits;
    } cases[] = {
        {"at the cap", Reply::raw(QByteArray(1000, 'x')), true},
        {"one past", Reply::raw(QByteArray(1001, 'x')), false},
        {"an error envelope past it", Reply::raw(QByteArray(5000, ' ') + "{}", "application/json", 500), false},
        {"streamed past it", Reply::stream(QByteArray(300, ' '), 0, 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _server.on("GET", "/api/v1/body/", c.reply);
        const auto text = test::run(_api->get("/body/"));
        const auto raw = test::run(_api->bytes("/api/v1/body/"));
        ASSERT_TRUE(text.done && raw.done);
        EXPECT_EQ(text.ok(), c.fits);
        EXPECT_EQ(raw.ok(), c.fits);
        if (!c.fits) {
            ASSERT_TRUE(text.errorAs<ApiError>().has_value());
            EXPECT_EQ(text.errorAs<ApiError>()->message, "The server's reply was too large.");
        }
    }
}

TEST_F(Limits, ADownloadGoesToTheDiskUpToItsOwnCap)
{
    Api::Limits limits;
    limits.maxReply = 1000; // far below the file: it never passes through memory whole
    limits.maxDownload = 600 * 1024;
    _api->setLimits(limits);
    QTemporaryDir dir;
    const QByteArray chunk(64 * 1024, 'f');
    _server.on("GET", "/api/v1/files/ok/", Reply::stream(chunk, 0, 9));
    _server.on("GET", "/api/v1/files/big/", Reply::stream(chunk, 0, 10));
    _server.on("GET", "/api/v1/files/gone/", Reply::error(404, "Gone."));

    QFile ok(dir.filePath("ok"));
    ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
    ASSERT_TRUE(test::run(_api->download("/api/v1/files/ok/", &ok)).ok());
    ok.close();
    EXPECT_EQ(ok.size(), 9 * chunk.size());

    for (const char* path : {"/api/v1/files/big/", "/api/v1/files/gone/"}) {
        SCOPED_TRACE(path);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const auto out = test::run(_api->download(QString::fromLatin1(path), &sink));
        ASSERT_TRUE(out.failed());
        ASSERT_TRUE(out.errorAs<ApiError>().has_value());
    }
    QBuffer gone;
    gone.open(QIODevice::WriteOnly);
    const auto refused = test::run(_api->download("/api/v1/files/gone/", &gone));
    EXPECT_EQ(refused.errorAs<ApiError>()->message, "Gone.");
    EXPECT_TRUE(gone.data().isEmpty()); // an error's body never lands in the file
    QBuffer big;
    big.open(QIODevice::WriteOnly);
    const auto tooBig = test::run(_api->download("/api/v1/files/big/", &big));
    EXPECT_EQ(tooBig.errorAs<ApiError>()->message, "The server's reply was too large.");
    EXPECT_LE(big.size(), limits.maxDownload);
}

TEST_F(Limits, ADownloadRenewsOnceAndWritesOnlyTheGoodBody)
{
    _server.on("GET", "/api/v1/files/f/", [](const test::Request& r) {
        return r.bearer() == "a2" ? Reply::raw("file body", "application/octet-stream") : Reply::error(401, "Expired.");
    });
    _server.on("POST", "/api/v1/auth/refresh/", Reply::json(QJsonObject{{"access", "a2"}}));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    ASSERT_TRUE(test::run(_api->download("/api/v1/files/f/", &sink)).ok());
    EXPECT_EQ(sink.data(), "file body");
}

TEST_F(Limits, TheTestTimeScaleLeavesTheNetworkTimeOutsAlone)
{
    platform::time::setScale(0.001);
    const auto unscale = qScopeGuard([] { platform::time::setScale(1.0); });
    // Half a second is far past any scaled limit (30 s would be 30 ms), and well within the real ones.
    _server.on("GET", "/api/v1/slow/", Reply::json(5).after(500));
    const auto out = test::run(_api->get("/slow/"));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value->toInt(), 5);

    // The update feed: 10 s for its first byte would be 10 ms.
    qputenv("VELMO_UPDATES", _server.base().toUtf8());
    _server.on("GET", "/latest.json", Reply::error(404, "No release").after(500));
    const auto feed = test::run(updates::checkForUpdate());
    qunsetenv("VELMO_UPDATES");
    ASSERT_TRUE(feed.ok()) << "a 404 is no release, not a failure";
    EXPECT_FALSE(feed.value->has_value());

    // The live connection: "ready" half a second after "auth" (25 s would be 25 ms), then half a
    // second without a pong (three beats of 25 s would be 75 ms).
    _server.onFrame([](test::TestServer& s, int index, const QString& frame) {
        if (QJsonDocument::fromJson(frame.toUtf8()).object().value("type").toString() == "auth")
            QTimer::singleShot(500, &s, [&s, index] { s.send(QJsonObject{{"type", "ready"}}, index); });
    });
    Realtime live(_api);
    int scheduled = 0;
    QObject::connect(&live, &Realtime::reconnectScheduled, [&] { ++scheduled; });
    live.start();
    ASSERT_TRUE(test::waitUntil([&] { return live.connected(); }));
    test::settle(500);
    EXPECT_TRUE(live.connected());
    EXPECT_EQ(_server.wsCount(), 1);
    EXPECT_EQ(scheduled, 0);
    EXPECT_TRUE(_server.frames(0).filter("ping").isEmpty());
    live.stop();
}

// ---- The live connection

TEST(LiveLimits, AMessagePastItsCapClosesTheConnectionWhichComesBack)
{
    platform::time::setScale(0.02); // the reconnection's back-off
    test::TestServer server;
    test::answerLive(server);
    auto store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    auto api = std::make_shared<Api>(server.base(), store);
    ASSERT_TRUE(test::run(api->load()).ok());
    Realtime live(api);
    QStringList heard;
    QObject::connect(&live, &Realtime::events, [&](const LiveEvent& e) { heard << e.type; });
    live.start();
    ASSERT_TRUE(test::waitUntil([&] { return live.connected(); }));
    const QString huge =
        QStringLiteral("{\"type\":\"task.changed\",\"data\":{\"x\":\"") + QString(4 * MB, 'x') + QStringLiteral("\"}}");
    for (int round = 0; round < 3; ++round) {
        const int index = server.wsCount() - 1;
        server.send(huge, index);
        ASSERT_TRUE(server.waitForWsClosed(index, 10000));
        EXPECT_EQ(server.clientCloseCode(index), 1009); // "too big to process"
        ASSERT_TRUE(server.waitForWs(index + 2, 10000));
        ASSERT_TRUE(test::waitUntil([&] { return live.connected(); }, 10000));
    }
    EXPECT_FALSE(heard.contains("task.changed"));
    // The connection that came back carries the next notice.
    server.send(QJsonObject{{"type", "task.changed"}, {"data", QJsonObject{{"task_id", "t1"}}}});
    ASSERT_TRUE(test::waitUntil([&] { return heard.contains("task.changed"); }));
    live.stop();
    platform::time::setScale(1.0);
}

} // namespace

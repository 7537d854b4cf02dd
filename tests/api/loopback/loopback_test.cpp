// The test server answers real sockets over loopback: a coroutine's HTTP request, a WebSocket
// round trip and the custom close codes arrive as the client code will see them.
#include "support/test_server.h"
#include "support/wait.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorowebsocket.h>

using test::Reply;
using test::TestServer;

namespace {

// Holds copies of what the reply contained, so the result stays valid after the reply itself is
// deleted. The status stays 0 when no HTTP answer came, because toInt() on a missing attribute
// gives 0.
struct Got {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// The request is taken by value so that it lives in the coroutine's frame and a temporary argument
// survives the suspension. The manager is only pointed to, so it must outlive the coroutine.
QCoro::Task<Got> fetch(QNetworkAccessManager* nam, QNetworkRequest req)
{
    // The reply is also a child of the manager. The coroutine has to finish and delete it first,
    // otherwise the manager would delete an object this pointer still owns.
    std::unique_ptr<QNetworkReply> reply(nam->get(req));
    co_await reply.get();
    // Everything is read before the frame ends and takes the reply with it. An answer such as 401
    // is no exception here: its status and body come back as they do for 200, with the error
    // beside them.
    co_return Got{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->error()};
}

// Opens the socket, sends one ping and returns the first text that comes back. The socket belongs
// to the caller and must outlive the coroutine.
QCoro::Task<QString> echo(QWebSocket* ws, QUrl url)
{
    const bool opened = co_await qCoro(ws).open(url, std::chrono::milliseconds(3000));
    // The marker text differs from the JSON a test expects, so a failed handshake shows up as such
    // in the comparison.
    if (!opened)
        co_return QStringLiteral("<not opened>");
    // Sending before the wait below loses nothing: an answer can only be delivered from the event
    // loop, and the coroutine does not return to it until it waits.
    ws->sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
    const QString text = co_await qCoro(ws, &QWebSocket::textMessageReceived);
    co_return text;
}

// The limit is the caller's choice, so that a test of an unanswered handshake can use a short one.
// The result is false on refusal and on timeout alike.
QCoro::Task<bool> open(QWebSocket* ws, QUrl url, int ms)
{
    co_return co_await qCoro(ws).open(url, std::chrono::milliseconds(ms));
}

} // namespace

TEST(Loopback, CoroutineGetSeesScriptedReplyAndServerRecordsRequest)
{
    TestServer server;
    // This plain rule fits both calls below. The conditional one added after it must win where its
    // predicate holds, so token t1 gets 200 and t2 gets 401.
    server.on("GET", "/api/v1/me/", Reply::json(QJsonObject{{"id", "u1"}}).header("X-Extra", "yes"));
    server.on(
        "GET", "/api/v1/me/", [](const test::Request& r) { return r.bearer() == "t2"; },
        Reply::error(401, "Expired.", {{"token", "old"}}));
    QNetworkAccessManager nam;

    // The query carries an encoded value and a key with an empty value. The raw query must keep
    // "C%2B%2B" as sent, while the lookup by key decodes it to "C++".
    QNetworkRequest req(server.url("/api/v1/me/?q=C%2B%2B&empty="));
    req.setRawHeader("Authorization", "Bearer t1");
    auto ok = test::run(fetch(&nam, req));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.get().status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(ok.get().body).object().value("id").toString(), "u1");

    // Setting the header again replaces its value, so the second request differs from the first in
    // the token alone.
    req.setRawHeader("Authorization", "Bearer t2");
    auto refused = test::run(fetch(&nam, req));
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused.get().status, 401);
    const auto env = QJsonDocument::fromJson(refused.get().body).object().value("error").toObject();
    EXPECT_EQ(env.value("message").toString(), "Expired.");

    // The refused request is recorded too, which makes two. The count is asserted first because
    // at(0) needs an entry.
    ASSERT_EQ(server.requests().size(), 2);
    const auto first = server.requests().at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.path, "/api/v1/me/");
    EXPECT_EQ(first.rawQuery, "q=C%2B%2B&empty=");
    EXPECT_EQ(first.query("q"), "C++");
    EXPECT_EQ(first.query("empty"), "");
    // A key that was not sent has no value, which is different from the empty text of "empty="
    // above.
    EXPECT_FALSE(first.query("none").has_value());
    EXPECT_EQ(first.bearer(), "t1");
}

TEST(Loopback, QueueDelayAndNoAnswer)
{
    TestServer server;
    // Answers are taken in order: the first call gets 500, the second gets 1 after 30 ms, and the
    // third gets 1 again.
    server.on("GET", "/a/", {Reply::withStatus(500), Reply::json(1).after(30)});
    server.on("GET", "/silent/", Reply::none());
    QNetworkAccessManager nam;

    EXPECT_EQ(test::run(fetch(&nam, QNetworkRequest(server.url("/a/")))).get().status, 500);
    EXPECT_EQ(test::run(fetch(&nam, QNetworkRequest(server.url("/a/")))).get().body, "1");
    EXPECT_EQ(test::run(fetch(&nam, QNetworkRequest(server.url("/a/")))).get().body, "1"); // the last repeats
    auto pending = test::start(fetch(&nam, QNetworkRequest(server.url("/silent/"))));
    // Without this wait the check below could pass merely because the request had not reached the
    // server yet.
    ASSERT_TRUE(server.waitForRequests("GET", "/silent/", 1));
    test::settle(50);
    EXPECT_FALSE(pending->done);
    // A path with no rule answers 404, and does so while the silent request is still open.
    EXPECT_EQ(test::run(fetch(&nam, QNetworkRequest(server.url("/unscripted/")))).get().status, 404);
    // The silent request ends before the manager goes, so its coroutine finishes too.
    for (QNetworkReply* r : nam.findChildren<QNetworkReply*>())
        r->abort();
    // Aborting finishes the reply, which resumes the waiting coroutine. It must run to its end
    // while the manager still exists, since it owns one of the manager's children.
    EXPECT_TRUE(test::waitUntil([&] { return pending->done; }));
}

TEST(Loopback, MultipartBodyIsReadablePartByPart)
{
    TestServer server;
    server.on("POST", "/up/", Reply::json(QJsonObject{}));
    QNetworkAccessManager nam;
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"note\"");
    text.setBody("hello");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"a.pdf\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "application/pdf");
    // The length is explicit, 4 + 2 + 3 + 2 = 11 bytes. The content has a line starting with
    // "--x", which looks like a part delimiter, so the parser must split on the real boundary
    // alone.
    file.setBody(QByteArray("%PDF\r\n--x\r\n", 11));
    form->append(text);
    form->append(file);
    std::unique_ptr<QNetworkReply> reply(nam.post(QNetworkRequest(server.url("/up/")), form));
    // post() does not take the form over, yet reads from it while sending. As a child of the reply
    // it lives exactly as long as needed.
    form->setParent(reply.get());
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));

    const auto parts = server.requests().at(0).parts();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].name, "note");
    EXPECT_EQ(parts[0].body, "hello");
    EXPECT_FALSE(parts[0].hasFileName);
    EXPECT_EQ(parts[1].fileName, "a.pdf");
    EXPECT_EQ(parts[1].contentType, "application/pdf");
    EXPECT_EQ(parts[1].body, QByteArray("%PDF\r\n--x\r\n", 11));
}

TEST(Loopback, WebSocketRoundTripOnTheSamePort)
{
    TestServer server;
    // The answer goes back to the connection whose index came with the frame.
    server.onFrame([](TestServer& s, int index, const QString& frame) {
        if (frame.contains("ping"))
            s.send(QJsonObject{{"type", "pong"}}, index);
    });
    QWebSocket ws;
    auto out = test::run(echo(&ws, server.wsUrl("v=1")));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.get(), "{\"type\":\"pong\"}");
    ASSERT_EQ(server.wsCount(), 1);
    ASSERT_EQ(server.frames().size(), 1);
    EXPECT_EQ(server.frameObject(0).value("type").toString(), "ping");
    ASSERT_EQ(server.wsHandshakes().size(), 1);
    EXPECT_EQ(server.wsHandshakes().at(0).query("v"), "1");
    EXPECT_TRUE(server.requests().isEmpty()); // handshakes are kept apart

    // close() without arguments sends the normal closure code, 1000, which the server must report
    // below.
    ws.close();
    ASSERT_TRUE(server.waitForWsClosed());
    EXPECT_EQ(server.clientCloseCode(), 1000);
}

TEST(Loopback, CloseCodesArriveAsSent)
{
    // Codes from 4000 to 4999 are left to applications by the WebSocket protocol. Each round has
    // its own server and socket, so no state carries over from one code to the next.
    for (int code : {4401, 4403}) {
        TestServer server;
        QWebSocket ws;
        ASSERT_TRUE(test::run(open(&ws, server.wsUrl(), 3000)).get());
        // The client may see the socket open before the server has counted it, and the server
        // needs a connection to close.
        ASSERT_TRUE(server.waitForWs(1));
        server.close(code, "bye");
        // The close code is read only once the socket is fully down, when the server's close frame
        // has been handled.
        ASSERT_TRUE(test::waitUntil([&] { return ws.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(int(ws.closeCode()), code);
    }
}

TEST(Loopback, HandshakeRefusedOrNeverAnswered)
{
    TestServer server;
    server.setWsMode(TestServer::WsMode::refuse);
    QWebSocket refused;
    EXPECT_FALSE(test::run(open(&refused, server.wsUrl(), 3000)).get());
    // A refused handshake never becomes a connection, but it is recorded, which matters for the
    // count of 2 further down.
    EXPECT_EQ(server.wsCount(), 0);

    server.setWsMode(TestServer::WsMode::silent);
    QWebSocket silent;
    // The 200 ms limit must stay well above the 50 ms pause below, or the attempt could end before
    // it is seen pending.
    auto pending = test::start(open(&silent, server.wsUrl(), 200));
    // One handshake from the refused socket plus this one makes 2.
    ASSERT_TRUE(test::waitUntil([&] { return server.wsHandshakes().size() == 2; }));
    test::settle(50);
    EXPECT_FALSE(pending->done);
    EXPECT_EQ(silent.state(), QAbstractSocket::ConnectingState);
    ASSERT_TRUE(test::waitUntil([&] { return pending->done; }));
    EXPECT_FALSE(pending->get());
    EXPECT_EQ(server.wsCount(), 0);
}

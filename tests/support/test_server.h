#pragma once
// A scripted application server on 127.0.0.1 for tests: HTTP and the WebSocket on "/ws/" share
// one random free port. Each test says what a method and path answer; the server records every
// request and every WebSocket frame it receives.
//
//   test::TestServer server;
//   server.on("GET", "/api/v1/me/", test::Reply::json(QJsonObject{{"id", "u1"}}));
//   server.on("POST", "/api/v1/auth/refresh/", {test::Reply::error(401, "Expired."),
//                                               test::Reply::json(QJsonObject{{"access", "a2"}})});
//   ... run the code under test against server.base() ...
//   ASSERT_TRUE(server.waitForRequests("GET", "/api/v1/me/", 1));
//   EXPECT_EQ(server.requests().at(0).bearer(), "a1");
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QTcpSocket>

class QWebSocket;

namespace test {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body.
struct Part {
    QByteArray name;     // from Content-Disposition, as sent
    QByteArray fileName; // empty for a plain field; as sent (no unescaping)
    bool hasFileName = false;
    QByteArray contentType; // empty when the part carried none
    Headers headers;
    QByteArray body;
};

// One request as the server received it.
struct Request {
    QByteArray method;           // "GET", "POST", "PATCH", "DELETE", ...
    QString path;                // without the query, e.g. "/api/v1/me/"
    QByteArray rawQuery;         // as sent, still percent-encoded, e.g. "q=C%2B%2B&page=1"; empty when none
    bool hasQueryString = false; // the address carried a "?"
    Headers headers;             // as sent
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    QString bearer() const; // the token of "Authorization: Bearer <token>"; empty when none

    // The query, percent-decoded ("+" stays "+"), in the order sent.
    QList<QPair<QString, QString>> queryItems() const;
    std::optional<QString> query(const QString& key) const; // the first entry of that key

    QJsonValue json() const;    // the body as JSON, scalars included; undefined when not JSON
    QJsonObject object() const; // the body as a JSON object; empty otherwise
    QList<Part> parts() const;  // a multipart/form-data body, split into its parts
    std::optional<Part> part(const QByteArray& name) const;
};

// One scripted answer.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json"; // empty: no Content-Type header
    Headers headers;                             // extra headers, in this order
    int delayMs = 0;                             // answer this much later
    bool answer = true;                          // false: read the request and never answer
    // A body sent bit by bit after the head, without a length: `chunk` every `everyMs` ms,
    // `chunks` times (-1: for ever), then the connection closes. Empty: `body` at once.
    QByteArray chunk;
    int everyMs = 0;
    int chunks = -1;

    static Reply json(const QJsonValue& value, int status = 200); // scalars allowed
    static Reply raw(const QByteArray& body, const QByteArray& contentType = "text/plain", int status = 200);
    static Reply withStatus(int status); // an empty body
    // The error envelope {"error": {"code", "message", "fields"}}.
    static Reply error(int status, const QString& message, const QJsonObject& fields = {},
                       const QString& code = QStringLiteral("error"));
    // {"error": <error>} exactly as given (for envelopes without a message, odd fields, ...).
    static Reply envelope(int status, const QJsonObject& error);
    static Reply redirect(const QString& location, int status = 302);
    static Reply none(); // never answers
    // A status line and head at once, then the body a chunk at a time (see `chunk`).
    static Reply stream(const QByteArray& chunk, int everyMs, int chunks = -1,
                        const QByteArray& contentType = "application/json", int status = 200);

    Reply& header(const QByteArray& name, const QByteArray& value);
    Reply& after(int ms); // delay
};

using Handler = std::function<Reply(const Request&)>;
using Match = std::function<bool(const Request&)>;

class TestServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit TestServer(QObject* parent = nullptr);
    ~TestServer() override;

    quint16 port() const { return _port; }
    QString base() const;                        // "http://127.0.0.1:<port>"
    QUrl url(const QString& pathAndQuery) const; // base() + pathAndQuery
    QUrl wsUrl(const QString& query = {}) const; // "ws://127.0.0.1:<port>/ws/" (+ "?" + query)

    // ---- HTTP script. The newest rule that matches wins; the path is matched exactly,
    // without the query. An unscripted request gets 404 with an error envelope.
    void on(const QByteArray& method, const QString& path, Reply reply);          // every time
    void on(const QByteArray& method, const QString& path, QList<Reply> replies); // in turn; the last repeats
    void on(const QByteArray& method, const QString& path, Handler handler);
    void on(const QByteArray& method, const QString& path, Match when, Reply reply);
    void on(const QByteArray& method, const QString& path, Match when, Handler handler);
    void clearScript();

    // ---- What arrived over HTTP (WebSocket handshakes are kept apart).
    QList<Request> requests() const;
    QList<Request> requests(const QByteArray& method, const QString& path) const;
    int count(const QByteArray& method, const QString& path) const;
    bool waitForRequests(int n, int ms = 5000); // at least n in all
    bool waitForRequests(const QByteArray& method, const QString& path, int n, int ms = 5000);
    void clearLog();

    // ---- WebSocket on "/ws/".
    enum class WsMode {
        accept, // complete the handshake
        refuse, // answer the handshake with 403
        silent, // read the handshake and never answer it
    };
    void setWsMode(WsMode mode) { _wsMode = mode; }
    QList<Request> wsHandshakes() const { return _handshakes; } // every upgrade request
    int wsCount() const { return int(_conns.size()); }          // connections accepted so far
    bool waitForWs(int n, int ms = 5000);                       // at least n accepted
    QWebSocket* ws(int index = -1) const;                       // -1: the newest; null when none
    bool wsOpen(int index = -1) const;
    bool waitForWsClosed(int index = -1, int ms = 5000);
    // The close code the client sent (1005 when it sent none); empty while open or when the
    // connection dropped without a close frame.
    std::optional<int> clientCloseCode(int index = -1) const;

    QStringList frames() const;               // every text frame received, from all connections, in order
    QStringList frames(int index) const;      // of one connection
    QJsonObject frameObject(int i) const;     // frames()[i] as a JSON object (empty when not one)
    bool waitForFrames(int n, int ms = 5000); // at least n frames in all

    void send(const QString& text, int index = -1);
    void send(const QJsonObject& message, int index = -1);
    void sendAll(const QJsonObject& message); // to every open connection
    void close(int code, const QString& reason = {}, int index = -1);
    void drop(int index = -1); // drop the TCP connection without a close frame

    // Called with each frame as it arrives (after it was recorded), e.g. to answer "auth".
    void onFrame(std::function<void(TestServer&, int index, const QString& frame)> handler)
    {
        _onFrame = std::move(handler);
    }

signals:
    void requestArrived();
    void frameArrived();
    void wsArrived();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Rule {
        QByteArray method;
        QString path;
        Match when;
        Handler handler;
        QList<Reply> queue;
    };
    struct Conn {
        std::unique_ptr<QWebSocket> socket;
        QStringList frames;
        bool closed = false;
        std::optional<int> clientCode;
    };

    Reply _answerFor(const Request& request);
    void _write(QPointer<QTcpSocket> socket, const Reply& reply);
    void _takeWebSockets();
    Conn* _conn(int index) const;

    quint16 _port = 0;
    std::vector<Rule> _rules;
    QList<Request> _log;
    QList<Request> _handshakes;
    WsMode _wsMode = WsMode::accept;
    std::vector<std::unique_ptr<Conn>> _conns;
    QStringList _frames;
    std::vector<std::unique_ptr<QTcpSocket>> _silent; // handshakes left unanswered
    std::function<void(TestServer&, int, const QString&)> _onFrame;
};

// Makes the WebSocket answer like a live server: "ready" to every "auth", "pong" to every "ping".
void answerLive(TestServer& server);

} // namespace test

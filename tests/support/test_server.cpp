/*
 * Answers real HTTP and WebSocket traffic from a script that a test sets up, and records what came
 * in. A plain request is copied into a Request, logged, matched against the rules from newest to
 * oldest, and its Reply is written to the socket by hand as HTTP/1.1 text. An upgrade on "/ws/"
 * goes to its own log instead, and the current mode decides whether it becomes a connection, a 403
 * or silence. Accepted connections stay in a list for the server's lifetime, so their index,
 * frames and close state can be read after they end. Rules must be in place before the request
 * they answer arrives; the wait methods poll the same logs and lists that the callbacks fill.
 */
#include "test_server.h"

#include "support/wait.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <unistd.h>

using namespace kit;

namespace test {

namespace {

// Gives the spelling that rules are compared with, so a rule must use the same upper-case name to
// match.
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// QJsonDocument writes only arrays and objects; a scalar is written inside an array and
// the brackets are cut off again.
QByteArray writeJson(const QJsonValue& v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    // A scalar such as 5 becomes "[5]", three bytes, and mid(1, 1) leaves "5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The body is parsed inside brackets so that a bare scalar is accepted too. The size check then
// rejects what only became valid through the brackets: an empty body gives "[]" with no element,
// and "1,2" gives two; both come back as undefined.
QJsonValue readJson(const QByteArray& body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

// The phrase is only for the status line; a code outside this list still goes out with its own
// number and the word "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The value of a parameter (name="...") in a header such as Content-Disposition.
std::optional<QByteArray> headerParam(const QByteArray& header, const QByteArray& param)
{
    int at = 0;
    while (true) {
        // The search is case-sensitive and can hit the tail of a longer name: looking for "name"
        // in 'form-data; filename="a"; name="f"' first lands inside "filename", where the
        // preceding 'e' rules it out, and then finds the real one after the space.
        at = header.indexOf(param + "=", at);
        if (at < 0)
            return std::nullopt;
        // Only a whole parameter name: preceded by start, ';' or whitespace.
        if (at > 0 && header[at - 1] != ';' && header[at - 1] != ' ' && header[at - 1] != '\t') {
            // Moving past the rejected hit is what keeps the loop from finding it again for ever.
            at += param.size();
            continue;
        }
        int from = at + param.size() + 1;
        if (from < header.size() && header[from] == '"') {
            // A quoted value may contain ';'. It ends at the next quote with no regard for
            // backslashes, or at the end of the header when the closing quote is absent.
            const int end = header.indexOf('"', from + 1);
            return header.mid(from + 1, end < 0 ? -1 : end - from - 1);
        }
        int end = header.indexOf(';', from);
        return header.mid(from, end < 0 ? -1 : end - from).trimmed();
    }
}

} // namespace

// ---- Request

QByteArray Request::header(const QByteArray& name) const
{
    // When a header was sent more than once, the first one wins.
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Tells a header sent with an empty value from one that was not sent, which header() cannot do.
bool Request::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Request::bearer() const
{
    const QByteArray auth = header("Authorization");
    if (!auth.startsWith("Bearer "))
        return {};
    // 7 is the length of "Bearer " with its space; the scheme is matched case-sensitively.
    return QString::fromUtf8(auth.mid(7));
}

QList<QPair<QString, QString>> Request::queryItems() const
{
    QList<QPair<QString, QString>> out;
    // Splitting an empty array yields one empty item, which would show up as a parameter with no
    // name.
    if (rawQuery.isEmpty())
        return out;
    // Splitting comes before decoding, so an encoded "%26" or "%3D" stays inside its value.
    // "a=1&b&c=x=y" gives (a, 1), (b, empty) and (c, "x=y"), since only the first '=' separates.
    for (const QByteArray& item : rawQuery.split('&')) {
        const int eq = item.indexOf('=');
        const QByteArray k = eq < 0 ? item : item.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : item.mid(eq + 1);
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(v))});
    }
    return out;
}

// A key sent without a value gives an empty string; nullopt means the key was not there at all.
std::optional<QString> Request::query(const QString& key) const
{
    for (const auto& [k, v] : queryItems())
        if (k == key)
            return v;
    return std::nullopt;
}

QJsonValue Request::json() const { return readJson(body); }

QJsonObject Request::object() const { return json().toObject(); }

// Walks the body from delimiter to delimiter and parses it anew on each call. A body of another
// type, or one without a boundary, gives an empty list.
QList<Part> Request::parts() const
{
    QList<Part> out;
    const QByteArray type = header("Content-Type");
    if (!type.startsWith("multipart/"))
        return out;
    const auto boundary = headerParam(type, "boundary");
    if (!boundary || boundary->isEmpty())
        return out;
    // In the body each delimiter is the boundary from the header with two dashes in front.
    const QByteArray delim = "--" + *boundary;
    int at = body.indexOf(delim);
    while (at >= 0) {
        int start = at + delim.size();
        if (body.mid(start, 2) == "--")
            break; // closing delimiter
        if (body.mid(start, 2) == "\r\n")
            start += 2;
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's body. A last part with no delimiter after it is
        // dropped.
        const int next = body.indexOf("\r\n" + delim, start);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(start, next - start);
        // The first blank line ends the part's headers; later ones belong to its body. Without
        // one, the whole chunk is read as headers and the body stays empty.
        const int split = chunk.indexOf("\r\n\r\n");
        Part part;
        const QByteArray head = split < 0 ? chunk : chunk.left(split);
        part.body = split < 0 ? QByteArray() : chunk.mid(split + 4);
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
            const int colon = l.indexOf(':');
            // Skips lines with no colon or with nothing before it.
            if (colon <= 0)
                continue;
            const QByteArray k = l.left(colon).trimmed();
            const QByteArray v = l.mid(colon + 1).trimmed();
            part.headers.append({k, v});
            if (k.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                part.name = headerParam(v, "name").value_or(QByteArray());
                // The flag is set even for an empty file name, so filename="" can be told from a
                // field that had none.
                if (auto f = headerParam(v, "filename")) {
                    part.fileName = *f;
                    part.hasFileName = true;
                }
            } else if (k.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                part.contentType = v;
            }
        }
        out.append(part);
        // Steps over the line break so that the next round starts exactly on the delimiter, as the
        // first one did.
        at = next + 2;
    }
    return out;
}

std::optional<Part> Request::part(const QByteArray& name) const
{
    for (const Part& p : parts())
        if (p.name == name)
            return p;
    return std::nullopt;
}

// ---- Reply

Reply Reply::json(const QJsonValue& value, int status)
{
    Reply r;
    r.status = status;
    r.body = writeJson(value);
    return r;
}

Reply Reply::raw(const QByteArray& body, const QByteArray& contentType, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

// Clearing the default type keeps a Content-Type header off an answer that has no body.
Reply Reply::withStatus(int status)
{
    Reply r;
    r.status = status;
    r.contentType.clear();
    return r;
}

Reply Reply::error(int status, const QString& message, const QJsonObject& fields, const QString& code)
{
    return envelope(status, QJsonObject{{"code", code}, {"message", message}, {"fields", fields}});
}

Reply Reply::envelope(int status, const QJsonObject& error) { return json(QJsonObject{{"error", error}}, status); }

Reply Reply::redirect(const QString& location, int status)
{
    Reply r = withStatus(status);
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

// handleRequest() reports such a request as handled but writes nothing, so the client is left
// waiting.
Reply Reply::none()
{
    Reply r;
    r.answer = false;
    return r;
}

// The chunk must not be empty: _write() chooses streaming by it, and would otherwise send an
// ordinary answer with an empty body.
Reply Reply::stream(const QByteArray& chunk, int everyMs, int chunks, const QByteArray& contentType, int status)
{
    Reply r;
    r.status = status;
    r.contentType = contentType;
    r.chunk = chunk;
    r.everyMs = everyMs;
    r.chunks = chunks;
    return r;
}

// Appends without replacing, so a name given twice is sent twice. Returning the reply lets calls
// be chained, as in Reply::json(v).header(k, w).after(50).
Reply& Reply::header(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

Reply& Reply::after(int ms)
{
    delayMs = ms;
    return *this;
}

// ---- TestServer

TestServer::TestServer(QObject* parent) : QAbstractHttpServer(parent)
{
    // The upgrade is handed over only while this signal is connected.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &TestServer::_takeWebSockets);
    // Port 0 lets the system pick a free one, so servers in parallel test runs do not collide;
    // listen() returns the port it got.
    _port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(_port != 0);
}

TestServer::~TestServer()
{
    // Destroying an open socket can still emit disconnected, and the connected lambdas would then
    // touch members that are already being torn down.
    for (auto& c : _conns)
        if (c->socket)
            c->socket->disconnect(this);
}

QString TestServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

// The base ends with the port, so the path has to bring its own leading slash.
QUrl TestServer::url(const QString& pathAndQuery) const { return QUrl(base() + pathAndQuery); }

QUrl TestServer::wsUrl(const QString& query) const
{
    QString s = QStringLiteral("ws://127.0.0.1:%1/ws/").arg(_port);
    if (!query.isEmpty())
        s += "?" + query;
    return QUrl(s);
}

void TestServer::on(const QByteArray& method, const QString& path, Reply reply)
{
    on(method, path, Match{}, std::move(reply));
}

void TestServer::on(const QByteArray& method, const QString& path, QList<Reply> replies)
{
    Rule r{method, path, {}, {}, std::move(replies)};
    // _answerFor() takes the front of the queue when a rule has no handler, so a queue must hold
    // at least one reply.
    if (r.queue.isEmpty())
        r.queue.append(Reply::withStatus(204));
    _rules.push_back(std::move(r));
}

void TestServer::on(const QByteArray& method, const QString& path, Handler handler)
{
    on(method, path, Match{}, std::move(handler));
}

void TestServer::on(const QByteArray& method, const QString& path, Match when, Reply reply)
{
    // A queue of one is never used up, which makes this reply answer every matching request.
    _rules.push_back(Rule{method, path, std::move(when), {}, {std::move(reply)}});
}

void TestServer::on(const QByteArray& method, const QString& path, Match when, Handler handler)
{
    _rules.push_back(Rule{method, path, std::move(when), std::move(handler), {}});
}

// Only the rules go; what was recorded stays, and later requests get the 404 until new rules are
// added.
void TestServer::clearScript() { _rules.clear(); }

QList<Request> TestServer::requests() const { return _log; }

QList<Request> TestServer::requests(const QByteArray& method, const QString& path) const
{
    QList<Request> out;
    for (const Request& r : _log)
        if (r.method == method && r.path == path)
            out.append(r);
    return out;
}

int TestServer::count(const QByteArray& method, const QString& path) const
{
    return int(requests(method, path).size());
}

// Counts what is in the log since the last clearLog(), without WebSocket handshakes. More than n
// also satisfies it, so a test for an exact number has to check count() as well.
bool TestServer::waitForRequests(int n, int ms)
{
    return waitUntil([&] { return _log.size() >= n; }, ms);
}

bool TestServer::waitForRequests(const QByteArray& method, const QString& path, int n, int ms)
{
    return waitUntil([&] { return count(method, path) >= n; }, ms);
}

// Rules, WebSocket connections and recorded frames are untouched, so frame counts run on from
// before.
void TestServer::clearLog()
{
    _log.clear();
    _handshakes.clear();
}

Reply TestServer::_answerFor(const Request& request)
{
    // Going backwards lets a test override an earlier rule for the same method and path just by
    // adding another.
    for (auto it = _rules.rbegin(); it != _rules.rend(); ++it) {
        Rule& rule = *it;
        if (rule.method != request.method || rule.path != request.path)
            continue;
        // A rule whose condition fails is passed over, and an older one may still answer.
        if (rule.when && !rule.when(request))
            continue;
        if (rule.handler)
            return rule.handler(request);
        // Replies are used up until one is left: with [401, 200] the first request gets 401 and
        // each later one 200.
        if (rule.queue.size() > 1)
            return rule.queue.takeFirst();
        return rule.queue.first();
    }
    return Reply::error(404, QStringLiteral("Not found."), {}, QStringLiteral("not_found"));
}

// Returning true tells the base class that the request is dealt with, or for an upgrade that the
// handshake may go on; false hands it to missingHandler().
bool TestServer::handleRequest(const QHttpServerRequest& req, QTcpSocket* socket)
{
    Request r;
    r.method = methodName(req.method());
    r.path = req.url().path();
    r.hasQueryString = req.url().hasQuery();
    r.rawQuery = req.url().query(QUrl::FullyEncoded).toUtf8();
    r.headers = req.headers();
    r.body = req.body();

    // A request to "/ws/" without the upgrade header is treated as plain HTTP and can be scripted
    // with on().
    if (r.path == QLatin1String("/ws/") && req.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        // Recorded before the mode is looked at, so refused and unanswered handshakes are listed
        // too.
        _handshakes.append(r);
        switch (_wsMode) {
        case WsMode::accept: return true; // the socket arrives through nextPendingWebSocketConnection()
        case WsMode::refuse:
        case WsMode::silent: return false; // missingHandler answers (or not)
        }
    }

    // Logged and signalled before a rule is chosen: a handler already finds its own request in the
    // log, and a directly connected slot can still add the rule that answers it.
    _log.append(r);
    emit requestArrived();
    Reply reply = _answerFor(r);
    if (!reply.answer)
        return true;
    // The client may hang up during the delay and the socket be deleted; the guard is then null
    // and _write() does nothing. Having this server as the timer's context cancels the answer if
    // the server goes first.
    QPointer<QTcpSocket> guard(socket);
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] { _write(guard, reply); });
    else
        _write(guard, reply);
    return true;
}

void TestServer::missingHandler(const QHttpServerRequest& req, QTcpSocket* socket)
{
    if (req.url().path() == QLatin1String("/ws/")) {
        if (_wsMode == WsMode::silent) {
            // The server closes this socket once we return; a second descriptor of the same
            // connection keeps it open, so the client waits for an answer that never comes.
            const int fd = ::dup(int(socket->socketDescriptor()));
            // If no second descriptor can be had, nothing is kept and the client sees the
            // connection close.
            if (fd >= 0) {
                auto keep = std::make_unique<QTcpSocket>();
                // The new socket object now owns the descriptor and is held until this server is
                // destroyed, so the client's wait can last as long as the test.
                keep->setSocketDescriptor(fd);
                _silent.push_back(std::move(keep));
            }
            return;
        }
        _write(socket, Reply::error(403, QStringLiteral("Refused.")));
        return;
    }
    _write(socket, Reply::error(404, QStringLiteral("Not found."), {}, QStringLiteral("not_found")));
}

// Builds the whole response as text, in one of two forms: a body of known length sent at once, or
// a head followed by chunks from a timer.
void TestServer::_write(QPointer<QTcpSocket> socket, const Reply& reply)
{
    if (!socket || !socket->isOpen())
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [k, v] : reply.headers)
        out += k + ": " + v + "\r\n";
    if (!reply.chunk.isEmpty()) {
        // With no length given, the client can tell the end of the body only by the connection
        // closing.
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        // Never more than a few chunks waiting in the socket: the pace is the client's.
        auto* pump = new QTimer(socket);
        // The count is shared because the lambda is not mutable and could not change a plain int
        // it had captured.
        auto left = std::make_shared<int>(reply.chunks);
        connect(pump, &QTimer::timeout, socket, [socket, pump, left, chunk = reply.chunk] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                pump->stop();
                return;
            }
            // With 100-byte chunks, a tick is skipped while more than 400 bytes are unsent. The
            // count is left alone, so chunks come later but are not lost.
            if (socket->bytesToWrite() > 4 * chunk.size())
                return;
            // With two chunks, the first two ticks send and the third closes. disconnectFromHost()
            // lets pending bytes go out first.
            if (*left == 0) {
                pump->stop();
                socket->disconnectFromHost();
                return;
            }
            // A negative count is never lowered, so it never reaches zero and the stream goes on
            // until the client leaves.
            if (*left > 0)
                --*left;
            socket->write(chunk);
        });
        // The first chunk follows one interval after the head. The timer is a child of the socket
        // and goes away with it.
        pump->start(reply.everyMs);
        return;
    }
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    socket->write(out);
}

// ---- WebSocket

void TestServer::_takeWebSockets()
{
    // Takes everything that is waiting, as several connections may be queued by the time this
    // runs.
    while (hasPendingWebSocketConnections()) {
        auto conn = std::make_unique<Conn>();
        conn->socket = nextPendingWebSocketConnection();
        if (!conn->socket)
            break;
        QWebSocket* s = conn->socket.get();
        // Each Conn is allocated on its own, so this pointer stays valid for the lambdas when the
        // list grows and moves its elements.
        Conn* c = conn.get();
        // The place the connection is about to take in the list; entries are never removed, so it
        // remains its index.
        const int index = int(_conns.size());
        // The frame is stored in both lists before the signal and the callback, so either can
        // already read it. The callback is looked up for each frame and may therefore be set after
        // the connection was made.
        connect(s, &QWebSocket::textMessageReceived, this, [this, c, index](const QString& text) {
            c->frames.append(text);
            _frames.append(text);
            emit frameArrived();
            if (_onFrame)
                _onFrame(*this, index, text);
        });
        // The entry is only marked as closed, which keeps its frames and close code readable.
        connect(s, &QWebSocket::disconnected, this, [c] {
            c->closed = true;
            const int code = int(c->socket->closeCode());
            // A dropped connection without a close frame reports 1006 locally.
            if (code != 1006)
                c->clientCode = code;
        });
        // Added before the signal, so a slot on wsArrived() finds the connection as the newest.
        _conns.push_back(std::move(conn));
        emit wsArrived();
    }
}

// A negative index means the newest: with three connections -1 gives the one at 2, while 3 gives
// null.
TestServer::Conn* TestServer::_conn(int index) const
{
    if (_conns.empty())
        return nullptr;
    if (index < 0)
        index = int(_conns.size()) - 1;
    if (index >= int(_conns.size()))
        return nullptr;
    return _conns[size_t(index)].get();
}

// Connections that have closed since still count.
bool TestServer::waitForWs(int n, int ms)
{
    return waitUntil([&] { return int(_conns.size()) >= n; }, ms);
}

QWebSocket* TestServer::ws(int index) const
{
    Conn* c = _conn(index);
    return c ? c->socket.get() : nullptr;
}

bool TestServer::wsOpen(int index) const
{
    Conn* c = _conn(index);
    return c && !c->closed && c->socket->state() == QAbstractSocket::ConnectedState;
}

bool TestServer::waitForWsClosed(int index, int ms)
{
    return waitUntil(
        [&] {
            // Looked up again at each check, so with -1 a connection that arrives during the wait
            // becomes the one waited for.
            Conn* c = _conn(index);
            return c && c->closed;
        },
        ms);
}

std::optional<int> TestServer::clientCloseCode(int index) const
{
    Conn* c = _conn(index);
    return c ? c->clientCode : std::nullopt;
}

QStringList TestServer::frames() const { return _frames; }

QStringList TestServer::frames(int index) const
{
    Conn* c = _conn(index);
    return c ? c->frames : QStringList();
}

// The index runs over the frames of all connections together, not those of one.
QJsonObject TestServer::frameObject(int i) const
{
    if (i < 0 || i >= _frames.size())
        return {};
    return readJson(_frames.at(i).toUtf8()).toObject();
}

bool TestServer::waitForFrames(int n, int ms)
{
    return waitUntil([&] { return _frames.size() >= n; }, ms);
}

// Sending to a closed or unknown connection does nothing and reports nothing.
void TestServer::send(const QString& text, int index)
{
    if (Conn* c = _conn(index); c && !c->closed)
        c->socket->sendTextMessage(text);
}

void TestServer::send(const QJsonObject& message, int index) { send(QString::fromUtf8(writeJson(message)), index); }

void TestServer::sendAll(const QJsonObject& message)
{
    const QString text = QString::fromUtf8(writeJson(message));
    for (auto& c : _conns)
        if (!c->closed)
            c->socket->sendTextMessage(text);
}

// The connection counts as closed only once its disconnected signal has come, so follow this with
// waitForWsClosed() before relying on it.
void TestServer::close(int code, const QString& reason, int index)
{
    if (Conn* c = _conn(index); c && !c->closed)
        c->socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

void TestServer::drop(int index)
{
    if (Conn* c = _conn(index); c && !c->closed)
        c->socket->abort();
}

// Takes the single onFrame() slot, replacing a handler set earlier. Each answer goes to the
// connection the frame came from; text that is not a JSON object, or has another type, gets none.
void answerLive(TestServer& server)
{
    server.onFrame([](TestServer& s, int index, const QString& frame) {
        const QString type = QJsonDocument::fromJson(frame.toUtf8()).object().value("type").toString();
        if (type == "auth")
            s.send(QJsonObject{{"type", "ready"}}, index);
        else if (type == "ping")
            s.send(QJsonObject{{"type", "pong"}}, index);
    });
}

} // namespace test

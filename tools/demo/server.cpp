// The HTTP side (routing, tokens, the error envelope) and the live connection of the demo.
#include "demo.h"

#include "records.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <cmath>

namespace demo {

namespace {

// The text is the key answer() gives to the route lookup, while judgeHead() takes the method
// straight from the request line. The spellings therefore have to be those of HTTP itself, or the
// two would find different routes.
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
    }
}

// Fills the status line only; clients go by the number. A status without a case still makes a
// well-formed line: a 409 goes out as "HTTP/1.1 409 Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Status";
    }
}

// An array, not a pointer, because the cuts below use its sizeof: 8 with the closing NUL, so
// mid(7) turns "/api/v1/tasks/" into "/tasks/" and keeps the slash the routes begin with.
constexpr char apiPrefix[] = "/api/v1";

// What one request may carry: a form of fields, or a file.
constexpr qint64 kBodyLimit = qint64(1) << 20;
constexpr qint64 kUploadLimit = qint64(25) << 20;
// Bounds what Framing::head may gather while the blank line that ends a head has not come.
constexpr qsizetype kHeadLimit = 64 * 1024;
// A refused body up to this size is read to its end and dropped, so that the client, done
// sending, reads the answer; a larger one's connection is closed at once.
constexpr qint64 kDrainLimit = qint64(100) << 20;

// Compares the start only, since a boundary parameter follows the type. judgeHead() picks the size
// limit by it and answer() picks the parser, so both have to read the header the same way.
bool isMultipart(const QByteArray& contentType)
{
    return contentType.trimmed().toLower().startsWith("multipart/form-data");
}

// Money and quantities as the records hold them: ten digits before the point, two after
// (quantities nine and three). A text that is no number is the handler's to judge.
std::optional<Reply> beyondRecords(const QString& key, const QJsonValue& v)
{
    static const QSet<QString> amounts{"amount", "estimated_cost", "actual_cost", "po_amount", "po_value"};
    const bool amount = amounts.contains(key);
    if (!amount && key != QLatin1String("quantity"))
        return std::nullopt;
    // Digits allowed before the point. As a bound for JSON numbers this gives 10^10 for amounts,
    // so 9999999999.99 passes and 10000000000 is refused; for a quantity the bound is 10^9.
    const int whole = amount ? 10 : 9;
    const int places = amount ? 2 : 3;
    const QString large =
        amount ? QStringLiteral("That amount is too large.") : QStringLiteral("That quantity is too large.");
    // A JSON number is judged by its size, sign ignored; digits after the point are counted for
    // text alone, further down.
    if (v.isDouble())
        return std::abs(v.toDouble()) < std::pow(10.0, whole) ? std::optional<Reply>() : Reply::field(key, large);
    // Both digit groups may be empty, so "" and "." match and pass on to the handler, as does
    // "1e5", which does not match at all.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d*)(?:\\.(\\d*))?\\s*$"));
    const auto m = number.match(v.toString());
    // The type has to be tested as well: toString() gives an empty string for a value that is no
    // string, and the pattern matches that.
    if (!v.isString() || !m.hasMatch())
        return std::nullopt;
    // Leading zeros do not count as digits, but the lookahead keeps the last one: "000" becomes
    // "0", and "0012345678901" becomes the eleven digits "12345678901", one too many for an
    // amount.
    const QString digits = m.captured(1).remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
    if (digits.size() > whole)
        return Reply::field(key, large);
    // Counts the digits as written, trailing zeros included: an amount of "1.500" has three and is
    // refused, though its value would fit.
    if (m.captured(2).size() > places)
        return Reply::field(key, QStringLiteral("Use at most %1 digits after the point.").arg(places));
    return std::nullopt;
}

// Checks the fields of the object and, by calling itself, those of objects held in arrays, such as
// the lines of an order. The first refusal ends the search, and it names the inner field without
// saying which line it was in.
std::optional<Reply> beyondRecords(const QJsonObject& body)
{
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (auto refused = beyondRecords(it.key(), it.value()))
            return refused;
        // toArray() is empty for anything that is no array, and toObject() for an element that is
        // no object, so plain values fall through without a check of their own.
        for (const QJsonValue& line : it.value().toArray())
            if (auto refused = beyondRecords(line.toObject()))
                return refused;
    }
    return std::nullopt;
}

// The organisation of the record a route names by its first segment, e.g. "/tasks/:id/...";
// empty for the user's own routes and for records that are not there.
QString orgOfRoute(World& w, const QString& path, const QHash<QString, QString>& params)
{
    // Route segment to table name. Most are the same word, but "steps" and "chat" are kept under
    // other names, so the segment cannot be used as the table directly.
    static const QHash<QString, QString> tables{
        {"projects", "projects"},   {"tasks", "tasks"},         {"steps", "plan_steps"},
        {"purchases", "purchases"}, {"materials", "materials"}, {"chat", "chat_messages"},
        {"meetings", "meetings"},   {"expenses", "expenses"},   {"quotations", "quotations"}};
    // The path starts with a slash, so section 0 is the empty text before it and section 1 is the
    // first word: "tasks" in "/tasks/7/".
    const QString first = path.section(u'/', 1, 1);
    // Here the route's parameter is the organisation itself, under the name "org". An unknown one
    // gives an empty text, which makes answer() skip its membership check and leave the matter to
    // the handler.
    if (first == QLatin1String("orgs"))
        return params.contains("org") && w.find("orgs", params.value("org")) ? params.value("org") : QString();
    const auto table = tables.find(first);
    return table == tables.end() || !params.contains("id") ? QString() : w.orgOf(*table, params.value("id"));
}

// Takes the connections before the HTTP server does, so that each request's head is judged
// before its body is kept: QAbstractHttpServer buffers a whole request (inside a read
// transaction) before it hands it over, and has no hook of its own for the head. The gate's
// slot is connected first, so on every readyRead it peeks at the new bytes ahead of the
// server's parser; a refused request is answered at once, its connection taken away from the
// server and the rest of its bytes dropped as they come.
class Gate : public QTcpServer {
public:
    // The refusal of a request, given its head (request line and headers); none lets it in.
    using Judge = std::function<std::optional<Reply>(const QByteArray& head, qint64 length)>;
    // `server` is kept to take a refused socket's readyRead away from it; `judge` is called from
    // look() while the bytes are still unread.
    Gate(QObject* server, Judge judge) : _server(server), _judge(std::move(judge)) {}

    // Writes ordinary replies as well as refusals. Without `close` the connection stays open for
    // the client's next request.
    static void write(QTcpSocket* socket, const Reply& reply, bool close = false)
    {
        if (!socket || !socket->isOpen())
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason(reply.status) + "\r\n";
        if (!reply.body.isEmpty())
            out += "Content-Type: " + reply.type + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        // The length is sent even when it is 0: on a connection that stays open it tells the
        // client where the reply ends.
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        out += reply.body;
        socket->write(out);
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // Held by the lambda below, so each connection has its own framing, which goes when the
        // socket's connection to the slot does.
        auto state = std::make_shared<Framing>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, state] { look(socket, *state); });
        // Has to come after the connect above. Qt calls slots in the order they were connected,
        // and the server can connect its own once it is given the socket here.
        addPendingConnection(socket);
    }

private:
    // Where one connection stands between two reads, since a head or a body may arrive in any
    // number of pieces.
    struct Framing {
        QByteArray head;     // the head read so far
        qint64 bodyLeft = 0; // bytes of the current request's body still to come
        bool refused = false;
        qint64 drainLeft = 0; // bytes of a refused body still to drop before the connection closes
        bool upgraded = false;
    };

    // Follows the requests on one connection by their lengths: gathers a head, has it judged,
    // skips the body, and begins again with the next head. `refused` and `upgraded` each end that
    // for good.
    void look(QTcpSocket* socket, Framing& f)
    {
        if (f.refused) {
            f.drainLeft -= socket->readAll().size(); // dropped as it comes
            if (f.drainLeft <= 0)
                socket->disconnectFromHost();
            return;
        }
        if (f.upgraded || !socket->isOpen())
            return;
        // Peeked, not read, as the server's parser needs the same bytes. Everything seen here is
        // counted as new, so this relies on the server's slot having read the bytes of the earlier
        // signals.
        const QByteArray fresh = socket->peek(socket->bytesAvailable());
        qsizetype at = 0;
        // One read may hold the end of a body, a whole request and the start of another, so it is
        // walked until nothing is left.
        while (at < fresh.size()) {
            // Body bytes are counted, not looked at. With 1000 to come and 400 in this read, 600
            // remain for the next.
            if (f.bodyLeft > 0) {
                const qint64 take = std::min<qint64>(f.bodyLeft, fresh.size() - at);
                f.bodyLeft -= take;
                at += qsizetype(take);
                continue;
            }
            // Bytes of this head from earlier reads; they are no longer in `fresh`, so they have
            // to be taken off when `at` moves on.
            const qsizetype had = f.head.size();
            f.head += fresh.mid(at);
            // Searched in the joined text, so that a blank line split between two reads is found
            // too.
            const qsizetype end = f.head.indexOf("\r\n\r\n");
            if (end < 0) {
                // The body's length is not known yet, so there is nothing to drain by: the -1
                // closes the connection at once.
                if (f.head.size() > kHeadLimit)
                    refuse(socket, f, Reply::error(431, QStringLiteral("The request's headers are too large.")), 0, -1);
                return;
            }
            const QByteArray head = f.head.left(end + 4);
            // Moves past the part of the head that lies in this read. With 30 bytes from before
            // and `end` at 46, the head is 50 bytes long and 20 of them are in `fresh`.
            at += end + 4 - had;
            f.head.clear();
            qint64 length = 0;
            bool chunked = false;
            bool upgrade = false;
            // Skips the request line. Splitting at the line feed leaves a carriage return on each
            // line, which trimmed() takes off.
            for (const QByteArray& line : head.split('\n').mid(1)) {
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length")
                    length = value.toLongLong();
                else if (name == "transfer-encoding")
                    chunked = true;
                else if (name == "upgrade")
                    upgrade = true;
            }
            // A chunked body has no length given ahead, and both the limits and the count of
            // bodyLeft need one, so it is refused without asking the judge.
            const std::optional<Reply> refusal = chunked
                ? std::optional<Reply>(Reply::error(411, QStringLiteral("Send the length of the request's body."), {},
                                                    QStringLiteral("length_required")))
                : _judge(head, length);
            if (refusal) {
                // `at` now points at the first body byte. A body of unknown length, or one over
                // the drain limit, is not waited for.
                refuse(socket, f, *refusal, at, chunked || length > kDrainLimit ? -1 : length);
                return;
            }
            if (upgrade) {
                f.upgraded = true; // the live connection's frames are the WebSocket's to judge
                return;
            }
            // 0 for a request without a body, in which case the loop goes straight on to the next
            // head.
            f.bodyLeft = length;
        }
    }

    // Answers the request whose body begins at `bodyAt` of the bytes not yet read, and drops
    // `length` bytes of body (-1: closes at once).
    void refuse(QTcpSocket* socket, Framing& f, const Reply& reply, qsizetype bodyAt, qint64 length)
    {
        // From here on look() does nothing on this connection but drop bytes.
        f.refused = true;
        // The HTTP server stops reading this connection and the bytes it held are dropped.
        QObject::disconnect(socket, &QTcpSocket::readyRead, _server, nullptr);
        // Inside a transaction Qt keeps the bytes that are read so they can be rolled back; it has
        // to end before readAll() can really drop them.
        if (socket->isTransactionStarted())
            socket->commitTransaction();
        // What is still to come of the body. For a length of 1000, with 300 bytes unread and the
        // body starting at 100, 200 are here already and 800 are left.
        f.drainLeft = length - (socket->readAll().size() - bodyAt);
        write(socket, reply, true);
        // Nothing more to wait for. disconnectFromHost() sends what is still to be written before
        // it closes, so the answer goes out; otherwise look() closes once drainLeft is used up.
        if (length < 0 || f.drainLeft <= 0)
            socket->disconnectFromHost();
    }

    QObject* _server;
    Judge _judge;
};

} // namespace

// Serves plain requests through handleRequest() and live connections through takeSockets() and
// hear(). It keeps a reference to the World and uses it in its destructor too, so the World has to
// outlive it.
class Server : public QAbstractHttpServer {
public:
    Server(World& world) : _world(world)
    {
        registerAreas(_routes);
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Server::takeSockets);
        // Lets the World reach the live connections without knowing this class. The lambda holds
        // `this`, which is why the destructor clears it.
        _world.send = [this](const QStringList& users, const QString& topic, const QJsonObject& message) {
            broadcast(users, topic, message);
        };
    }

    // Used in place of a plain listen, so that connections pass the gate first. It takes
    // connections from this machine alone.
    bool listenGated(quint16 port)
    {
        auto* gate = new Gate(this, [this](const QByteArray& head, qint64 length) { return judgeHead(head, length); });
        if (!gate->listen(QHostAddress::LocalHost, port)) {
            // Not bound yet, so nobody else owns the gate and it has to be freed here.
            delete gate;
            return false;
        }
        bind(gate);
        return true;
    }

    // Destroying the sockets in _conns can still make them signal `disconnected`, and the slot for
    // that erases from _conns. Cutting the connections first keeps it from changing the vector
    // while that is being destroyed.
    ~Server() override
    {
        _world.send = {};
        for (auto& c : _conns)
            c.socket->disconnect(this);
    }

protected:
    // Returning true tells Qt that the request is dealt with. Unknown paths are answered here too,
    // by the 404 from answer().
    bool handleRequest(const QHttpServerRequest& req, QTcpSocket* socket) override
    {
        const QString path = req.url().path();
        if (path == QLatin1String("/ws/") && req.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return true; // the socket arrives through nextPendingWebSocketConnection()
        const QByteArray method = methodName(req.method());
        const Reply reply = answer(req, method, path);
        if (_world.options().onReply)
            _world.options().onReply(method, path, reply.status);
        // Successful GETs are left out, so that the log shows changes and failures.
        if (reply.status >= 400 || method != "GET")
            _world.log(QStringLiteral("%1 %2 -> %3").arg(QString::fromLatin1(method), path).arg(reply.status));
        write(socket, reply);
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override { write(socket, Reply::notFound()); }

private:
    // One live connection. An empty userId means it is still waiting to sign in; such connections
    // get no broadcasts and count towards waitingSocketsMax.
    struct Conn {
        std::unique_ptr<QWebSocket> socket;
        QString userId; // set once "auth" was accepted
        QStringList topics;
    };

    // Each step relies on the one before: the route says whether a sign-in is needed, the token
    // gives the user, and the user is checked against the record's organisation before the handler
    // runs. A non-member gets a 404 for a GET and a 403 for anything else.
    Reply answer(const QHttpServerRequest& req, const QByteArray& method, const QString& fullPath)
    {
        // The version prefix is cut off; other paths under "/api/" are looked up whole, and the
        // rest is a 404.
        QString path = fullPath;
        if (path.startsWith(QLatin1String(apiPrefix) + u'/'))
            path = path.mid(int(sizeof apiPrefix) - 1);
        else if (!path.startsWith(QLatin1String("/api/")))
            return Reply::notFound();
        const Routes::Match match = _routes.find(method, path);
        if (!match.handler)
            return match.pathKnown
                ? Reply::error(405, QStringLiteral("Not allowed here."), {}, QStringLiteral("method"))
                : Reply::notFound();

        Call call{_world, method, path, QUrlQuery(req.url()), {}, req.body(), match.params, {}};
        // Also fills in the user on routes that need no sign-in, if a valid token came along.
        if (auto refused = refusedToken(match, req.value("authorization"), &call.userId))
            return *refused;
        const bool form = isMultipart(req.value("content-type"));
        // An empty body is fine and leaves call.body empty, so a DELETE needs none. Anything else
        // has to be a JSON object: an array is refused like broken text.
        if (!form && !req.body().trimmed().isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(req.body(), &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                return Reply::error(400, QStringLiteral("The request could not be read."), {},
                                    QStringLiteral("parse_error"));
            call.body = doc.object();
        }
        // A record of an organisation is for its members only.
        if (const QString org = orgOfRoute(_world, path, match.params);
            !org.isEmpty() && !call.userId.isEmpty() && !_world.membership(org, call.userId))
            return method == "GET" ? Reply::notFound() : Reply::forbidden();
        // The fields of a form are gathered into one object so that the same limits hold for them
        // as for a JSON body.
        if (form) {
            QJsonObject fields;
            const Multipart parts = readMultipart(req.body());
            for (auto it = parts.fields.begin(); it != parts.fields.end(); ++it)
                fields.insert(it.key(), it.value());
            if (auto refused = beyondRecords(fields))
                return *refused;
        } else if (auto refused = beyondRecords(call.body)) {
            return *refused;
        }
        // A handler that throws costs its own request a 500; without the catch the exception would
        // leave through Qt's event loop.
        try {
            return (*match.handler)(call);
        } catch (const std::exception& e) {
            _world.log(QStringLiteral("handler failed: %1").arg(QString::fromUtf8(e.what())));
            return Reply::error(500, QStringLiteral("The demo server failed."), {}, QStringLiteral("server"));
        }
    }

    static void write(QTcpSocket* socket, const Reply& reply) { Gate::write(socket, reply); }

    // The answer a request's head already decides: too large, or needing a sign-in it lacks.
    std::optional<Reply> judgeHead(const QByteArray& head, qint64 length)
    {
        // "POST /api/v1/tasks/ HTTP/1.1" gives the method at 0 and the target at 1.
        const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
        QByteArray contentType;
        QByteArray auth;
        for (const QByteArray& line : head.split('\n').mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-type")
                contentType = line.mid(colon + 1).trimmed();
            else if (name == "authorization")
                auth = line.mid(colon + 1).trimmed();
        }
        // Comes before the route is looked up, so it holds for unknown paths too. A JSON body of
        // exactly 1048576 bytes passes, one byte more is a 413.
        if (length > (isMultipart(contentType) ? kUploadLimit : kBodyLimit))
            return isMultipart(contentType)
                ? Reply::error(413, QStringLiteral("This file is too big."), {}, "too_large")
                : Reply::error(413, QStringLiteral("The request is too large."), {}, "too_large");
        // Without a body there is nothing to be spared; answer() comes to the same refusal for the
        // missing sign-in.
        if (length <= 0 || request.size() < 2)
            return std::nullopt;
        // Has to shorten the path just as answer() does, or the head would be judged by another
        // route than the one that serves it.
        QString path = QUrl(QString::fromLatin1(request[1])).path();
        if (path.startsWith(QLatin1String(apiPrefix) + u'/'))
            path = path.mid(int(sizeof apiPrefix) - 1);
        const Routes::Match match = _routes.find(request[0], path);
        if (!match.handler)
            return std::nullopt; // answered by the server's own rules
        // A sign-in that has only run out is a known person's: the body comes, and the answer
        // (401, renew) is the usual one.
        if (auth.startsWith("Bearer ")
            && _world.check(QString::fromLatin1(auth.mid(7)), nullptr) == World::TokenState::expired)
            return std::nullopt;
        // The user is of no interest here, but refusedToken() needs the place: it tells a missing
        // sign-in by its being empty.
        QString userId;
        return refusedToken(match, auth, &userId);
    }

    // The 401 of a route that needs a sign-in, by the request's Authorization header.
    std::optional<Reply> refusedToken(const Routes::Match& match, const QByteArray& auth, QString* userId) const
    {
        // Expects `userId` to point to an empty text. The codes keep three cases apart for the
        // client: run out, not known, and not sent. On a route open to all, a bad token is passed
        // over and the request goes on without a user.
        const QString token = auth.startsWith("Bearer ") ? QString::fromLatin1(auth.mid(7)) : QString();
        if (!token.isEmpty()) {
            switch (_world.check(token, userId)) {
            case World::TokenState::valid: break;
            case World::TokenState::expired:
                if (match.access == Access::user)
                    return Reply::error(401, QStringLiteral("Your sign-in has expired."), {},
                                        QStringLiteral("token_expired"));
                break;
            case World::TokenState::unknown:
                if (match.access == Access::user)
                    return Reply::error(401, QStringLiteral("Please sign in."), {}, QStringLiteral("token_not_valid"));
                break;
            }
        }
        if (match.access == Access::user && userId->isEmpty())
            return Reply::error(401, QStringLiteral("Please sign in."), {}, QStringLiteral("not_authenticated"));
        return std::nullopt;
    }

    void takeSockets()
    {
        // One signal may stand for several sockets, so all that are pending are taken.
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            if (!socket)
                break;
            QWebSocket* s = socket.get();
            s->setMaxAllowedIncomingMessageSize(64 * 1024);
            // Counts just those not signed in, so people at work do not use up the places of
            // newcomers.
            const auto waiting =
                std::count_if(_conns.begin(), _conns.end(), [](const Conn& c) { return c.userId.isEmpty(); });
            if (waiting >= _world.options().waitingSocketsMax) {
                // Gone once its close is through (or after a while without an answer).
                connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
                QTimer::singleShot(5'000, s, &QObject::deleteLater);
                // Closed on the next turn, once the handshake's answer is out.
                QTimer::singleShot(0, socket.release(), [s] {
                    s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many waiting"));
                });
                // Never entered in _conns and never connected to hear(), so its messages go
                // nowhere.
                continue;
            }
            _conns.push_back(Conn{std::move(socket), {}, {}});
            // With the socket as context, the timer is gone if the socket is. The connection is
            // looked up again when it fires, as the vector may have moved its elements by then.
            QTimer::singleShot(_world.options().signInWithinMs, s, [this, s] {
                if (const Conn* c = conn(s); c && c->userId.isEmpty())
                    s->close(QWebSocketProtocol::CloseCode(4401), QStringLiteral("sign in first"));
            });
            connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString& text) { hear(s, text); });
            connect(s, &QWebSocket::disconnected, this, [this, s] {
                for (auto it = _conns.begin(); it != _conns.end(); ++it) {
                    if (it->socket.get() == s) {
                        // This runs inside the socket's own signal, so the socket must not be
                        // deleted on the spot. release() keeps the erase below from doing so.
                        it->socket.release()->deleteLater();
                        _conns.erase(it);
                        // The iterator is no longer valid after the erase, and a socket has one
                        // entry.
                        break;
                    }
                }
            });
        }
    }

    // The pointer holds until _conns next grows or shrinks, so it is not to be kept; the slots
    // keep the socket instead.
    Conn* conn(QWebSocket* s)
    {
        for (Conn& c : _conns)
            if (c.socket.get() == s)
                return &c;
        return nullptr;
    }

    static void say(QWebSocket* s, const QJsonObject& message)
    {
        s->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // "auth" and "ping" are taken from anyone; any other message before the sign-in closes the
    // connection. A ping does not stop the sign-in timer.
    void hear(QWebSocket* s, const QString& text)
    {
        Conn* c = conn(s);
        if (!c)
            return;
        // Text that is no JSON object gives an empty type: it closes a waiting connection and is
        // ignored on one that has signed in.
        const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = msg.value("type").toString();
        if (type == QLatin1String("auth")) {
            QString user;
            if (_world.check(msg.value("token").toString(), &user) != World::TokenState::valid) {
                // An expired token ends the same way as an unknown one. The code lies in the range
                // the WebSocket standard leaves to applications, so Qt has no name for it and it
                // is cast.
                s->close(QWebSocketProtocol::CloseCode(4401), QStringLiteral("token"));
                return;
            }
            c->userId = user;
            say(s, QJsonObject{{"type", "ready"}});
        } else if (type == QLatin1String("ping")) {
            say(s, QJsonObject{{"type", "pong"}});
        } else if (c->userId.isEmpty()) {
            s->close(QWebSocketProtocol::CloseCode(4401), QStringLiteral("auth first"));
        } else if (type == QLatin1String("subscribe")) {
            const QString topic = msg.value("topic").toString();
            const QString org = _world.orgOfTopic(topic);
            // A topic without an organisation gets the same answer as one of somebody else's. The
            // connection stays open.
            if (org.isEmpty() || !_world.membership(org, c->userId)) {
                say(s,
                    QJsonObject{{"type", "error"},
                                {"topic", topic},
                                {"code", "forbidden"},
                                {"message", "You cannot follow that."}});
                return;
            }
            // Following a topic twice is confirmed twice but kept once.
            if (!c->topics.contains(topic))
                c->topics.append(topic);
            say(s, QJsonObject{{"type", "subscribed"}, {"topic", topic}});
        } else if (type == QLatin1String("unsubscribe")) {
            const QString topic = msg.value("topic").toString();
            c->topics.removeAll(topic);
            say(s, QJsonObject{{"type", "unsubscribed"}, {"topic", topic}});
        }
    }

    void broadcast(const QStringList& users, const QString& topic, const QJsonObject& message)
    {
        int sent = 0;
        for (Conn& c : _conns) {
            // An empty `users` or `topic` means no limit of that kind; with both empty, every
            // signed-in connection gets the message. A user with two windows gets it in each.
            if (c.userId.isEmpty() || (!users.isEmpty() && !users.contains(c.userId))
                || (!topic.isEmpty() && !c.topics.contains(topic)))
                continue;
            say(c.socket.get(), message);
            ++sent;
        }
        _world.log(QStringLiteral("live %1 -> %2 connection(s)").arg(message.value("type").toString()).arg(sent));
    }

    World& _world;
    Routes _routes;
    std::vector<Conn> _conns;
};

// Server is defined in this source file alone, so the delete has to be here, where the compiler
// sees the whole class and its destructor.
void ServerDeleter::operator()(Server* server) const { delete server; }

// On failure the result is null and `why` holds the reason, so `why` must not be null; on success
// it is left alone.
ServerPtr startServer(World& world, quint16 port, QString* why)
{
    ServerPtr server(new Server(world));
    if (!server->listenGated(port)) {
        *why = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return nullptr;
    }
    return server;
}

// Gives the real port when the server was started with 0, for which the system picks a free one. 0
// here means that nothing is bound.
quint16 portOf(Server& server)
{
    const auto ports = server.serverPorts();
    return ports.isEmpty() ? 0 : ports.first();
}

} // namespace demo

// The HTTP side (routing, tokens, the error envelope) and the live connection of the demo.
#include "demo.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

namespace demo {

namespace {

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
    case 413: return "Payload Too Large";
    default: return "Status";
    }
}

constexpr char apiPrefix[] = "/api/v1";

} // namespace

class Server : public QAbstractHttpServer {
public:
    Server(World& world) : _world(world)
    {
        registerAreas(_routes);
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Server::takeSockets);
        _world.send = [this](const QString& user, const QString& topic, const QJsonObject& message) {
            broadcast(user, topic, message);
        };
    }

    ~Server() override
    {
        _world.send = {};
        for (auto& c : _conns)
            c.socket->disconnect(this);
    }

protected:
    bool handleRequest(const QHttpServerRequest& req, QTcpSocket* socket) override
    {
        const QString path = req.url().path();
        if (path == QLatin1String("/ws/") && req.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return true; // the socket arrives through nextPendingWebSocketConnection()
        const QByteArray method = methodName(req.method());
        const Reply reply = answer(req, method, path);
        if (_world.options().onReply)
            _world.options().onReply(method, path, reply.status);
        if (reply.status >= 400 || method != "GET")
            _world.log(QStringLiteral("%1 %2 -> %3").arg(QString::fromLatin1(method), path).arg(reply.status));
        write(socket, reply);
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override { write(socket, Reply::notFound()); }

private:
    struct Conn {
        std::unique_ptr<QWebSocket> socket;
        QString userId; // set once "auth" was accepted
        QStringList topics;
    };

    Reply answer(const QHttpServerRequest& req, const QByteArray& method, const QString& fullPath)
    {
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
        const QJsonDocument doc = QJsonDocument::fromJson(req.body());
        if (doc.isObject())
            call.body = doc.object();

        const QByteArray auth = req.value("authorization");
        const QString token = auth.startsWith("Bearer ") ? QString::fromLatin1(auth.mid(7)) : QString();
        if (!token.isEmpty()) {
            switch (_world.check(token, &call.userId)) {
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
        if (match.access == Access::user && call.userId.isEmpty())
            return Reply::error(401, QStringLiteral("Please sign in."), {}, QStringLiteral("not_authenticated"));
        try {
            return (*match.handler)(call);
        } catch (const std::exception& e) {
            _world.log(QStringLiteral("handler failed: %1").arg(QString::fromUtf8(e.what())));
            return Reply::error(500, QStringLiteral("The demo server failed."), {}, QStringLiteral("server"));
        }
    }

    static void write(QTcpSocket* socket, const Reply& reply)
    {
        if (!socket || !socket->isOpen())
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason(reply.status) + "\r\n";
        if (!reply.body.isEmpty())
            out += "Content-Type: " + reply.type + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        out += reply.body;
        socket->write(out);
    }

    void takeSockets()
    {
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            if (!socket)
                break;
            QWebSocket* s = socket.get();
            _conns.push_back(Conn{std::move(socket), {}, {}});
            connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString& text) { hear(s, text); });
            connect(s, &QWebSocket::disconnected, this, [this, s] {
                for (auto it = _conns.begin(); it != _conns.end(); ++it) {
                    if (it->socket.get() == s) {
                        it->socket.release()->deleteLater();
                        _conns.erase(it);
                        break;
                    }
                }
            });
        }
    }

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

    void hear(QWebSocket* s, const QString& text)
    {
        Conn* c = conn(s);
        if (!c)
            return;
        const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = msg.value("type").toString();
        if (type == QLatin1String("auth")) {
            QString user;
            if (_world.check(msg.value("token").toString(), &user) != World::TokenState::valid) {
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
            if (!c->topics.contains(topic))
                c->topics.append(topic);
            say(s, QJsonObject{{"type", "subscribed"}, {"topic", topic}});
        } else if (type == QLatin1String("unsubscribe")) {
            const QString topic = msg.value("topic").toString();
            c->topics.removeAll(topic);
            say(s, QJsonObject{{"type", "unsubscribed"}, {"topic", topic}});
        }
    }

    void broadcast(const QString& user, const QString& topic, const QJsonObject& message)
    {
        int sent = 0;
        for (Conn& c : _conns) {
            if (c.userId.isEmpty() || (!user.isEmpty() && c.userId != user)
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

void ServerDeleter::operator()(Server* server) const { delete server; }

ServerPtr startServer(World& world, quint16 port, QString* why)
{
    ServerPtr server(new Server(world));
    const quint16 got = server->listen(QHostAddress::LocalHost, port);
    if (got == 0) {
        *why = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return nullptr;
    }
    return server;
}

quint16 portOf(Server& server)
{
    const auto ports = server.serverPorts();
    return ports.isEmpty() ? 0 : ports.first();
}

} // namespace demo

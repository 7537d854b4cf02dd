/*
 * Builds the plain widgets that gallery pages are stacked from, and a provider container whose
 * server address points at a small HTTP server in this same process. The container is made in a
 * fixed order: the server listens first, because its port goes into the address override. Requests
 * are then answered from the event loop, so a page that waits for a fetch has to keep that loop
 * running. Neither the server nor the container is deleted here.
 */
#include "parts.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/cards.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace gallery {

QWidget* page(const QList<QWidget*>& parts, int gap)
{
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    auto* col = new ColLayout(gap, w);
    col->setContentsMargins(24, 24, 24, 24);
    for (QWidget* p : parts)
        col->addWidget(p);
    return w;
}

QWidget* section(const QString& title, const QList<QWidget*>& items, int gap)
{
    QList<QWidget*> all{new SectionTitle({.title = title})};
    all.append(items);
    return new Col({.gap = qreal(gap), .children = all});
}

QWidget* caption(const QString& text)
{
    // The muted colour is read when the caption is made, so the theme has to be applied before the
    // page is built.
    return new VText(VTextFields{.text = text, .style = ts({.size = 13, .height = 18, .color = VeContext::c().muted})});
}

namespace {

class AnswerServer : public QTcpServer {
public:
    AnswerServer(std::function<QByteArray()> body, QByteArray contentType)
        : _body(std::move(body)), _type(std::move(contentType))
    {
        // Port 0 lets the system pick a free one, so two runs do not collide. serverPort() gives
        // the real number afterwards.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = nextPendingConnection()) {
                // Peeking leaves the bytes in the socket, so a head that comes in two parts is
                // seen whole at the next readyRead.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Answer once the whole head has come.
                    if (!s->peek(1 << 16).contains("\r\n\r\n"))
                        return;
                    s->readAll();
                    const QByteArray reply = _body();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: " + _type + "\r\nConnection: close\r\nContent-Length: "
                             + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
                    // This closes only after the pending reply has been written out.
                    s->disconnectFromHost();
                });
                // The socket is still emitting its own signal here, so it is deleted later from
                // the event loop rather than at once.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    std::function<QByteArray()> _body;
    QByteArray _type;
};

class NoTokens : public TokenStore {
public:
    QCoro::Task<std::optional<TokenPair>> read() override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

} // namespace

platform::state::Container* loopbackContainer(std::function<QByteArray()> body, QByteArray contentType,
                                              std::vector<platform::state::Override> more)
{
    auto* server = new AnswerServer(std::move(body), std::move(contentType));
    std::vector<platform::state::Override> overrides{
        serverProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort())),
        tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(std::make_shared<NoTokens>())),
        orgIdProvider.overrideWithValue(QStringLiteral("o1")),
        myIdProvider.overrideWithValue(QStringLiteral("u1")),
    };
    // The caller's overrides come after the four fixed ones, in the order given.
    for (platform::state::Override& o : more)
        overrides.push_back(std::move(o));
    return new platform::state::Container(std::move(overrides));
}

} // namespace gallery

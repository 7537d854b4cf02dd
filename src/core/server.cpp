/*
 * Checks a configured address and brings it to one normal form, then derives the WebSocket address
 * from it. baseAddress sends the override through normalBase, so plain http passes for a loopback
 * host alone; webSocketAddress does no checking of its own and expects a base in that form.
 */
#include "core/server.h"

#include <QHostAddress>
#include <QtGlobal>

namespace core {

namespace server {

namespace {
bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host name that is no IP address gives a null QHostAddress, which equals neither loopback
    // address.
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6);
}
} // namespace

std::optional<QString> normalBase(const QString& text)
{
    QString t = text.trimmed();
    if (t.endsWith('/'))
        t.chop(1);
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url.host())))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QString baseAddress()
{
    const QString override = qEnvironmentVariable(baseVariable);
    if (!override.isEmpty()) {
        if (auto base = normalBase(override))
            return *base;
        qWarning("%s is not an https address (plain http is allowed only on this machine); "
                 "using the built-in server",
                 baseVariable);
    }
    return QString::fromLatin1(defaultBase);
}

QUrl webSocketAddress(const QString& base)
{
    QUrl url(base);
    url.setScheme(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("wss")
                                                                                         : QStringLiteral("ws"));
    url.setPath(QString::fromLatin1(wsPath));
    return url;
}

} // namespace server

} // namespace core

#pragma once
// The feed and the package served over loopback, a temporary folder of the test's own, and
// a launcher that records the installer's start instead of running it.
#include "core/updates.h"
#include "platform/time/timing.h"
#include "support/test_server.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace updatestest {

// Answers every connection with `head` and `body` as raw bytes; then closes, or stays silent
// with the connection open when `stall` is set. For what the scripted server can't send: a
// body without a length, a body that stops half-way.
class RawServer : public QTcpServer {
public:
    QByteArray head;
    QByteArray body;
    bool stall = false;

    RawServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
                    *request += s->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    s->write(head + body);
                    s->flush();
                    if (!stall)
                        s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const { return "http://127.0.0.1:" + QString::number(serverPort()) + path; }
};

inline QString hexDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class Fixture : public ::testing::Test {
protected:
    test::TestServer _server;
    QTemporaryDir _temp;
    QByteArray _oldTmp = qgetenv("TMPDIR");
    QStringList _started; // program, then its arguments
    QList<int> _exits;

    void SetUp() override
    {
        qputenv("TMPDIR", _temp.path().toUtf8());
        qputenv("VELMO_UPDATES", _server.base().toUtf8());
        core::updates::setLauncher({
            [this](const QString& program, const QStringList& arguments) {
                _started = QStringList{program} + arguments;
                return true;
            },
            [this](int code) { _exits.append(code); },
        });
    }
    void TearDown() override
    {
        core::updates::setLauncher({});
        core::updates::forceSupported(std::nullopt);
        core::updates::setLimits({});
        platform::time::setScale(1.0);
        qputenv("TMPDIR", _oldTmp);
        qunsetenv("VELMO_UPDATES");
    }

    QString updateFolder() const
    {
        return QDir(_temp.path()).filePath("velmo-update-files-" + QString::number(::getuid()));
    }
    void writeResult(const QByteArray& bytes) const
    {
        QFile f(core::updates::resultFile());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // A feed offering `version` with the package at "/files/velmo.zip" holding `package`.
    QJsonObject feed(const QString& version, const QByteArray& package, const QString& notes = {}) const
    {
        return QJsonObject{{"version", version},
                           {"notes", notes},
                           {"windows",
                            QJsonObject{{"url", _server.base() + "/files/velmo.zip"},
                                        {"size", double(package.size())},
                                        {"sha256", hexDigest(package)}}}};
    }
};

} // namespace updatestest

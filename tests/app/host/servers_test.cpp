// The shipped program against servers that speak TLS and serve photos: the plug-ins Qt loads
// after start (the TLS backend, the image formats) must still be found.
//
// The real program trusts only the system's certificate folder. Each run gets a private mount
// namespace where that folder holds just the test's own certificate, so nothing outside the
// run ever trusts it.
#include "core/keychain.h"
#include "support/test_server.h"
#include "support/wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using test::Reply;
using test::TestServer;

namespace {

const QString stamp = "2024-03-01T09:00:00Z";
const QString service = QStringLiteral("Velmo"); // the program's own entries

bool openssl(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return true;
}

// A self-signed certificate for localhost and 127.0.0.1, valid for a day.
struct Cert {
    QString certPath, keyPath;
    QSslCertificate cert;
    QSslKey key;
};

std::optional<Cert> makeCert(const QString& dir, const QString& name)
{
    Cert c;
    c.certPath = dir + "/" + name + ".pem";
    c.keyPath = dir + "/" + name + ".key";
    if (!openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  c.keyPath, "-out", c.certPath, "-days", "1", "-subj", "/CN=localhost", "-addext",
                  "subjectAltName=DNS:localhost,IP:127.0.0.1"}))
        return std::nullopt;
    QFile cf(c.certPath), kf(c.keyPath);
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
        return std::nullopt;
    c.cert = QSslCertificate(cf.readAll(), QSsl::Pem);
    c.key = QSslKey(kf.readAll(), QSsl::Ec, QSsl::Pem);
    if (c.cert.isNull() || c.key.isNull())
        return std::nullopt;
    return c;
}

// The folder the program's TLS backend looks in, holding only `trusted` (by its subject hash).
bool makeTrustFolder(const QString& dir, const Cert& trusted)
{
    QByteArray hash;
    if (!QDir().mkpath(dir) || !openssl({"x509", "-hash", "-noout", "-in", trusted.certPath}, &hash))
        return false;
    return QFile::copy(trusted.certPath, dir + "/" + QString::fromLatin1(hash) + ".0");
}

// Why a private mount namespace can't be had here, or nothing when it can.
std::optional<std::string> noNamespace()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), {geteuid() == 0 ? "-m" : "-rm", "true"});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return "no private mount namespace (unshare): " + p.readAllStandardError().toStdString();
    return std::nullopt;
}

QCoro::Task<QKeychain::Error> keychainWrite(QString key, QString value)
{
    const core::keychain::End end = co_await core::keychain::run(core::keychain::Step::write, service, key, value);
    co_return end.error;
}

QCoro::Task<std::optional<QString>> keychainRead(QString key)
{
    const core::keychain::End end = co_await core::keychain::run(core::keychain::Step::read, service, key);
    if (end.error != QKeychain::NoError)
        co_return std::nullopt;
    co_return end.text;
}

QCoro::Task<> keychainRemove(QString key) { co_await core::keychain::run(core::keychain::Step::remove, service, key); }

// Puts tokens in the secure store for the program to find, and puts back what was there.
class StoredTokens {
public:
    bool install(const QString& access, const QString& refresh)
    {
        for (const QString& key : {QStringLiteral("access"), QStringLiteral("refresh")}) {
            auto before = test::run(keychainRead(key), 10000);
            _before.emplace_back(key, before.ok() ? *before.value : std::nullopt);
        }
        auto a = test::run(keychainWrite("access", access), 10000);
        auto r = test::run(keychainWrite("refresh", refresh), 10000);
        return a.ok() && *a.value == QKeychain::NoError && r.ok() && *r.value == QKeychain::NoError;
    }
    ~StoredTokens()
    {
        for (const auto& [key, value] : _before) {
            if (value)
                test::run(keychainWrite(key, *value), 10000);
            else
                test::run(keychainRemove(key), 10000);
        }
    }

private:
    std::vector<std::pair<QString, std::optional<QString>>> _before;
};

// The TLS half of a test server: a second listener on its own port, speaking TLS.
quint16 listenTls(TestServer& server, const Cert& c, QSslServer** tls)
{
    server.sslSetup(c.cert, c.key);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    *tls = nullptr;
    for (QTcpServer* s : server.servers())
        if (auto* t = qobject_cast<QSslServer*>(s); t && t->serverPort() == port)
            *tls = t;
    return port;
}

void scriptSignedIn(TestServer& server)
{
    server.on("GET", "/api/v1/me/",
              Reply::json(QJsonObject{
                  {"id", "u1"}, {"email", "ann@example.com"}, {"full_name", "Ann Smith"}, {"created_at", stamp}}));
    server.on("GET", "/api/v1/orgs/",
              Reply::json(QJsonArray{
                  QJsonObject{{"id", "o1"}, {"name", "Acme"}, {"my_role", "member"}, {"created_at", stamp}}}));
    server.onFrame([](TestServer& s, int index, const QString& frame) {
        if (QJsonDocument::fromJson(frame.toUtf8()).object().value("type") == "auth")
            s.send(QJsonObject{{"type", "ready"}}, index);
    });
}

// The real program, in its own mount namespace where the system's certificate folder holds
// only what `trustDir` holds.
class Velmo {
public:
    Velmo(const QString& server, const QString& trustDir, const QString& home)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("VELMO_TEST"); // as a user runs it
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMO_SERVER", server);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        _p.setProcessEnvironment(env);
        _p.setProcessChannelMode(QProcess::MergedChannels);
        _p.start(QStringLiteral("unshare"),
                 {geteuid() == 0 ? "-m" : "-rm", "sh", "-c", R"(mount --bind "$0" /etc/ssl/certs && exec "$1")",
                  trustDir, QStringLiteral(VELMO_BIN)});
    }
    ~Velmo()
    {
        if (_p.state() != QProcess::NotRunning) {
            _p.terminate();
            if (!_p.waitForFinished(5000))
                _p.kill();
            _p.waitForFinished(5000);
        }
    }
    bool running() const { return _p.state() == QProcess::Running; }
    QString output()
    {
        _out += QString::fromUtf8(_p.readAll());
        return _out;
    }

private:
    QProcess _p;
    QString _out;
};

class Servers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = noNamespace())
            GTEST_SKIP() << *why;
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session bus (run the tests through scripts/with-keyring.sh)";
        ASSERT_TRUE(_dir.isValid());
        auto good = makeCert(_dir.path(), "trusted");
        auto bad = makeCert(_dir.path(), "stranger");
        ASSERT_TRUE(good && bad) << "openssl could not make the test's certificates";
        _trusted = *good;
        _stranger = *bad;
        _trustDir = _dir.path() + "/trust";
        ASSERT_TRUE(makeTrustFolder(_trustDir, _trusted));
        ASSERT_TRUE(_tokens.install("a1", "r1")) << "the secure store refused the test's tokens";
    }

    QTemporaryDir _dir;
    Cert _trusted, _stranger;
    QString _trustDir;
    StoredTokens _tokens;
};

// The offscreen platform's own remarks ("This plugin does not support ...") are no warning.
const QStringList pluginWarnings{"TLS backend", "qt.network.ssl", "Cannot load library",
                                 "QSslSocket",  "imageformats",   "plugin cannot be loaded"};

void expectNoPluginWarning(const QString& output)
{
    for (const QString& w : pluginWarnings)
        EXPECT_FALSE(output.contains(w, Qt::CaseInsensitive)) << output.toStdString();
}

} // namespace

TEST_F(Servers, HttpsAndWssToATrustedServerComplete)
{
    TestServer server;
    QSslServer* tls = nullptr;
    const quint16 port = listenTls(server, _trusted, &tls);
    ASSERT_NE(port, 0);
    scriptSignedIn(server);

    Velmo velmo(QStringLiteral("https://localhost:%1").arg(port), _trustDir, _dir.path());
    // The organisations are asked for only once the answer about the user was read.
    ASSERT_TRUE(server.waitForRequests("GET", "/api/v1/orgs/", 1, 15000)) << velmo.output().toStdString();
    const auto me = server.requests("GET", "/api/v1/me/");
    ASSERT_FALSE(me.isEmpty());
    EXPECT_EQ(me.first().bearer(), "a1");

    // Over wss: the token, the server's "ready", then the organisation's topic.
    ASSERT_TRUE(server.waitForWs(1, 15000)) << velmo.output().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return server.frames().size() >= 2; }, 15000));
    const QJsonObject auth = server.frameObject(0);
    EXPECT_EQ(auth.value("type"), "auth");
    EXPECT_EQ(auth.value("token"), "a1");
    EXPECT_EQ(server.frameObject(1).value("type"), "subscribe");
    EXPECT_TRUE(velmo.running());
    expectNoPluginWarning(velmo.output());
}

TEST_F(Servers, AnUntrustedCertificateEndsTheRequestBeforeTheTokenIsSent)
{
    TestServer server;
    QSslServer* tls = nullptr;
    const quint16 port = listenTls(server, _stranger, &tls);
    ASSERT_NE(port, 0);
    ASSERT_NE(tls, nullptr);
    scriptSignedIn(server);
    int handshakes = 0, refused = 0;
    QObject::connect(tls, &QSslServer::startedEncryptionHandshake, [&] { ++handshakes; });
    QObject::connect(tls, &QSslServer::errorOccurred, [&] { ++refused; });

    Velmo velmo(QStringLiteral("https://localhost:%1").arg(port), _trustDir, _dir.path());
    // The program reached the server and gave up during the handshake.
    ASSERT_TRUE(test::waitUntil([&] { return refused > 0; }, 15000)) << velmo.output().toStdString();
    EXPECT_GT(handshakes, 0);
    test::settle(300);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(server.wsHandshakes().isEmpty());
    EXPECT_TRUE(velmo.running());
    expectNoPluginWarning(velmo.output());
}

TEST(Photos, AJpegAvatarIsDrawnAsThePhotoAfterTheProgramsOwnStart)
{
    QImage green(64, 64, QImage::Format_RGB32);
    green.fill(QColor(0x10, 0xC0, 0x20));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && green.save(&buffer, "JPG"));

    TestServer server;
    server.on("GET", "/api/v1/media/ann.jpg", Reply::raw(jpeg, "image/jpeg"));
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("VELMO_TEST");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELMO_SERVER", server.base());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(VELMO_PROBE), {QStringLiteral(VELMO_DATA_DIR), "/media/ann.jpg"});
    // The probe waits on its own events; this process only has to answer.
    ASSERT_TRUE(test::waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 20000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(server.count("GET", "/api/v1/media/ann.jpg"), 1);
    const QStringList seen = out.trimmed().split(' ');
    ASSERT_EQ(seen.size(), 2) << out.toStdString() << err.toStdString();
    EXPECT_EQ(seen[0], "photo") << err.toStdString();
    const QColor middle(seen[1]);
    EXPECT_NEAR(middle.red(), 0x10, 24);
    EXPECT_NEAR(middle.green(), 0xC0, 24);
    EXPECT_NEAR(middle.blue(), 0x20, 24);
    expectNoPluginWarning(err);
}

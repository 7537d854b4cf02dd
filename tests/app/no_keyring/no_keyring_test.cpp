// A desktop without a keyring: the real secure store on a session bus that has no Secret
// Service. The program starts itself again inside a session bus of its own (dbus-run-session
// with a configuration that offers no services), whatever bus it was started on, and runs the
// "Inside" tests there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/secure_store_warmup.h"
#include "core/session.h"
#include "platform/router/router.h"
#include "support/app_window.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"

namespace {

constexpr char insideVariable[] = "VELMO_TEST_NO_KEYRING";

bool inside() { return qEnvironmentVariable(insideVariable) == QLatin1String("1"); }

// A session bus that starts no service on demand: no keyring daemon can appear on it.
const char busConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

TEST(NoKeyring, TheTestsPassOnABusWithoutASecretService)
{
    if (inside())
        GTEST_SKIP() << "already inside";
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runner.isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString config = scratch.filePath(QStringLiteral("bus.conf"));
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(busConfig);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runner,
                {QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=Inside*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(240000);
    const QByteArray output = child.readAll();
    std::printf("%s\n", output.constData());
    ASSERT_TRUE(finished);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(output.contains("[  PASSED  ]")) << "the inside tests did not run";
    EXPECT_FALSE(output.contains("[  FAILED  ]"));
}

class Inside : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!inside())
            GTEST_SKIP() << "only on the bus without a Secret Service";
        kit::setAnimationsEnabled(false);
        test::answerLive(_server);
        _server.on("GET", "/api/v1/me/",
                   test::Reply::json(QJsonObject{{"id", "u1"},
                                                 {"email", "ann@example.com"},
                                                 {"full_name", "Ann Smith"},
                                                 {"created_at", "2024-03-01T09:00:00Z"}}));
        _server.on(
            "GET", "/api/v1/orgs/",
            test::Reply::json(QJsonArray{QJsonObject{
                {"id", "o1"}, {"name", "Acme"}, {"my_role", "member"}, {"created_at", "2024-03-01T09:00:00Z"}}}));
        _server.on("POST", "/api/v1/auth/login/",
                   test::Reply::json(QJsonObject{{"tokens", QJsonObject{{"access", "a2"}, {"refresh", "r2"}}}}));
        _server.on("POST", "/api/v1/auth/logout/", test::Reply::withStatus(204));
        _store = std::make_shared<SecureTokenStore>(QStringLiteral("velmo-no-keyring-test"));
    }
    void TearDown() override
    {
        _window.reset();
        _box.reset();
    }

    void openApp()
    {
        _box = std::make_unique<rx::Container>(std::vector<rx::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(_store)),
            prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini"))),
        });
        _window = test::showApp(*_box);
        test::require(QTest::qWaitForWindowExposed(_window.get()), "the window shown");
    }
    bool shows(const QString& name)
    {
        return test::waitUntil([&] {
            for (QWidget* w : _window->findChildren<QWidget*>(name))
                if (w->isVisible())
                    return true;
            return false;
        });
    }
    QString location() { return _box->read(routerProvider)->location(); }

    test::TestServer _server;
    QTemporaryDir _dir;
    std::shared_ptr<SecureTokenStore> _store;
    std::unique_ptr<rx::Container> _box;
    std::unique_ptr<QWidget> _window;
};

TEST_F(Inside, TheStoreSaysItCannotBeUsed)
{
    const auto read = test::run(_store->read(), 60000);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read.value->has_value());
    EXPECT_TRUE(_store->unusable());
    const auto write = test::run(_store->write("a", "r"), 60000);
    EXPECT_TRUE(write.errorAs<TokenStoreError>().has_value());
}

// The start's early read finds the same: the run keeps its tokens in memory only.
TEST_F(Inside, TheEarlyReadSaysItCannotBeUsed)
{
    const TokenLookUp found = lookUpTokens(QStringLiteral("velmo-no-keyring-test"));
    EXPECT_TRUE(found.sure);
    EXPECT_TRUE(found.unusable);
    EXPECT_FALSE(found.tokens.has_value());

    Api api(_server.base(), warmUpSecureStore(QStringLiteral("velmo-no-keyring-test")));
    ASSERT_TRUE(test::run(api.load(), 60000).ok());
    EXPECT_FALSE(api.tokensKept());
    EXPECT_FALSE(api.refreshToken().has_value());
}

TEST_F(Inside, SigningInWorksForTheRunAndItsServerSessionEndsWithIt)
{
    openApp();
    ASSERT_TRUE(test::waitUntil([&] { return location() == "/signin"; }, 60000));
    EXPECT_TRUE(shows("signIn.keyring"));
    const auto session = _box->read(sessionProvider.notifier);
    ASSERT_TRUE(test::run(session->signIn("ann@example.com", "pw"), 60000).ok());
    EXPECT_EQ(_box->read(sessionProvider).status, SessionStatus::ready);
    EXPECT_TRUE(test::waitUntil([&] { return location() == "/home"; }));
    EXPECT_EQ(_box->read(apiProvider)->accessToken(), "a2");
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/login/"), 1);

    session->closeUnkeptSession(5000);
    ASSERT_EQ(_server.count("POST", "/api/v1/auth/logout/"), 1);
    EXPECT_EQ(_server.requests("POST", "/api/v1/auth/logout/").at(0).object(), (QJsonObject{{"refresh", "r2"}}));
}

} // namespace

// The program told to end from outside (a service manager, the session's end, Ctrl+C, a closed
// terminal) closes as its window's close button does: it ends with 0, its settings kept, also
// with a request under way.
#include "core/keychain.h"
#include "support/test_server.h"
#include "support/wait.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using test::Reply;
using test::TestServer;

namespace {

// Runs the built program as a child process against a server living in this test's process, ends
// it with a signal and checks how it went. SetUp prepares the three things a start depends on:
// tokens in the secure store, a settings file and the server's answers. start() hands their
// locations over through the environment, endWith() sends the signal and judges the exit. The four
// cases share one fixture, so each run meets the settings file as the run before left it.
const QString signalsService = QStringLiteral("velmo-signals-test"); // entries of this test's own

// The parameters are taken by value, so the coroutine frame owns its copies for as long as it is
// suspended. Removal leaves the value empty.
QCoro::Task<QKeychain::Error> keepTokens(core::keychain::Step step, QString key, QString value = {})
{
    const core::keychain::End end = co_await core::keychain::run(step, signalsService, key, value);
    co_return end.error;
}

class Signals : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session bus (run the tests through scripts/with-keyring.sh)";
        ASSERT_TRUE(_home.isValid());
        for (const auto& [key, value] : {std::pair{"access", "a1"}, std::pair{"refresh", "r1"}}) {
            const auto wrote = test::run(keepTokens(core::keychain::Step::write, key, value), 10000);
            ASSERT_TRUE(wrote.ok() && *wrote.value == QKeychain::NoError) << "the secure store refused the tokens";
        }
        // What the person chose in an earlier run.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("theme", "dark");
        settings.setValue("org", "o2");
        // Writes the file at once, since another process is going to read it; status() then
        // reports whether that worked.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);

        test::answerLive(_server);
        _server.on("GET", "/api/v1/me/",
                   Reply::json(QJsonObject{{"id", "u1"},
                                           {"email", "ann@example.com"},
                                           {"full_name", "Ann Smith"},
                                           {"created_at", "2024-03-01T09:00:00Z"}}));
        const auto org = [](const char* id, const char* name) {
            return QJsonObject{
                {"id", id}, {"name", name}, {"my_role", "member"}, {"created_at", "2024-03-01T09:00:00Z"}};
        };
        // The saved "o2" is in the list but not first in it. A program that fell back to the first
        // organisation and saved that one would fail the check on "org".
        _server.on("GET", "/api/v1/orgs/", Reply::json(QJsonArray{org("o1", "Acme"), org("o2", "Brightline")}));
    }
    void TearDown() override
    {
        if (_velmo.state() != QProcess::NotRunning) {
            _velmo.kill();
            _velmo.waitForFinished(5000);
        }
        // The result is dropped, so an entry that was never written does not fail the teardown,
        // which GoogleTest runs also after a failed or skipped SetUp.
        for (const char* key : {"access", "refresh"})
            test::run(keepTokens(core::keychain::Step::remove, key), 10000);
    }

    // The "config" folder is the one start() passes as XDG_CONFIG_HOME; the two have to change
    // together.
    QString settingsPath() const { return _home.path() + "/config/Quinrel/Velmo.conf"; }

    void start()
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("VELMO_TEST"); // as a user runs it
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMO_SERVER", _server.base());
        // The same service name keepTokens writes under. Both have to match for the tokens from
        // SetUp to be found.
        env.insert("VELMO_STORE_SERVICE", signalsService);
        env.insert("XDG_CONFIG_HOME", _home.path() + "/config");
        env.insert("XDG_CACHE_HOME", _home.path() + "/cache");
        env.insert("XDG_DATA_HOME", _home.path() + "/data");
        _velmo.setProcessEnvironment(env);
        _velmo.setProcessChannelMode(QProcess::MergedChannels);
        _velmo.start(QStringLiteral(VELMO_BIN));
        ASSERT_TRUE(_velmo.waitForStarted(10000));
    }

    // Sends the signal and waits for the end, serving requests meanwhile; the program's output
    // when it did not end with 0.
    std::optional<QString> endWith(int number)
    {
        ::kill(pid_t(_velmo.processId()), number);
        const bool ended = test::waitUntil([&] { return _velmo.state() == QProcess::NotRunning; }, 20000);
        const QString output = QString::fromUtf8(_velmo.readAll());
        if (!ended)
            return "still running: " + output;
        // A process that dies of a signal's default action ends as CrashExit and is reported here.
        // Only a program that handles the signal and then exits by itself can get past this check.
        if (_velmo.exitStatus() != QProcess::NormalExit || _velmo.exitCode() != 0)
            return QStringLiteral("ended %1 with %2: ")
                       .arg(_velmo.exitStatus() == QProcess::NormalExit ? "normally" : "by a signal")
                       .arg(_velmo.exitCode())
                + output;
        return std::nullopt;
    }

    // Members are destroyed in reverse order: the process first, then the folder it writes to,
    // then the server it talks to.
    TestServer _server;
    QTemporaryDir _home;
    QProcess _velmo;
};

TEST_F(Signals, EachClosesTheProgramAsItsWindowDoesEvenWithARequestUnderWay)
{
    // The unanswered case has to stay last: it replaces the organisations' reply with none, and
    // nothing puts the old reply back.
    const struct {
        int number;
        bool answered; // false: the organisations are asked for and never come
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.number << (c.answered ? "" : ", a request under way"));
        _server.clearLog();
        if (!c.answered)
            _server.on("GET", "/api/v1/orgs/", Reply::none());
        // Read after the log is cleared and before the program starts, so that only a frame from
        // this run can raise the count.
        const qsizetype framesBefore = _server.frames().size();
        start();
        if (c.answered) // signed in, its live connection open
            ASSERT_TRUE(test::waitUntil([&] { return _server.frames().size() > framesBefore; }, 20000))
                << _velmo.readAll().data();
        else
            ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/", 1, 20000)) << _velmo.readAll().data();
        const auto failed = endWith(c.number);
        EXPECT_FALSE(failed.has_value()) << failed.value_or(QString()).toStdString();

        // Opened only once the program is gone, so the check covers what it wrote on its way out
        // too.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("theme").toString(), "dark");
        EXPECT_EQ(settings.value("org").toString(), "o2");
    }
}

} // namespace

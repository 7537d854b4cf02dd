// Pop-ups end to end: the module against the freedesktop notification service on the private
// session bus (the test owns the service's name), and the module's own rules (identifiers,
// a failed set-up, the test-runner switch) against a recording service.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <QCoro/QCoroTask>

#include "core/alarms.h"
#include "platform/notify/notifier.h"

using namespace core;

namespace {

// Collects the debug output while it lives.
class DebugLog {
public:
    // Qt takes a plain function pointer as message handler, so the static handle() finds the
    // living object through s_lines. That allows one DebugLog at a time: the end of a second one
    // would set s_lines to null, and the first would collect nothing more.
    DebugLog()
    {
        _previous = qInstallMessageHandler(&DebugLog::handle);
        s_lines = &lines;
    }
    ~DebugLog()
    {
        qInstallMessageHandler(_previous);
        s_lines = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // Messages of every type and category land here and are not passed on to the previous
        // handler. A test that compares the number of lines therefore also fails on a message that
        // has nothing to do with pop-ups.
        if (s_lines)
            s_lines->append(text);
    }
    static inline QStringList* s_lines = nullptr;
    QtMessageHandler _previous = nullptr;
};

// Stands in for the desktop's service without touching a bus. Set failInits to n and the next n
// calls of init() throw; inits is raised before the throw, so it counts failed attempts too.
class RecordingNotifier : public platform::notify::Notifier {
public:
    QCoro::Task<bool> init() override
    {
        ++inits;
        if (failInits > 0) {
            --failInits;
            throw platform::notify::NotifyError("service unavailable");
        }
        co_return true;
    }
    QCoro::Task<void> show(platform::notify::Notice notice) override
    {
        shown.append(notice);
        // Without this statement the body would not be a coroutine and would run off its end
        // without returning a Task.
        co_return;
    }
    int inits = 0;
    int failInits = 0;
    QList<platform::notify::Notice> shown;
};

// The support switch, the tap handler and the alarms' state are global, so they are put back after
// each test. The handlers capture locals of the test body by reference; one left in place could
// write to a list that is gone.
struct Alarms : ::testing::Test {
    void TearDown() override
    {
        setPopupsSupported(std::nullopt);
        onPopUpTap = nullptr;
        resetAlarms();
    }
};

} // namespace

// The notification service as a desktop provides it, on its own connection to the bus.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as it arrived, with the id it was answered with, so that a test can click on
    // that very notice.
    struct Received {
        QString appName, title, body;
        uint replacesId;
        QStringList actions;
        int expireTimeout;
        uint id;
    };
    QList<Received> received;

    explicit FakeNotificationService(QDBusConnection bus) : _bus(bus) {}

    void click(uint id, const QString& action)
    {
        // The signal goes out over the service's own connection and comes back through the bus, so
        // nothing has happened yet when click() returns; the test has to run the event loop.
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "ActionInvoked");
        // The notification protocol fixes order and types: first the id as an unsigned 32-bit
        // number, then the action's key.
        signal << id << action;
        _bus.send(signal);
    }

public slots:
    // Qt matches a D-Bus call to a slot by its parameter types, so the icon and the hints must
    // stay in the list although they are not used.
    uint Notify(const QString& appName, uint replacesId, const QString& /*appIcon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& /*hints*/, int expireTimeout)
    {
        // The id is stored before it is raised below, so the record and the answer carry the same
        // number: 7 for the first notice, 8 for the second.
        received.append({appName, summary, body, replacesId, actions, expireTimeout, _next});
        return _next++;
    }
    QStringList GetCapabilities()
    {
        ++capabilityAsks;
        return capabilities;
    }

public:
    QStringList capabilities{"body", "actions"};
    int capabilityAsks = 0;

private:
    QDBusConnection _bus;
    // The module's own identifiers begin at 2^30, so an id from this service cannot be mistaken
    // for one of them.
    uint _next = 7;
};

namespace {

bool haveSessionBus()
{
    // The address is tested first: without it the shared session connection is not even opened.
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") && QDBusConnection::sessionBus().isConnected();
}

struct DesktopPopups : Alarms {
    void SetUp() override
    {
        // A skip returns from SetUp and the test body is not run, but TearDown still is, so the
        // globals are reset either way.
        if (!haveSessionBus())
            GTEST_SKIP() << "no session bus: run the tests inside dbus-run-session";
        // Pop-ups are off under the test runner and are switched on by hand here. The reset after
        // it makes the first popUp() of each test do its own set-up.
        setPopupsSupported(true);
        resetAlarms();
    }
};

} // namespace

TEST_F(DesktopPopups, NoticeReachesTheServiceAndItsClickOpensTheTask)
{
    // A second, named connection makes the fake service a separate peer on the bus instead of
    // sharing sessionBus().
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notification-service");
    ASSERT_TRUE(bus.isConnected());
    FakeNotificationService service(bus);
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is in place, so a caller that sees the name also finds
    // the object.
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));

    QStringList opened;
    onPopUpTap = [&](const QString& taskId) { opened.append(taskId); };

    // waitFor() runs an event loop until the task is done. The service lives in this same thread,
    // so a wait that blocked the loop would keep it from ever answering.
    QCoro::waitFor(popUp("Task assigned", "Paint the hall", "17"));
    QCoro::waitFor(popUp("Meeting moved", "", ""));
    ASSERT_EQ(service.received.size(), 2);
    const auto& first = service.received[0];
    EXPECT_EQ(first.appName, "Velmo");
    EXPECT_EQ(first.title, "Task assigned");
    EXPECT_EQ(first.body, "Paint the hall");
    EXPECT_EQ(first.replacesId, 0u);
    // Actions come as one flat list of key, label, key, label; "default" is the key for a click on
    // the notice itself.
    EXPECT_EQ(first.actions.value(0), "default");
    // In the protocol -1 leaves the time on screen to the service.
    EXPECT_EQ(first.expireTimeout, -1);
    EXPECT_EQ(service.received[1].title, "Meeting moved");
    EXPECT_EQ(service.received[1].body, ""); // the title alone

    // Clicks on the pop-up without a task, on another action, and on a notice that is not ours
    // open nothing; the click on the task's pop-up opens it.
    service.click(service.received[1].id, "default");
    service.click(first.id, "snooze");
    service.click(999, "default");
    // The click that counts is sent last. The bus keeps the order of one sender's messages, so
    // once this one has arrived the three before it have been delivered too.
    service.click(first.id, "default");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    QTest::qWait(20); // nothing else arrives
    EXPECT_EQ(opened, QStringList{"17"});

    // The name has to be free again, because MissingServiceIsReportedOnTheDebugOutputOnly asserts
    // that nobody owns it.
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("notification-service");
}

// A service that reads bodies as markup gets the server's text escaped; the title goes as it is.
TEST_F(DesktopPopups, BodyIsEscapedOnlyForAServiceThatReadsMarkup)
{
    const QString title = "Asha <b>&</b> Ravi";
    const QString body = "Asha <i>gave</i> you a task & more";
    for (const auto& [markup, expected] :
         {std::pair{true, QString("Asha &lt;i&gt;gave&lt;/i&gt; you a task &amp; more")}, {false, body}}) {
        SCOPED_TRACE(markup ? "body-markup" : "plain");
        // Capabilities are asked for at the set-up, so without a reset the second case would go on
        // with the answer of the first.
        resetAlarms();
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notification-service");
        ASSERT_TRUE(bus.isConnected());
        FakeNotificationService service(bus);
        // This has to come before the first popUp(), which triggers the set-up and with it the
        // only question.
        if (markup)
            service.capabilities << "body-markup"
                                 << "body-hyperlinks";
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
        QStringList opened;
        onPopUpTap = [&](const QString& taskId) { opened.append(taskId); };

        QCoro::waitFor(popUp(title, body, "17"));
        QCoro::waitFor(popUp("Plain", "a < b", ""));
        ASSERT_EQ(service.received.size(), 2);
        EXPECT_EQ(service.received[0].title, title);
        EXPECT_EQ(service.received[0].body, expected);
        EXPECT_EQ(service.received[1].body, markup ? "a &lt; b" : "a < b");
        EXPECT_EQ(service.capabilityAsks, 1); // asked at the set-up only

        service.click(service.received[0].id, "default");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
        EXPECT_EQ(opened, QStringList{"17"});

        bus.unregisterService("org.freedesktop.Notifications");
        bus.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus("notification-service");
    }
}

TEST_F(DesktopPopups, MissingServiceIsReportedOnTheDebugOutputOnly)
{
    // Guards the test's premise: with a notification service on this bus the calls would succeed
    // and nothing would be logged.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
    DebugLog log;
    QCoro::waitFor(popUp("Task assigned", "Paint the hall", "17"));
    QCoro::waitFor(popUp("Task assigned", "Again", "18"));
    // One line for each pop-up: the second tries on its own after the first has failed, and
    // neither error comes out of waitFor().
    ASSERT_EQ(log.lines.size(), 2);
    for (const QString& line : log.lines) {
        EXPECT_TRUE(line.startsWith("pop-up not shown: ")) << line.toStdString();
        EXPECT_TRUE(line.contains("org.freedesktop.DBus.Error.ServiceUnknown")) << line.toStdString();
    }
}

TEST_F(Alarms, UnderTheTestRunnerNothingIsSetUpOrShown)
{
    // Holds only while no test leaves its setPopupsSupported() behind; TearDown clears it.
    EXPECT_FALSE(popupsSupported());
    auto service = std::make_shared<RecordingNotifier>();
    resetAlarms(service);
    QCoro::waitFor(initAlarms());
    QCoro::waitFor(popUp("Task assigned", "Paint the hall", "17"));
    EXPECT_EQ(service->inits, 0);
    EXPECT_TRUE(service->shown.isEmpty());
}

TEST_F(Alarms, IdentifiersCountFromTwoToTheThirtyAfterASuccessfulSetUp)
{
    setPopupsSupported(true);
    auto service = std::make_shared<RecordingNotifier>();
    service->failInits = 1;
    resetAlarms(service);

    DebugLog log;
    // popUp() does the set-up itself when initAlarms() was not called. When that fails the pop-up
    // is dropped, not kept for later: the first notice shown below is the second one, with payload
    // "2".
    QCoro::waitFor(popUp("First", "set-up fails", "1"));
    EXPECT_EQ(log.lines, QStringList{"pop-up not shown: service unavailable"});
    EXPECT_TRUE(service->shown.isEmpty());

    QCoro::waitFor(popUp("Second", "", "2"));
    QCoro::waitFor(popUp("Third", "body", ""));
    EXPECT_EQ(service->inits, 2); // tried again after the failure, then never again
    ASSERT_EQ(service->shown.size(), 2);
    // The failed first pop-up used up no identifier: the second gets 1073741824 and the third
    // 1073741825.
    EXPECT_EQ(service->shown[0].id, qint64(1) << 30);
    EXPECT_EQ(service->shown[1].id, (qint64(1) << 30) + 1);
    EXPECT_EQ(service->shown[0].payload, "2");
    EXPECT_EQ(service->shown[1].payload, "");
    EXPECT_EQ(service->shown[0].body, "");

    // A click before anyone listens, and a handler that throws, change nothing and end nothing.
    emit service->clicked("5");
    onPopUpTap = [](const QString&) { throw std::runtime_error("gone"); };
    emit service->clicked("5");
    // One line is the failed set-up from above, so the two clicks together added just one.
    EXPECT_EQ(log.lines.size(), 2);
}

#include "popups_test.moc"
#include "kit/theme.h"

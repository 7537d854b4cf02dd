/*
 * Runs the test program a second time on a D-Bus session bus of its own, and there starts a real
 * keyring daemon to lock and unlock. The outer run calls runOnPrivateBus, which sets a variable,
 * and the inner run recognises itself by it through insidePrivateBus. Inside, start has to succeed
 * before lock or unlock, since it registers the Secret type and waits until the service has its
 * name on the bus. One password serves both the daemon's start and the later unlock.
 */
#include "support/private_keyring.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

#include "kit/foundation/text.h"
#include "kit/chips.h"

using namespace kit;

namespace {

// The login keyring is opened with this at start, and unlock sends the same bytes again, so both
// must use this one constant.
const char kPassword[] = "velmo-private";
const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kPath = QStringLiteral("/org/freedesktop/secrets");

// A bus that starts no service on demand.
const char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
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

// A secret as the Secret Service's interface carries it: (oayays).
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& a, const Secret& s)
{
    // The fields go in the order of the signature (oayays): object path, two byte arrays, string.
    // The reading operator below must keep the same order.
    a.beginStructure();
    a << s.session << s.parameters << s.value << s.contentType;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, Secret& s)
{
    a.beginStructure();
    a >> s.session >> s.parameters >> s.value >> s.contentType;
    a.endStructure();
    return a;
}

QDBusObjectPath defaultCollection()
{
    // Asks the service which collection the alias "default" stands for. An error reply carries no
    // path, and the cast then gives an empty one.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0));
}

} // namespace

// Stands outside the namespaces because the macro specialises a Qt template, which has to be done
// at global scope.
Q_DECLARE_METATYPE(Secret)

namespace test {

bool Rerun::passed() const
{
    // A Rerun left at its defaults does not pass, so each early return of runOnPrivateBus counts
    // as a failure. The output is searched as well as the exit code.
    return finished && exitCode == 0 && output.contains("[  PASSED  ]") && !output.contains("[  FAILED  ]");
}

bool insidePrivateBus(const char* variable) { return qEnvironmentVariable(variable) == QLatin1String("1"); }

QString keyringNoteText(QWidget& window)
{
    auto* note = window.findChild<QWidget*>(QStringLiteral("keyring.note"));
    // A missing note, a missing box and a hidden note all give the empty string.
    auto* box = note ? note->findChild<InfoBox*>(QStringLiteral("keyring.text")) : nullptr;
    return box && note->isVisible() ? box->textView()->text() : QString();
}

Rerun runOnPrivateBus(const char* variable, const QString& filter)
{
    Rerun out;
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    QTemporaryDir scratch;
    if (runner.isEmpty() || !scratch.isValid()) {
        out.output = "dbus-run-session is not installed";
        return out;
    }
    const QString config = scratch.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) || f.write(kBusConfig) < 0)
        return out;
    // Closing flushes the file, so the bus finds the whole configuration when it starts.
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This is what makes insidePrivateBus true in the child, so that a test can tell the inner run
    // from the outer one.
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    // A keyring daemon of the outer run keeps its control socket in its runtime folder.
    const QString runtime = scratch.filePath(QStringLiteral("run"));
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return out;
    // With a data folder of its own the daemon starts without the user's keyrings and leaves them
    // untouched.
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Inherited, this would point the inner daemon at the control folder of the outer one, past
    // the fresh runtime folder.
    env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    // Declared after the scratch folder and so destroyed before it: a child still running is
    // killed before its files are removed.
    QProcess child;
    child.setProcessEnvironment(env);
    // Standard error joins the output, so a failure that the test main prints there is also seen
    // by passed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runner,
                {QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForStarted(10000))
        return out;
    // A run longer than four minutes or one that crashed leaves `finished` false, whatever the
    // exit code says.
    out.finished = child.waitForFinished(240000) && child.exitStatus() == QProcess::NormalExit;
    out.exitCode = child.exitCode();
    out.output = child.readAll();
    std::printf("%s\n", out.output.constData());
    return out;
}

PrivateKeyring::~PrivateKeyring()
{
    // Asks first and kills after five seconds; the last wait collects the killed process before
    // the QProcess goes. This also covers a start that failed halfway, as the process is stored
    // before it is started.
    if (_daemon) {
        _daemon->terminate();
        if (!_daemon->waitForFinished(5000))
            _daemon->kill();
        _daemon->waitForFinished(5000);
    }
}

bool PrivateKeyring::start(QString* why)
{
    // QtDBus can only marshal a type it knows, so this must come before unlock puts a Secret in a
    // message.
    qDBusRegisterMetaType<Secret>();
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty()) {
        *why = QStringLiteral("gnome-keyring-daemon is not installed");
        return false;
    }
    _daemon = std::make_unique<QProcess>();
    _daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _daemon->start(
        daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!_daemon->waitForStarted(10000)) {
        *why = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    _daemon->write(kPassword);
    _daemon->waitForBytesWritten(5000);
    // The daemon reads the password from its standard input up to the end of the stream, so the
    // channel has to be closed for it to go on.
    _daemon->closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
    // A started process is not yet a reachable service. The name is polled every 20 ms, for ten
    // seconds at most, with events processed in between.
    while (!(names && names->isServiceRegistered(kService).value()) && clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // The loop ends on the name or on the clock, so the name is asked for once more to tell which.
    if (!(names && names->isServiceRegistered(kService).value())) {
        *why = QStringLiteral("the keyring did not appear on the bus");
        return false;
    }
    return true;
}

bool PrivateKeyring::lock()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // Lock takes a list of object paths, here with the default collection alone.
    call << QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()});
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

bool PrivateKeyring::unlock()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage open = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
    // In a "plain" session the secret travels unencrypted, so the algorithm's input is an empty
    // string and the secret's parameters stay empty.
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = bus.call(open);
    if (opened.type() != QDBusMessage::ReplyMessage)
        return false;
    // OpenSession answers with its output first and the session's path second, hence index 1.
    const Secret secret{qvariant_cast<QDBusObjectPath>(opened.arguments().value(1)),
                        {},
                        QByteArray(kPassword),
                        QStringLiteral("text/plain")};
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    call << QVariant::fromValue(defaultCollection()) << QVariant::fromValue(secret);
    return bus.call(call).type() == QDBusMessage::ReplyMessage;
}

} // namespace test

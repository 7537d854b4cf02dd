/*
 * Finds a newer Windows package in a JSON feed, downloads it and hands over to a PowerShell script
 * that swaps the files once this process has ended. checkForUpdate turns the feed into a Release
 * and returns it only when its version is newer; installUpdate streams that package to disk,
 * compares its SHA-256 and lets replaceOnWindows write and start the script. The script leaves its
 * outcome in resultFile(), where a later run picks it up through lastUpdateProblem. Both requests
 * are timed by watch() and their clients are registered, so that close() can end them. The limits,
 * the launcher and the forced support are state shared by the whole process.
 */
#include "core/updates.h"

#include "core/files.h"
#include "core/json_text.h"
#include "core/server.h"
#include "platform/time/timing.h"
#include "velmo_version.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace core {

namespace updates {

namespace {

constexpr char defaultFeedBase[] = "https://download.velmo.example";
constexpr char feedVariable[] = "VELMO_UPDATES";
// One mebibyte, the most sha256Of hashes before the event loop gets a turn.
constexpr qint64 digestChunk = 1 << 20;
// No package is larger: a feed that says so is broken, and a download that grows past it is
// stopped.
constexpr qint64 maxPackage = qint64(1) << 30;
// One mebibyte; checkForUpdate stops a feed that grows past it.
constexpr qint64 maxFeed = 1 << 20;
// Set on a reply by watch() before it aborts. The network error alone would not tell a timeout
// from an abort for size or by close().
constexpr char timedOutProperty[] = "velmoTimedOut";

const QString damaged = QStringLiteral("The download was damaged. Try again.");

// Empty means that the test runner check and the platform decide.
std::optional<bool> g_forced;
Launcher g_launcher;
Limits g_limits;

// No answer within `firstMs`, or a silence of `quietMs` after the first sign of one, aborts
// the reply and marks it as timed out.
// Aborting inside one of the reply's own signals finishes it at once: the awaiting code would
// run on and delete the reply, with its manager, while that signal is still being sent. The
// manager, and the reply with it, also go only once the loop is back.
void abortSoon(QNetworkReply* reply) { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); }
// Every client not yet let go, for close().
QList<QPointer<QNetworkAccessManager>>& liveClients()
{
    // The pointers are guarded: one whose client is destroyed reads as null.
    static QList<QPointer<QNetworkAccessManager>> clients;
    return clients;
}
struct DeleteLater {
    void operator()(QNetworkAccessManager* http) const
    {
        liveClients().removeAll(http);
        http->deleteLater();
    }
};
using Client = std::unique_ptr<QNetworkAccessManager, DeleteLater>;

Client newClient()
{
    // It has no parent: the returned pointer owns it, and its replies are its children and go with
    // it.
    auto* http = new QNetworkAccessManager;
    liveClients().append(http);
    return Client(http);
}

// One single-shot timer per reply, armed with firstMs and restarted with quietMs at each sign of
// life, the sending of the request included. With 10 s and 30 s, say, a first sign at 4 s moves
// the deadline to 34 s. The timer is the reply's child, so it cannot outlive it.
void watch(QNetworkReply* reply, qint64 firstMs, qint64 quietMs)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto alive = [timer, quietMs] { timer->start(std::chrono::milliseconds(quietMs)); };
    QObject::connect(reply, &QNetworkReply::requestSent, timer, alive);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, alive);
    QObject::connect(reply, &QNetworkReply::readyRead, timer, alive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, alive);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        // Marked before the abort, since abort() finishes the reply at once and the awaiting code
        // may ask timedOut() before it returns.
        reply->setProperty(timedOutProperty, true);
        reply->abort();
    });
    timer->start(std::chrono::milliseconds(firstMs));
}

bool timedOut(const QNetworkReply* reply) { return reply->property(timedOutProperty).toBool(); }

bool isLoopback(const QString& host)
{
    // QUrl gives an IPv6 host without its brackets, hence the bare "::1". Other addresses of the
    // 127 range do not count.
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// The feed and the package travel only over https; plain http only to this machine.
bool acceptableAddress(const QUrl& url)
{
    // An address with a user name or password in it is refused, as is a relative one, which has no
    // host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host()));
}

// Where there is no text form the result is empty, so callers need one test for both missing and
// blank.
QString text(const QJsonValue& v) { return jsonTextForm(v).value_or(QString()).trimmed(); }

QString withoutV(QString version)
{
    // One letter only: "v1.2" becomes "1.2".
    if (version.startsWith('v') || version.startsWith('V'))
        version.remove(0, 1);
    return version;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The digest of a file read from the disk in chunks, giving the event loop a turn between them.
QCoro::Task<QString> sha256Of(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("The download could not be read back."));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(digestChunk);
        // An empty chunk alone is not a failure; it counts as one only together with a file error.
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            throw UpdateError(QStringLiteral("The download could not be read back."));
        hash.addData(chunk);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // toHex() writes small letters, which is why releaseFrom lowers the feed's checksum before the
    // two are compared.
    co_return QString::fromLatin1(hash.result().toHex());
}

Launcher systemLauncher()
{
    return {
        [](const QString& program, const QStringList& arguments) {
#ifdef Q_OS_WIN
            // Detached, because the script has to outlive this process: it waits for its end
            // before copying.
            QProcess process;
            process.setProgram(program);
            process.setArguments(arguments);
            return process.startDetached();
#else
            (void)program;
            (void)arguments;
            return false; // the installer script is for Windows only
#endif
        },
        [](int code) { QCoreApplication::exit(code); },
    };
}

const Launcher& launcher()
{
    static const Launcher system = systemLauncher();
    // Only `start` is looked at, so a launcher that sets it must bring `exit` as well:
    // replaceOnWindows calls both on the same one.
    return g_launcher.start ? g_launcher : system;
}

// Writes the installer script beside the package, starts it detached and ends the application.
void replaceOnWindows(const QString& package)
{
    const QString folder = QFileInfo(package).absolutePath();
    // The log, the unpacked files and the script lie beside the package. The result goes to the
    // fixed path of resultFile(), since a later run must find it without knowing this folder.
    // oldProgram is the executable now running, which the script starts again when the copying
    // fails.
    const ScriptPaths paths{
        .log = native(folder + QStringLiteral("/velmo-update.log")),
        .result = native(resultFile()),
        .package = native(package),
        .unpack = native(folder + QStringLiteral("/velmo-update")),
        .install = native(windowsInstallDir()),
        .newProgram = native(windowsInstallDir() + QStringLiteral("/velmo.exe")),
        .oldProgram = native(QCoreApplication::applicationFilePath()),
    };
    const QString script = native(folder + QStringLiteral("/velmo-update.ps1"));
    // With the byte-order mark, Windows PowerShell reads the paths as UTF-8, not the ANSI page.
    QSaveFile out(script);
    const QByteArray bytes = "\xEF\xBB\xBF" + installerScript(paths, QCoreApplication::applicationPid()).toUtf8();
    // QSaveFile puts the file under its name only at commit(), so a partly written script is never
    // there to be started.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw UpdateError(QStringLiteral("The installer script could not be written."));
    // The profile is skipped so that the user's own PowerShell start-up code does not run first.
    // The execution policy is set for this one process and leaves the machine's setting alone.
    const QStringList arguments{QStringLiteral("-NoProfile"),
                                QStringLiteral("-ExecutionPolicy"),
                                QStringLiteral("Bypass"),
                                QStringLiteral("-WindowStyle"),
                                QStringLiteral("Hidden"),
                                QStringLiteral("-File"),
                                script};
    const Launcher& how = launcher();
    if (!how.start(QStringLiteral("powershell"), arguments))
        throw UpdateError(QStringLiteral("The installer could not be started."));
    // Only after the start succeeded: had it failed, the exception above would leave the
    // application running.
    how.exit(0);
}

} // namespace

bool updatesSupported()
{
    // A forced value wins over both checks below, so a test can turn updates on under the test
    // runner.
    if (g_forced)
        return *g_forced;
    if (platform::time::underTestRunner())
        return false;
#ifdef Q_OS_WIN
    return true;
#else
    return false;         // the feed carries a Windows package only
#endif
}

void forceSupported(std::optional<bool> supported) { g_forced = supported; }

const Limits& limits() { return g_limits; }

void setLimits(const Limits& limits) { g_limits = limits; }

QString feedBase()
{
    const QString set = qEnvironmentVariable(feedVariable);
    if (!set.isEmpty()) {
        // An address that cannot be used is not an error: it is reported in the debug output and
        // the built-in one serves.
        if (auto normal = server::normalBase(set))
            return *normal;
        qWarning("%s is not an https address (or http on this machine); the built-in one is used", feedVariable);
    }
    return QString::fromLatin1(defaultFeedBase);
}

QCoro::Task<QString> currentVersion()
{
    // Whatever follows a "+" is cut off: "2.4.1+37" gives "2.4.1".
    static const QString version = QStringLiteral(VELMO_VERSION).section('+', 0, 0);
    co_return version;
}

// Two ways to give no release: nothing is returned when the feed offers no Windows package (no
// version, no "windows" object, no url), while an offer with a wrong size or address throws.
std::optional<Release> releaseFrom(const QJsonObject& feed)
{
    // "v" alone names no version.
    const QString version = withoutV(text(feed.value(QLatin1String("version"))));
    const QJsonValue windows = feed.value(QLatin1String("windows"));
    if (version.isEmpty() || !windows.isObject())
        return std::nullopt;
    const QJsonObject w = windows.toObject();
    const QString url = text(w.value(QLatin1String("url")));
    if (url.isEmpty())
        return std::nullopt;

    const QJsonValue size = w.value(QLatin1String("size"));
    // The size may be missing, but a null or a text in its place throws.
    if (!size.isUndefined() && !size.isDouble())
        throw UpdateError(QStringLiteral("The feed's package size is not a number."));
    // Checked as a double: a size past the whole numbers (1e300, NaN) has no integer form.
    if (size.isDouble() && !(size.toDouble() >= 0 && size.toDouble() <= double(maxPackage)))
        throw UpdateError(QStringLiteral("The feed's package size is out of range."));
    // Strict parsing rejects a malformed address, where the tolerant mode would try to repair it.
    const QUrl address(url, QUrl::StrictMode);
    if (!acceptableAddress(address))
        throw UpdateError(QStringLiteral("The feed's package address is not an https address."));
    const QString path = address.path(QUrl::FullyDecoded);
    // The last part of the decoded path, without any query: "/builds/Velmo%202.zip" gives "Velmo
    // 2.zip". A path ending in "/" gives nothing and is refused below.
    const QString fileName = path.mid(path.lastIndexOf('/') + 1);
    if (fileName.isEmpty())
        throw UpdateError(QStringLiteral("The feed's package address names no file."));

    // A missing size becomes 0, which installUpdate takes as unknown. The checksum may be empty
    // here; installUpdate then refuses the release.
    return Release{
        .version = version,
        .notes = text(feed.value(QLatin1String("notes"))),
        .fileName = fileName,
        .url = url,
        .size = size.isDouble() ? qint64(std::trunc(size.toDouble())) : 0,
        .sha256 = text(w.value(QLatin1String("sha256"))).toLower(),
    };
}

QList<qint64> versionParts(const QString& version)
{
    QList<qint64> parts;
    // "v1.10.0-beta+7" gives 1, 10, 0, 0, 7: a piece that is not a whole number counts as 0 but
    // keeps its place.
    for (const QString& piece : withoutV(version.trimmed()).split(QRegularExpression(QStringLiteral("[.+-]")))) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        parts.append(ok ? n : 0);
    }
    return parts;
}

// Compares part by part as numbers, so "1.10" is newer than "1.9", which a comparison of texts
// would get wrong. The shorter list is filled up with zeros: "1.2" and "1.2.0" are equal, and
// equal is not newer.
bool isNewer(const QString& candidate, const QString& current)
{
    const QList<qint64> a = versionParts(candidate);
    const QList<qint64> b = versionParts(current);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y)
            return x > y;
    }
    return false;
}

QCoro::Task<std::optional<Release>> checkForUpdate()
{
    QUrl url(feedBase() + QStringLiteral("/latest.json"));
    QUrlQuery query;
    // The changing value makes each address a new one, so a cache on the way has no stored answer
    // for it; the attribute below rules only the client's own cache.
    query.addQueryItem(QStringLiteral("t"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);

    Client http = newClient(); // one client for this one request
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = http->get(request);
    watch(reply, g_limits.feedConnectMs, g_limits.feedQuietMs);
    // Shared with the handler, which stays connected until the reply is deleted, and that can be
    // after this coroutine has ended.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        // Counts what has arrived and does not rely on an announced length. The abort is queued
        // because this runs inside one of the reply's own signals.
        if (received > maxFeed && !*tooLarge) {
            *tooLarge = true;
            abortSoon(reply);
        }
    });
    co_await reply;

    // Asked first: the abort for size also leaves the reply with an error, and would otherwise be
    // told as something else.
    if (*tooLarge)
        throw UpdateError(QStringLiteral("The feed is too large."));
    // Without a status no HTTP answer came at all, as when the name does not resolve or the
    // connection is refused.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut(reply) || !status.isValid())
        throw UpdateError(QStringLiteral("The update address did not answer."));
    const int code = status.toInt();
    if (code >= 500)
        throw UpdateError(QStringLiteral("The update address had a problem (") + QString::number(code) + ')');
    // A missing feed means that nothing is published, which is the same to the caller as being up
    // to date; other unexpected codes throw.
    if (code == 404)
        co_return std::nullopt;
    const QByteArray body = reply->readAll();
    // A 200 whose transfer broke off still carries an error, so half a feed is not parsed.
    if (code != 200 || body.isEmpty() || reply->error() != QNetworkReply::NoError)
        throw UpdateError(QStringLiteral("The update address answered ") + QString::number(code));

    QString textBody = QString::fromUtf8(body);
    if (textBody.startsWith(QChar(0xFEFF)))
        textBody.remove(0, 1);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(textBody.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw UpdateError(QStringLiteral("The feed is not JSON: ") + error.errorString());
    if (!doc.isObject())
        throw UpdateError(QStringLiteral("The feed is not a JSON object."));
    std::optional<Release> release = releaseFrom(doc.object());
    if (!release)
        co_return std::nullopt;
    const QString running = co_await currentVersion();
    if (!isNewer(release->version, running))
        co_return std::nullopt;
    co_return release;
}

QString resultFile() { return QDir(QDir::tempPath()).filePath(QStringLiteral("velmo-update-result.txt")); }

QCoro::Task<std::optional<QString>> lastUpdateProblem()
{
    QFile file(resultFile());
    if (!file.exists())
        co_return std::nullopt;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        file.close();
    }
    // Removed whatever it says, so a problem is reported once and not at every start.
    file.remove();
    // The script writes UTF-8 with a byte-order mark, which trimming leaves in place.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text = text.trimmed();
    // "ok" and an empty file give nothing. "failed: " and a reason gives the reason, the 7
    // characters of "failed:" being cut off.
    if (!text.startsWith(QLatin1String("failed:")))
        co_return std::nullopt;
    co_return text.mid(7).trimmed();
}

// Returns normally only after the script has been started and the application told to exit. The
// parameters are taken by value because the coroutine goes on using them after its caller's own
// values may be gone.
QCoro::Task<> installUpdate(Release release, std::function<void(double)> onProgress)
{
    if (release.sha256.isEmpty())
        throw UpdateError(QStringLiteral("This update carries no checksum, so it is not installed."));
    // Checked again, since a Release is a plain value and need not come from releaseFrom.
    const QUrl url(release.url, QUrl::StrictMode);
    if (!acceptableAddress(url))
        throw UpdateError(QStringLiteral("The package address is not an https address."));

    // The package and the script's working files lie in the update's own folder.
    QString folder;
    try {
        folder = files::privateTempFolder(QStringLiteral("velmo-update-files"));
    } catch (const std::runtime_error& e) {
        throw UpdateError(QString::fromUtf8(e.what())); // its reason, on screen
    }
    // The name comes from the feed, so it goes through safeName and pathInside before it is used
    // as a path.
    const QString package = files::pathInside(folder, files::safeName(release.fileName));
    // Shared with the readyRead handler, which keeps the file object until the reply is deleted.
    auto out = std::make_shared<QFile>(package);
    // Truncated, because the tail of a longer earlier download would change the digest.
    if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateError(QStringLiteral("The download could not be saved."));

    Client http = newClient();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = http->get(request);
    // The same limit before and after the first sign: only silence ends the download, so a slow
    // one may take as long as it needs.
    watch(reply, g_limits.downloadQuietMs, g_limits.downloadQuietMs);
    auto writeFailed = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 size = release.size;
    // Straight to the disk, and never past the largest package there is.
    auto written = std::make_shared<qint64>(0);
    auto take = [reply, out, writeFailed, tooLarge, written] {
        // Read even after a failure, so that data still arriving does not pile up in the reply's
        // buffer.
        const QByteArray chunk = reply->read(std::max<qint64>(0, reply->bytesAvailable()));
        if (*writeFailed || *tooLarge)
            return;
        *written += chunk.size();
        // Counted before it is written: exactly 1,073,741,824 bytes pass, and the chunk that goes
        // beyond is not saved.
        if (*written > maxPackage) {
            *tooLarge = true;
            abortSoon(reply);
        } else if (out->write(chunk) != chunk.size()) {
            *writeFailed = true;
            abortSoon(reply);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    // The total the server reports is its length header: at the end the client also reports
    // what it received as the total, which the server never said.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, onProgress, size](qint64 received, qint64) {
                         bool known = false;
                         const qint64 reported = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
                         // The server's length if it gave one, else the feed's size: 50 MB
                         // received of 200 MB reports 0.25. With neither, no progress is reported.
                         const qint64 total = known && reported >= 1 ? reported : size;
                         if (total > 0 && onProgress)
                             onProgress(double(received) / double(total));
                     });
    co_await reply;

    // The last bytes may still wait unread in the reply; one closed by an abort has nothing left
    // to give.
    if (reply->isOpen())
        take();
    // QFile buffers its writes, so a full disk may show only here.
    const bool flushed = out->flush();
    out->close();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool ok = !*writeFailed && !*tooLarge && flushed && !timedOut(reply)
        && reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() >= 200
        && status.toInt() <= 299;
    // The particular causes come before the general one, because each of those aborts also leaves
    // a network error. The partial package is removed in every case.
    if (!ok) {
        QFile::remove(package);
        if (*tooLarge)
            throw UpdateError(damaged);
        if (*writeFailed || !flushed)
            throw UpdateError(QStringLiteral("The download could not be saved."));
        if (timedOut(reply) || !status.isValid())
            throw UpdateError(QStringLiteral("The download got no answer."));
        throw UpdateError(QStringLiteral("The download failed (") + QString::number(status.toInt()) + ')');
    }
    // The reply goes with its client, so it must not be used below this line; the hashing needs no
    // connection.
    http.reset();

    const QString digest = co_await sha256Of(package);
    // The digest is taken from the file on disk, so it covers the saving as well as the transfer.
    // A package that does not match is removed and never reaches the script.
    if (digest != release.sha256) {
        QFile::remove(package);
        throw UpdateError(damaged);
    }
    replaceOnWindows(package);
}

void close()
{
    // Collected before any abort: an abort lets the waiting code run on and give up its client,
    // which changes liveClients() and would upset a walk over it.
    QList<QPointer<QNetworkReply>> replies;
    for (const QPointer<QNetworkAccessManager>& http : liveClients())
        if (http)
            for (QNetworkReply* reply : http->findChildren<QNetworkReply*>())
                replies.append(reply);
    // The guarded pointer is asked again each time, since an earlier abort may have led to this
    // reply's end.
    for (const QPointer<QNetworkReply>& reply : replies)
        if (reply && !reply->isFinished())
            reply->abort();
    // Their clients were let go as their waiters ended; they go now, each joining its thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString windowsInstallDir()
{
    // The environment first, then the known folder (the system's own answer) when it is unset.
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The script copies here wherever the running program lies, so after a success the program may
    // start from another folder than before.
    return native(base + QStringLiteral("/Programs/Velmo"));
}

QString psQuote(const QString& text)
{
    // PowerShell ends a single-quoted string at any of ' and U+2018 to U+201B; each doubled is
    // one literal character.
    QString out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (const QChar ch : text) {
        out += ch;
        // "it's" becomes 'it''s', quotes included. Without the doubling, a path with such a
        // character would end the string early and the rest would be read as commands.
        if (ch == '\'' || (ch.unicode() >= 0x2018 && ch.unicode() <= 0x201B))
            out += ch;
    }
    out += '\'';
    return out;
}

// Fills the template with the quoted paths and the process to wait for; it touches no file, so its
// text can be examined without running it.
QString installerScript(const ScriptPaths& paths, qint64 pid)
{
    // The result starts as a failure and becomes "ok" only at the end, so a script cut short is
    // reported too. It waits up to 60 s for this process, then up to 20 s for other windows,
    // closing them by force after about ten. Copying is tried ten times, two seconds apart; an
    // archive holding a single folder is copied from inside it. Once the copy has worked the new
    // program is started, even if a shortcut then fails; otherwise the old one is.
    static const char* const lines[] = {
        "$ErrorActionPreference = 'Stop'",
        "Set-Content -LiteralPath {log} -Value \"Velmo update $(Get-Date -Format s)\" -Encoding UTF8",
        "Set-Content -LiteralPath {result} -Value 'failed: the update stopped before it finished' -Encoding UTF8",
        "try { Wait-Process -Id {pid} -Timeout 60 -ErrorAction SilentlyContinue } catch { }",
        "# Any other Velmo window keeps its files locked: wait, then close it.",
        "for ($i = 0; $i -lt 20; $i++) {",
        "    $others = Get-Process -Name velmo -ErrorAction SilentlyContinue",
        "    if (-not $others) { break }",
        "    if ($i -eq 10) { $others | Stop-Process -Force -ErrorAction SilentlyContinue }",
        "    Start-Sleep -Seconds 1",
        "}",
        "Start-Sleep -Milliseconds 500",
        "$ok = $false",
        "try {",
        "    if (Test-Path -LiteralPath {unpack}) { Remove-Item -LiteralPath {unpack} -Recurse -Force }",
        "    Expand-Archive -LiteralPath {package} -DestinationPath {unpack} -Force",
        "    $from = {unpack}",
        "    $entries = @(Get-ChildItem -LiteralPath {unpack} -Force)",
        "    if ($entries.Count -eq 1 -and $entries[0].PSIsContainer) { $from = $entries[0].FullName }",
        "    [System.IO.Directory]::CreateDirectory({install}) | Out-Null",
        "    for ($i = 1; $i -le 10 -and -not $ok; $i++) {",
        "        try {",
        "            Get-ChildItem -LiteralPath $from -Force | Copy-Item -Destination {install} -Recurse -Force",
        "            $ok = $true",
        "        } catch {",
        "            Add-Content -LiteralPath {log} -Value ('copy try ' + $i + ': ' + $_.Exception.Message) -Encoding UTF8",
        "            Start-Sleep -Seconds 2",
        "        }",
        "    }",
        "    if (-not $ok) { throw 'the new files could not be copied (a Velmo file is still in use)' }",
        "    # Shortcuts on the Desktop and in the Start menu always open this folder's Velmo.",
        "    $shell = New-Object -ComObject WScript.Shell",
        "    foreach ($place in @([Environment]::GetFolderPath('Desktop'), [Environment]::GetFolderPath('Programs'))) {",
        "        $link = $shell.CreateShortcut([System.IO.Path]::Combine($place, 'Velmo.lnk'))",
        "        $link.TargetPath = {new}",
        "        $link.WorkingDirectory = {install}",
        "        $link.IconLocation = {new} + ',0'",
        "        $link.Save()",
        "    }",
        "    Set-Content -LiteralPath {result} -Value 'ok' -Encoding UTF8",
        "    Add-Content -LiteralPath {log} -Value 'done' -Encoding UTF8",
        "} catch {",
        "    Add-Content -LiteralPath {log} -Value ('failed: ' + $_.Exception.Message) -Encoding UTF8",
        "    Set-Content -LiteralPath {result} -Value ('failed: ' + $_.Exception.Message) -Encoding UTF8",
        "} finally {",
        "    if ($ok) { [System.Diagnostics.Process]::Start({new}) | Out-Null }",
        "    else { [System.Diagnostics.Process]::Start({old}) | Out-Null }",
        "}",
    };
    // The paths arrive already quoted, so the template must not put quotes around its
    // placeholders; the process number goes in bare.
    const QList<QPair<QString, QString>> values{
        {QStringLiteral("{log}"), psQuote(paths.log)},         {QStringLiteral("{result}"), psQuote(paths.result)},
        {QStringLiteral("{package}"), psQuote(paths.package)}, {QStringLiteral("{unpack}"), psQuote(paths.unpack)},
        {QStringLiteral("{install}"), psQuote(paths.install)}, {QStringLiteral("{new}"), psQuote(paths.newProgram)},
        {QStringLiteral("{old}"), psQuote(paths.oldProgram)},  {QStringLiteral("{pid}"), QString::number(pid)},
    };
    QString script;
    for (const char* line : lines) {
        // One pass per line over the template, so a path holding "{new}" stays a path.
        QString template_ = QString::fromUtf8(line);
        QString done;
        qsizetype at = 0;
        while (at < template_.size()) {
            bool replaced = false;
            // A brace that begins no known key is copied as it is, which the script's own blocks
            // such as "try {" need.
            if (template_[at] == '{') {
                for (const auto& [key, value] : values) {
                    if (QStringView(template_).mid(at).startsWith(key)) {
                        done += value;
                        // Moves past the key in the template, not past the inserted value: "{pid}"
                        // advances by 5 whatever the number's length.
                        at += key.size();
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                done += template_[at++];
        }
        script += done + '\n';
    }
    return script;
}

// A launcher with an empty `start` brings the system's own back into use.
void setLauncher(Launcher l) { g_launcher = std::move(l); }

} // namespace updates

} // namespace core

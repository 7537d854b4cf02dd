#pragma once
// Self-update: the feed that describes the latest Windows build, the version comparison, the
// outcome of the previous update, and the download and installer script that replace the
// installed program.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace core {

namespace updates {

// The latest build as the feed describes it.
struct Release {
    QString version;  // trimmed, one leading "v" or "V" removed
    QString notes;    // trimmed; lines separated by line feeds
    QString fileName; // the last segment of the package address's path, percent-decoded
    QString url;      // the package's address
    qint64 size = 0;  // bytes; 0 when the feed gives none
    QString sha256;   // lower-case hexadecimal; empty when the feed gives none
    bool operator==(const Release&) const = default;
};

// A failed check, download or installation. The message is plain English, never shown as is
// to the user (the dialog and the toasts have their own texts), except the damaged download.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// Whether this build can update itself: only the Windows app outside the test runner.
bool updatesSupported();
// Tests: force the answer (nullopt puts the rule back).
void forceSupported(std::optional<bool> supported);

// The maker's download host: $VELMO_UPDATES when it is https (or http on this machine), else
// the built-in address.
QString feedBase();

// The running version: the product version cut before its first "+" ("1.0.2+3" is "1.0.2").
QCoro::Task<QString> currentVersion();
// A newer release than the running one, or none (also when the feed answers 404). Fails
// with an UpdateError (or a JSON type error) when the feed cannot be read.
QCoro::Task<std::optional<Release>> checkForUpdate();
// The release a feed describes: none without a version, a "windows" object or its url.
// Throws UpdateError for a "size" that is not a number (or not one from 0 to 1 GiB), a url
// with no file name or one that is not https (http only on this machine).
std::optional<Release> releaseFrom(const QJsonObject& feed);
bool isNewer(const QString& candidate, const QString& current);
QList<qint64> versionParts(const QString& version);

// The file the installer script leaves behind: "velmo-update-result.txt" in the temporary
// folder, holding "ok" or "failed: <reason>".
QString resultFile();
// Why the previous update failed, or none; reading removes the record. Never fails.
QCoro::Task<std::optional<QString>> lastUpdateProblem();

// Downloads the release (reporting fractions 0..1 where a total is known), checks its digest
// and starts the installer, which ends the application. Returns only by failing: no digest
// (nothing is downloaded), a failed download (the partial file is deleted; 60 s without a
// byte (limits()) counts as no answer; the file goes straight to the disk, and one past 1 GiB is
// damaged), "The download was damaged. Try again." (the file is deleted),
// or an installer that could not be started.
QCoro::Task<> installUpdate(Release release, std::function<void(double)> onProgress);

// The end of the run: the check and the download under way end now as failed (their waiters
// resume here; a partial download is deleted), and their network clients go with their threads.
void close();

// Where the Windows app is installed: the local application data folder + "\Programs\Velmo".
QString windowsInstallDir();

// `text` as a PowerShell single-quoted string: ' and the typographic single quotes doubled.
QString psQuote(const QString& text);

// The installer script's paths, in the system's own form.
struct ScriptPaths {
    QString log;
    QString result;
    QString package;
    QString unpack;
    QString install;
    QString newProgram;
    QString oldProgram;
};
// The installer script that waits for process `pid` to end, unpacks the package over the
// install folder, renews the shortcuts and starts the new program (or the old one again).
QString installerScript(const ScriptPaths& paths, qint64 pid);

// How long the feed and the package may keep the client waiting. Real times: the tests' time
// scale never shortens them (a test that wants them short sets its own).
struct Limits {
    qint64 feedConnectMs = 10'000;   // the feed's first sign of an answer
    qint64 feedQuietMs = 15'000;     // a silence while the feed arrives
    qint64 downloadQuietMs = 60'000; // a silence while the package arrives, its start included
};
const Limits& limits();
// Limits{} puts the usual ones back.
void setLimits(const Limits& limits);

// How the installer is started and the application ended; tests put their own in.
struct Launcher {
    std::function<bool(const QString& program, const QStringList& arguments)> start;
    std::function<void(int code)> exit;
};
// An empty launcher puts the system's back.
void setLauncher(Launcher launcher);

} // namespace updates

} // namespace core

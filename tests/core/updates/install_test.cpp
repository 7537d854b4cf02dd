// The download with its progress and digest, the time-out, and the hand-over to the installer.
#include "fixture.h"

#include <QFile>

#include "support/threads.h"

using namespace core;
using namespace kit;

namespace {

using updates::Release;
using updatestest::Fixture;
using updatestest::hexDigest;
using updatestest::RawServer;

// Adds a package and a record of the progress calls. With the fixture's launcher in place a
// successful install runs to its end here: the start lands in _started and the exit code in
// _exits, and the test process lives on.
class Install : public Fixture {
protected:
    // 300004 bytes that only begin like a ZIP file. That is enough because nothing in these tests
    // unpacks it.
    QByteArray _package = QByteArray("PK\x03\x04", 4) + QByteArray(300000, 'v');
    QList<double> _reported;
    std::function<void(double)> _onProgress = [this](double p) { _reported.append(p); };

    // A size of 0 stands for a feed that gave none, as in the releases that releaseFrom builds.
    Release release(const QString& url, const QString& sha256, qint64 size = 0, const QString& fileName = "velmo.zip")
    {
        return Release{"1.4.2", "", fileName, url, size, sha256};
    }
    // A folder that doesn't exist also gives an empty list, so the checks for leftovers hold
    // whether or not the download got as far as creating it.
    QStringList folderEntries() const
    {
        return QDir(updateFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }
};

TEST_F(Install, NoDigestDownloadsNothing)
{
    _server.on("GET", "/files/velmo.zip", test::Reply::raw(_package, "application/zip"));
    auto out = test::run(updates::installUpdate(release(_server.base() + "/files/velmo.zip", ""), _onProgress));
    ASSERT_TRUE(out.failed());
    EXPECT_TRUE(out.errorAs<updates::UpdateError>().has_value());
    // Leaves a request sent late the time to reach the server before the log is counted.
    test::settle(20);
    EXPECT_EQ(_server.requests().size(), 0);
    EXPECT_TRUE(_started.isEmpty());
}

TEST_F(Install, DamagedDownloadIsDeleted)
{
    _server.on("GET", "/files/velmo.zip", test::Reply::raw(_package, "application/zip"));
    // The digest is well formed but belongs to other bytes, so the mismatch can only show once the
    // file has been fetched and hashed.
    auto out = test::run(
        updates::installUpdate(release(_server.base() + "/files/velmo.zip", hexDigest("other")), _onProgress));
    ASSERT_TRUE(out.failed());
    const auto e = out.errorAs<updates::UpdateError>();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->message, "The download was damaged. Try again.");
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(_started.isEmpty());
    EXPECT_TRUE(_exits.isEmpty());
}

TEST_F(Install, ProgressFromTheReportedTotal)
{
    _server.on("GET", "/files/velmo.zip", test::Reply::raw(_package, "application/zip"));
    // A size in the feed that disagrees is not used while the server reports a total.
    auto out = test::run(
        updates::installUpdate(release(_server.base() + "/files/velmo.zip", hexDigest(_package), 10), _onProgress));
    // With the feed's size of 10 as the total, 300004 bytes would report about 30000 instead of
    // ending at 1.0.
    ASSERT_TRUE(out.ok());
    ASSERT_FALSE(_reported.isEmpty());
    EXPECT_DOUBLE_EQ(_reported.last(), 1.0);
    // Equal neighbours are allowed; progress may pause but not go back.
    for (qsizetype i = 1; i < _reported.size(); ++i)
        EXPECT_GE(_reported[i], _reported[i - 1]);
    EXPECT_EQ(_exits, QList<int>{0});
}

TEST_F(Install, ProgressWithoutAReportedTotal)
{
    RawServer raw;
    // Without a Content-Length the body ends when the server closes the connection, so the client
    // has no total to go by.
    raw.head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\n";
    raw.body = _package;
    // The feed's size stands in for the total.
    auto sized = test::run(
        updates::installUpdate(release(raw.url("/v.zip"), hexDigest(_package), _package.size() * 2), _onProgress));
    ASSERT_TRUE(sized.ok());
    ASSERT_FALSE(_reported.isEmpty());
    // 300004 bytes received of a stated 600008. The end of the download does not lift the value to
    // 1.0.
    EXPECT_DOUBLE_EQ(_reported.last(), 0.5);

    // Neither a total nor a size: nothing is reported, and it still installs.
    _reported.clear();
    // The first install left a 0 here, and the check below expects exactly one.
    _exits.clear();
    auto unsized = test::run(updates::installUpdate(release(raw.url("/v.zip"), hexDigest(_package), 0), _onProgress));
    ASSERT_TRUE(unsized.ok());
    EXPECT_TRUE(_reported.isEmpty());
    EXPECT_EQ(_exits, QList<int>{0});
}

TEST_F(Install, SilenceEndsTheDownloadAndDeletesThePart)
{
    // Only the quiet limit is shortened. The server promises 900000 bytes, sends 1000 and keeps
    // the connection open, so neither an end of the body nor a disconnect can finish the download
    // first.
    updates::setLimits({.downloadQuietMs = 120});
    RawServer raw;
    raw.head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 900000\r\n\r\n";
    raw.body = _package.left(1000);
    raw.stall = true;
    auto out = test::run(updates::installUpdate(release(raw.url("/v.zip"), hexDigest(_package)), _onProgress));
    ASSERT_TRUE(out.failed());
    EXPECT_TRUE(out.errorAs<updates::UpdateError>().has_value());
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(_started.isEmpty());
}

// The program's end: the feed check and the download under way fail at once, the part is
// deleted, and no network thread is left.
TEST_F(Install, ClosingEndsTheCheckAndTheDownloadAndDeletesThePart)
{
    // Declared before the two operations, so it is destroyed after them and stays up for as long
    // as they exist.
    RawServer raw;
    raw.head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 900000\r\n\r\n";
    raw.body = _package.left(1000);
    raw.stall = true;
    _server.on("GET", "/latest.json", test::Reply::none());
    // start returns while the operation is still running, where run would wait for its end.
    // Neither server ever completes its answer, so only close() can end the two.
    auto download = test::start(updates::installUpdate(release(raw.url("/v.zip"), hexDigest(_package)), _onProgress));
    auto check = test::start(updates::checkForUpdate());
    // The part is open in its folder, and the feed was asked for.
    ASSERT_TRUE(test::waitUntil([&] { return !folderEntries().isEmpty() && _server.requests().size() == 1; }));
    updates::close();
    // Nothing waits between close() and this check, so both must have failed by the time close()
    // returns. A failure delivered later by the event loop would be too late.
    ASSERT_TRUE(download->done && check->done) << "ended inside close()";
    EXPECT_TRUE(download->errorAs<updates::UpdateError>().has_value());
    EXPECT_TRUE(check->errorAs<updates::UpdateError>().has_value());
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(test::noNetworkThreadWithin()) << test::networkThreads().join(", ").toStdString();
    EXPECT_TRUE(_started.isEmpty());
}

// A 404 for the feed means no newer release, but for the package it is a failure, and the error's
// body must not stay behind as a file.
TEST_F(Install, FailedDownloadLeavesNothing)
{
    _server.on("GET", "/files/velmo.zip", test::Reply::error(404, "Gone"));
    auto out = test::run(
        updates::installUpdate(release(_server.base() + "/files/velmo.zip", hexDigest(_package)), _onProgress));
    ASSERT_TRUE(out.failed());
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(_started.isEmpty());
}

TEST_F(Install, HandsTheScriptToPowerShellAndEnds)
{
    _server.on("GET", "/files/velmo.zip", test::Reply::raw(_package, "application/zip"));
    // A name from the feed that tries to leave the update's folder stays inside it.
    auto out = test::run(updates::installUpdate(
        release(_server.base() + "/files/velmo.zip", hexDigest(_package), 0, "..\\../velmo.zip"), _onProgress));
    ASSERT_TRUE(out.ok());
    const QString script = QDir(updateFolder()).filePath("velmo-update.ps1");
    // The order matters as well as the content: PowerShell hands whatever follows the -File path
    // to the script as arguments, so the options have to come before it.
    EXPECT_EQ(_started,
              (QStringList{"powershell", "-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
                           script}));
    EXPECT_EQ(_exits, QList<int>{0});
    // Each slash and backslash becomes an underscore and the dots stay: "..\" and "../" both turn
    // into ".._", which leaves one plain file name.
    const QString packagePath = QDir(updateFolder()).filePath(".._.._velmo.zip");
    QFile saved(packagePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The package must outlive installUpdate, because the script unpacks it only after this
    // process has ended.
    EXPECT_EQ(saved.readAll(), _package);

    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Windows PowerShell reads a script without this mark in the system's ANSI code page, which
    // would garble paths with letters such as é.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Ties the script to the paths really used on disk; its full wording is checked in
    // script_test.cpp.
    EXPECT_TRUE(text.contains("Expand-Archive -LiteralPath " + updates::psQuote(packagePath) + " -DestinationPath "
                              + updates::psQuote(QDir(updateFolder()).filePath("velmo-update")) + " -Force"));
    EXPECT_TRUE(text.contains("Set-Content -LiteralPath " + updates::psQuote(updates::resultFile()) + " -Value 'ok'"));
    // The space after the number keeps a longer process id that begins with the same digits from
    // matching.
    EXPECT_TRUE(text.contains("Wait-Process -Id " + QString::number(QCoreApplication::applicationPid()) + " "));
}

TEST_F(Install, AnInstallerThatCannotStartFails)
{
    // Replaces the launcher from SetUp with one that reports a failed start but still records
    // exits. The program must stay open then, since no installer is there to start it again.
    updates::setLauncher(
        {[](const QString&, const QStringList&) { return false; }, [this](int c) { _exits.append(c); }});
    _server.on("GET", "/files/velmo.zip", test::Reply::raw(_package, "application/zip"));
    auto out = test::run(
        updates::installUpdate(release(_server.base() + "/files/velmo.zip", hexDigest(_package)), _onProgress));
    ASSERT_TRUE(out.failed());
    EXPECT_TRUE(_exits.isEmpty());
}

} // namespace

// The feed, the version rules, the release a feed describes and the previous update's outcome.
#include "fixture.h"

#include "data/reads/derived.h"
#include "velmo_version.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace core;
using namespace data::reads;
using namespace kit;

namespace {

using updates::Release;
using updatestest::Fixture;

// versionParts trims the text, drops one leading v of either case and cuts at dots, plus and
// hyphen. A piece that is not a whole number counts as 0 but keeps its place, so "1.4.2-beta" has
// four parts. "vv1" loses one v, and the "v1" that remains reads as 0.
TEST(Versions, Parts)
{
    // Empty text gives a single 0, not an empty list. 20250101123 is above 2147483647, the largest
    // 32-bit int, so the parts have to be qint64.
    const QList<QPair<QString, QList<qint64>>> rows{
        {"v1.4.2+17", {1, 4, 2, 17}},
        {"1.4.2-beta", {1, 4, 2, 0}},
        {" V2 ", {2}},
        {"1..3", {1, 0, 3}},
        {"", {0}},
        {"vv1", {0}},
        {"2025.1.20250101123", {2025, 1, 20250101123LL}},
        {"1.x.3", {1, 0, 3}},
    };
    for (const auto& [text, parts] : rows)
        EXPECT_EQ(updates::versionParts(text), parts) << text.toStdString();
}

// The comparison goes part by part as numbers, with absent parts taken as 0: "1.4" and "1.4.0" tie
// in both directions, and "1.10" beats "1.9" because 10 > 9, though it sorts lower as text.
TEST(Versions, Newer)
{
    struct Row {
        QString candidate, current;
        bool newer;
    };
    // "1.4.2-1" reads as 1, 4, 2, 1 and beats 1, 4, 2, while "-beta" adds only a 0 and ties.
    // "junk" reads as 0 and so is not newer than "0".
    const QList<Row> rows{
        {"1.4", "1.4.0", false},        {"1.4.0", "1.4", false},      {"1.10", "1.9", true},
        {"1.9", "1.10", false},         {"1.4.0+3", "1.4.0+2", true}, {"V2", "1.9.9", true},
        {"1.4.2-beta", "1.4.2", false}, {"1.4.2-1", "1.4.2", true},   {"1.0.2+3", "1.0.2", true},
        {"1.0.2", "1.0.2", false},      {"v1.0.3", "1.0.2", true},    {"junk", "0", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(updates::isNewer(r.candidate, r.current), r.newer)
            << r.candidate.toStdString() << " vs " << r.current.toStdString();
}

TEST(Versions, RunningVersionIsCutAtThePlus)
{
    auto out = test::run(updates::currentVersion());
    ASSERT_TRUE(out.ok());
    // section gives the text before the first plus, or the whole text when there is none, so the
    // expectation holds with or without a build number in VELMO_VERSION.
    EXPECT_EQ(*out.value, QString(VELMO_VERSION).section('+', 0, 0));
    EXPECT_FALSE(out.value->contains('+'));
}

TEST(Versions, AppVersionProviderGivesTheRunningVersion)
{
    platform::state::Container c;
    // The value comes asynchronously. The subscription stays in scope to the end of the test, so
    // the provider has a listener while the wait below polls for its value.
    auto sub = c.listen(appVersionProvider, [](const platform::state::Async<QString>&) {});
    ASSERT_TRUE(test::waitUntil([&] { return c.read(appVersionProvider).hasValue(); }));
    EXPECT_EQ(c.read(appVersionProvider).value(), *test::run(updates::currentVersion()).value);
}

TEST(Versions, NotSupportedHere)
{
    // Neither under the test runner nor on Linux, where the Windows package cannot go in.
    EXPECT_FALSE(updates::updatesSupported());
    updates::forceSupported(true);
    EXPECT_TRUE(updates::updatesSupported());
    // This suite does not use the fixture, whose TearDown would undo the override. Left in place,
    // it would carry over into later tests of the same process.
    updates::forceSupported(std::nullopt);
}

// Gives a "windows" object that is valid by itself, so a row spells out only what it varies.
// insert replaces an existing key, so `extra` can also override the url.
QJsonObject windows(const QJsonObject& extra = {})
{
    QJsonObject w{{"url", "https://dl.example/files/velmo-1.4.2.zip"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        w.insert(it.key(), it.value());
    return w;
}

// Three outcomes are kept apart: a release, no release when the version, the windows object or its
// url is missing or blank, and an UpdateError when a value is there but can't be used, such as a
// negative size.
TEST(ReleaseFrom, Table)
{
    struct Row {
        const char* name;
        QJsonObject feed;
        std::optional<Release> release; // nullopt: none
        // Looked at before `release`, which a failing row leaves at nullopt.
        bool fails = false;
    };
    // The cleaned-up form of the first row: version without spaces and v, notes trimmed, digest
    // trimmed and in lower case, size 1234.9 cut to 1234, and the file name taken from the end of
    // the url's path.
    const Release full{"1.4.2", "Faster sync", "velmo-1.4.2.zip", "https://dl.example/files/velmo-1.4.2.zip",
                       1234,    "abcdef"};
    // The file name is percent-decoded and has no query, while the url keeps both as sent. A size
    // of 1e300 matters because converting a double beyond the integer's range is undefined in C++;
    // 2e9 would still fit in 32 bits, so that row needs a lower limit.
    const QList<Row> rows{
        {"everything",
         {{"version", " v1.4.2 "},
          {"notes", "  Faster sync \n"},
          {"windows", windows({{"size", 1234.9}, {"sha256", " ABCDEF "}})},
          {"other", 1}},
         full},
        {"only the required keys",
         {{"version", "1.4.2"}, {"windows", windows()}},
         Release{"1.4.2", "", "velmo-1.4.2.zip", "https://dl.example/files/velmo-1.4.2.zip", 0, ""}},
        {"a number as version",
         {{"version", 2}, {"windows", windows()}},
         Release{"2", "", "velmo-1.4.2.zip", "https://dl.example/files/velmo-1.4.2.zip", 0, ""}},
        {"one v only",
         {{"version", "vv3"}, {"windows", windows()}},
         Release{"v3", "", "velmo-1.4.2.zip", "https://dl.example/files/velmo-1.4.2.zip", 0, ""}},
        {"percent-decoded file name",
         {{"version", "1"}, {"windows", QJsonObject{{"url", " https://dl.example/a/velmo%20setup.zip?x=1 "}}}},
         Release{"1", "", "velmo setup.zip", "https://dl.example/a/velmo%20setup.zip?x=1", 0, ""}},
        {"no version", {{"windows", windows()}}, std::nullopt},
        {"blank version", {{"version", "  "}, {"windows", windows()}}, std::nullopt},
        {"no windows", {{"version", "1.4.2"}}, std::nullopt},
        {"windows not an object", {{"version", "1.4.2"}, {"windows", "x"}}, std::nullopt},
        {"no url", {{"version", "1.4.2"}, {"windows", QJsonObject{{"size", 3}}}}, std::nullopt},
        {"empty url", {{"version", "1.4.2"}, {"windows", QJsonObject{{"url", " "}}}}, std::nullopt},
        {"size not a number", {{"version", "1.4.2"}, {"windows", windows({{"size", "big"}})}}, std::nullopt, true},
        {"size past any integer", {{"version", "1.4.2"}, {"windows", windows({{"size", 1e300}})}}, std::nullopt, true},
        {"negative size", {{"version", "1.4.2"}, {"windows", windows({{"size", -1}})}}, std::nullopt, true},
        {"size past a package", {{"version", "1.4.2"}, {"windows", windows({{"size", 2e9}})}}, std::nullopt, true},
        {"url without a file",
         {{"version", "1.4.2"}, {"windows", QJsonObject{{"url", "https://dl.example/files/"}}}},
         std::nullopt,
         true},
        {"plain http elsewhere",
         {{"version", "1.4.2"}, {"windows", QJsonObject{{"url", "http://dl.example/v.zip"}}}},
         std::nullopt,
         true},
        {"another scheme",
         {{"version", "1.4.2"}, {"windows", QJsonObject{{"url", "file:///C:/v.zip"}}}},
         std::nullopt,
         true},
        {"plain http on this machine",
         {{"version", "1"}, {"windows", QJsonObject{{"url", "http://127.0.0.1:9/v.zip"}}}},
         Release{"1", "", "v.zip", "http://127.0.0.1:9/v.zip", 0, ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.fails) {
            EXPECT_THROW(updates::releaseFrom(r.feed), updates::UpdateError);
            // Goes on before the comparison below, where the same call would throw again, this
            // time out of the test.
            continue;
        }
        EXPECT_EQ(updates::releaseFrom(r.feed), r.release);
    }
}

// Gives these tests their own suite name on top of the shared set-up. GoogleTest builds a new
// object for each test, so server, folder and recorded starts begin fresh.
class Feed : public Fixture {};

// Takes whole replies through checkForUpdate, which adds what the releaseFrom table can't show:
// the HTTP status, the raw bytes and the comparison with the running version.
TEST_F(Feed, Table)
{
    const QString url = "https://dl.example/files/velmo-1.4.2.zip";
    const QByteArray good = QJsonDocument(QJsonObject{{"version", "v1.4.2"},
                                                      {"notes", "- Faster"},
                                                      {"windows", QJsonObject{{"url", url}, {"sha256", "AA"}}}})
                                .toJson();
    const Release offered{"1.4.2", "- Faster", "velmo-1.4.2.zip", url, 0, "aa"};
    // Takes a QJsonValue so that a row can put a JSON number in the feed as well as a string.
    auto versioned = [&](const QJsonValue& version) {
        return QJsonDocument(QJsonObject{{"version", version}, {"windows", QJsonObject{{"url", url}}}}).toJson();
    };
    struct Row {
        const char* name;
        test::Reply reply;
        std::optional<Release> release;
        bool fails = false;
        // Compared only when set; a failing row without it accepts any failure.
        QString message = {};
    };
    // A 404 is a good answer meaning no release, while 204 and an empty 200 fail. "1.0.2" not
    // offered and "1.0.2+3" offered hold together only while the running version, cut at its plus,
    // is at least 1.0.2 and below 1.0.2+3; a version bump needs new rows here.
    const QList<Row> rows{
        {"good", test::Reply::raw(good, "application/json"), offered},
        {"byte-order mark", test::Reply::raw("\xEF\xBB\xBF" + good, "text/plain"), offered},
        {"404: no newer release", test::Reply::withStatus(404), std::nullopt},
        {"not newer", test::Reply::raw(versioned("1.0.2")), std::nullopt},
        {"equal after the cut", test::Reply::raw(versioned("1.0.2+3")),
         Release{"1.0.2+3", "", "velmo-1.4.2.zip", url, 0, ""}},
        {"older", test::Reply::raw(versioned("0.9")), std::nullopt},
        {"number", test::Reply::raw(versioned(2)), Release{"2", "", "velmo-1.4.2.zip", url, 0, ""}},
        {"missing windows", test::Reply::json(QJsonObject{{"version", "9"}}), std::nullopt},
        {"missing version", test::Reply::json(QJsonObject{{"windows", QJsonObject{{"url", url}}}}), std::nullopt},
        {"503", test::Reply::error(503, "Down"), std::nullopt, true},
        {"500 without a body", test::Reply::withStatus(500), std::nullopt, true},
        {"broken body", test::Reply::raw("{\"version\": ", "application/json"), std::nullopt, true},
        {"not an object", test::Reply::json(QJsonArray{1, 2}), std::nullopt, true},
        {"200 without a body", test::Reply::withStatus(200), std::nullopt, true, "The update address answered 200"},
        {"403", test::Reply::error(403, "No"), std::nullopt, true, "The update address answered 403"},
        {"204", test::Reply::withStatus(204), std::nullopt, true, "The update address answered 204"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one server, so without this the count of one request would fail from the
        // second row on.
        _server.clearLog();
        _server.on("GET", "/latest.json", r.reply);
        auto out = test::run(updates::checkForUpdate());
        ASSERT_TRUE(out.done);
        ASSERT_EQ(_server.count("GET", "/latest.json"), 1);
        const test::Request sent = _server.requests().at(0);
        // A missing "t" becomes an empty string, which doesn't parse as a number either, so this
        // one flag covers both an absent and a non-numeric value.
        bool digits = false;
        sent.query("t").value_or("").toLongLong(&digits);
        EXPECT_TRUE(digits);
        if (r.fails) {
            EXPECT_TRUE(out.failed());
            if (!r.message.isEmpty()) {
                const auto e = out.errorAs<updates::UpdateError>();
                ASSERT_TRUE(e.has_value());
                EXPECT_EQ(e->message, r.message);
            }
            continue;
        }
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(*out.value, r.release);
    }
}

TEST_F(Feed, NoAnswerFails)
{
    // Short limits keep the wait brief. Fields not named here keep their defaults, and TearDown
    // resets them all.
    updates::setLimits({.feedConnectMs = 75, .feedQuietMs = 75});
    _server.on("GET", "/latest.json", test::Reply::none());
    auto out = test::run(updates::checkForUpdate());
    ASSERT_TRUE(out.failed());
    EXPECT_TRUE(out.errorAs<updates::UpdateError>().has_value());
}

TEST_F(Feed, AFeedPastItsCapIsRefusedBeforeItEnds)
{
    // A feed that never ends: only its size cap (1 MiB) stops it.
    _server.on("GET", "/latest.json", test::Reply::stream(QByteArray(64 * 1024, ' '), 0));
    auto out = test::run(updates::checkForUpdate(), 20000);
    ASSERT_TRUE(out.failed());
    const auto e = out.errorAs<updates::UpdateError>();
    ASSERT_TRUE(e.has_value());
    // Other feed failures are UpdateErrors too, so only the message shows that the cap ended this
    // one.
    EXPECT_EQ(e->message, "The feed is too large.");
}

TEST_F(Feed, LastProblemIsReadOnceAndRemoved)
{
    struct Row {
        QByteArray file;
        std::optional<QString> problem;
    };
    // Windows PowerShell writes UTF-8 with a byte-order mark and ends the line, so both must be
    // stripped. The mark stands in a literal of its own because a hex escape would swallow the
    // "fa" of "failed". A bare "failed:" is still a problem, with empty text, and not the same as
    // none.
    const QList<Row> rows{
        {"failed: the update stopped before it finished", "the update stopped before it finished"},
        {"\xEF\xBB\xBF"
         "failed: Zugriff verweigert \xE2\x80\x93 Jos\xC3\xA9\r\n",
         "Zugriff verweigert – José"},
        {"ok", std::nullopt},
        {"\xEF\xBB\xBFok\r\n", std::nullopt},
        {"something else", std::nullopt},
        {"failed:", ""},
    };
    for (const Row& r : rows) {
        writeResult(r.file);
        auto first = test::run(updates::lastUpdateProblem());
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(*first.value, r.problem) << r.file.toStdString();
        // Holds for the "ok" and unknown rows too: the file goes whatever it says. The second read
        // then finds no file and must succeed with no problem.
        EXPECT_FALSE(QFile::exists(updates::resultFile()));
        auto again = test::run(updates::lastUpdateProblem());
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again.value, std::nullopt);
    }
}

TEST_F(Feed, ResultFileLiesInTheTemporaryFolderItself)
{
    // resultFile() follows TMPDIR, which SetUp points at _temp. The file lies beside the folder
    // that updateFolder() names, not inside it.
    EXPECT_EQ(updates::resultFile(), QDir(_temp.path()).filePath("velmo-update-result.txt"));
}

} // namespace

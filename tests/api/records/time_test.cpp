// The grammar of instants and days, in whatever zone the test runs under.
#include "api/models/record_error.h"
#include "api/models/time.h"
#include "table.h"

#include <QTimeZone>

using namespace api::models;
using namespace recordtest;

namespace {

// One text and what both parsers must make of it. The prefix of `expect` picks the branch taken in
// GrammarOfInstants.
struct TimeCase {
    const char* text;
    // "utc <ISO>" for a text with a zone (the instant), "local <ISO>" for one without (the wall
    // clock read back), or "!format".
    const char* expect;
};

// An offset is subtracted to get UTC: 18:30:00,5+0530 gives 13:00:00.500, and 18:30-05 gives
// 23:30. In 00:15-00:30 the sign must count although the offset's hours are zero, which gives
// 00:45. Digits beyond milliseconds are cut, so .1234567 becomes .123. Basic and extended forms
// may be mixed, and a small "z" passes, but a small "t" doesn't, nor does a zone after a bare day.
const TimeCase timeCases[] = {
    {"2024-03-05", "local 2024-03-05T00:00:00.000"},
    {"20240305", "local 2024-03-05T00:00:00.000"},
    {"+002024-03-05", "local 2024-03-05T00:00:00.000"},
    {"2024-0305", "local 2024-03-05T00:00:00.000"},
    {"2024-03-05 18:30", "local 2024-03-05T18:30:00.000"},
    {"2024-03-05T18", "local 2024-03-05T18:00:00.000"},
    {"2024-03-05T1830", "local 2024-03-05T18:30:00.000"},
    {"2024-03-05T18:3005", "local 2024-03-05T18:30:05.000"},
    {"2024-03-05T18:30:05.5", "local 2024-03-05T18:30:05.500"},
    {"2024-02-29T23:59:59", "local 2024-02-29T23:59:59.000"},
    {"2024-03-05T18:30:00Z", "utc 2024-03-05T18:30:00.000Z"},
    {"2024-03-05T18:30:00z", "utc 2024-03-05T18:30:00.000Z"},
    {"20240305T183000Z", "utc 2024-03-05T18:30:00.000Z"},
    {"2024-03-05T18:30 Z", "utc 2024-03-05T18:30:00.000Z"},
    {"2024-03-05T18:30:00,5+0530", "utc 2024-03-05T13:00:00.500Z"},
    {"2024-03-05T18:30:00 +05:30", "utc 2024-03-05T13:00:00.000Z"},
    {"2024-03-05T18:30:00.1234567-05", "utc 2024-03-05T23:30:00.123Z"},
    {"2024-03-05T00:15-00:30", "utc 2024-03-05T00:45:00.000Z"},
    {"2024-12-31T23:00:00-02:00", "utc 2025-01-01T01:00:00.000Z"},

    {"", "!format"},
    {"05/03/2024", "!format"},
    {"2024-3-5", "!format"},
    {"24-03-05", "!format"},
    {"2024-03-05Z", "!format"},
    {"2024-03-05t18:30", "!format"},
    {"2024-03-05T", "!format"},
    {"2024-03-05 ", "!format"},
    {" 2024-03-05", "!format"},
    {"2024-03-05\n", "!format"},
    {"2024-03-05T18:3", "!format"},
    {"2024-03-05T18:30:00.", "!format"},
    {"2024-03-05T18:30:00+5", "!format"},
    {"2024-03-05T18:30:00+05:3", "!format"},
    {"2024-03-05T18:30:00 UTC", "!format"},
    {"\u0662\u0660\u0662\u0664-\u0660\u0663-\u0660\u0665", "!format"}, // Arabic-Indic digits
    // Out of range: rejected, not rolled over.
    {"2024-02-30", "!format"},
    {"2023-02-29", "!format"},
    {"2024-13-01", "!format"},
    {"2024-00-10", "!format"},
    {"2024-03-00", "!format"},
    {"2024-03-05T24:00", "!format"},
    {"2024-03-05T18:60", "!format"},
    {"2024-03-05T18:30:60", "!format"},
    {"2024-03-05T18:30:00+24:00", "!format"},
    {"2024-03-05T18:30:00+05:60", "!format"},
};

// Names the zone in failure messages and selects the expectations that hold in one zone only.
QString zoneId() { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }

} // namespace

TEST(Time, GrammarOfInstants)
{
    for (const TimeCase& c : timeCases) {
        // The zone is part of the trace because a row may fail in one zone and pass in another.
        SCOPED_TRACE(std::string("\"") + c.text + "\" in " + zoneId().toStdString());
        const QJsonValue v = QString::fromUtf8(c.text);
        const QString expect = QString::fromUtf8(c.expect);
        if (expect == u"!format") {
            // The value is parsed on its own and not under a key, so the error's path must be
            // empty. parseDay has to refuse the same texts as parseTime.
            EXPECT_TRUE(throwsAt([&] { parseTime(v); }, QString(), RecordError::Kind::Format, true));
            EXPECT_TRUE(throwsAt([&] { parseDay(v); }, QString(), RecordError::Kind::Format, true));
            continue;
        }
        const QDateTime t = parseTime(v);
        ASSERT_TRUE(t.isValid());
        // Read back, the fields are the machine's wall clock.
        const QDateTime local = t.toLocalTime();
        // Converting to local time must not change the fields. It would if the result were kept in
        // UTC or with the text's offset on a machine in another zone.
        EXPECT_EQ(t.date(), local.date());
        EXPECT_EQ(t.time(), local.time());
        if (expect.startsWith(u"utc ")) {
            // Skips the four characters of "utc " and compares the instant, whatever the local
            // zone is.
            EXPECT_EQ(t.toUTC().toString(Qt::ISODateWithMs), expect.mid(4));
        } else {
            // Skips the six characters of "local " and compares the wall clock without converting
            // it.
            EXPECT_EQ(t.toString("yyyy-MM-ddTHH:mm:ss.zzz"), expect.mid(6));
            // Without a zone the day is the text's day: same as parseDay.
            EXPECT_EQ(parseDay(v), t.date());
        }
    }
}

TEST(Time, OnlyTextsAreTimes)
{
    // The number has the digits of 20240305, which is a valid day as text. As a number it must be
    // refused.
    for (const QJsonValue& v : {QJsonValue(), QJsonValue(QJsonValue::Null), QJsonValue(20240305), QJsonValue(true),
                                QJsonValue(QJsonObject()), QJsonValue(QJsonArray())}) {
        // A value that isn't text is a type error, kept apart from the format error of a text that
        // can't be parsed.
        EXPECT_TRUE(throwsAt([&] { parseTime(v); }, QString(), RecordError::Kind::Type, true));
        EXPECT_TRUE(throwsAt([&] { parseDay(v); }, QString(), RecordError::Kind::Type, true));
    }
}

TEST(Time, DaysAreTheTextsDayInEveryZone)
{
    EXPECT_EQ(parseDay(QStringLiteral("2024-03-05")), QDate(2024, 3, 5));
    // The time of day is dropped and can't push the day forward.
    EXPECT_EQ(parseDay(QStringLiteral("2024-03-05T23:30:00")), QDate(2024, 3, 5));
    EXPECT_EQ(parseDay(QStringLiteral("2025-03-30")), QDate(2025, 3, 30));
    // A year may have more than four digits, even without a leading sign.
    EXPECT_EQ(parseDay(QStringLiteral("123456-01-02")), QDate(123456, 1, 2));
    // ISO year 0 is 1 BC.
    EXPECT_EQ(parseDay(QStringLiteral("0000-01-01")), QDate(-1, 1, 1));
    // A zoned text is not moved into the local zone: its UTC day.
    EXPECT_EQ(parseDay(QStringLiteral("2024-03-05T23:30:00-05:00")), QDate(2024, 3, 6));
}

TEST(Time, InstantsAreLocalWallClock)
{
    const QDateTime t = parseTime(QStringLiteral("2024-03-05T18:30:00Z"));
    // Holds in every zone, as both sides are the same instant in local time.
    EXPECT_EQ(t, QDateTime(QDate(2024, 3, 5), QTime(18, 30), Qt::UTC).toLocalTime());
    // Concrete numbers for one zone: 18:30 UTC plus 5:30 is midnight, so the date moves on as
    // well. Elsewhere this part doesn't run.
    if (zoneId() == u"Asia/Kolkata") {
        EXPECT_EQ(t.date(), QDate(2024, 3, 6));
        EXPECT_EQ(t.time(), QTime(0, 0));
    }
}

TEST(Time, ClockChangeGapMovesForward)
{
    // 02:30 does not exist on these days in Berlin and in New York.
    const struct {
        const char* text;
        const char16_t* zoneWithGap;
    } cases[] = {{"2025-03-30T02:30:00", u"Europe/Berlin"}, {"2025-03-09T02:30:00", u"America/New_York"}};
    // Both texts are read in whatever zone is set; the zone in the table only decides which time
    // is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + zoneId().toStdString());
        const QDateTime t = parseTime(QString::fromUtf8(c.text));
        ASSERT_TRUE(t.isValid());
        // The clock jumps from 02:00 to 03:00, so the missing 02:30 becomes 03:30 in the zone
        // named. In other zones 02:30 is expected unchanged.
        EXPECT_EQ(t.time(), zoneId() == c.zoneWithGap ? QTime(3, 30) : QTime(2, 30));
        // The shift of an hour must not change the day.
        EXPECT_EQ(t.date(), parseDay(QString::fromUtf8(c.text)));
    }
}

/*
 * Checks the texts that core::format makes from dates, instants and times of day: day names, near
 * days, stamps, ages and clock times. The tests walk tables of wall-clock rows built with at() and
 * send instants through forms(), so a function that reads an instant's own date or hour without
 * turning it into local time first fails. Where a text depends on the present, now is either
 * passed as an argument or set with fixClock(), which has to come before the calls that read it.
 * The fixture's TearDown() hands setClock() a null clock after each test.
 */
#include "core/format.h"
#include "settings.h"

using namespace Qt::StringLiterals;
using namespace core;

// Clock changes in the zones the tests run under: Berlin springs forward on 30 March 2025 and
// falls back on 26 October 2025, New York springs forward on 9 March 2025. Rows around them hold
// in every zone; in the zone that changes, they catch days counted as elapsed hours.

TEST_P(Formatting, DayNamesComeFromTheTables)
{
    // day() leaves the year off for the current year, so without a fixed 2025 these rows would
    // change with the year the tests run in.
    fixClock(at(2025, 6, 15));
    struct Case {
        QDate date;
        QString day;
        QString longDay;
    };
    // Seven days in a row from Monday 3 March cover the weekday names, and the other 2025 rows add
    // the eleven remaining months.
    const Case cases[] = {
        {QDate(2025, 3, 3), u"Mon 3 Mar"_s, u"Monday 3 March"_s},
        {QDate(2025, 3, 4), u"Tue 4 Mar"_s, u"Tuesday 4 March"_s},
        {QDate(2025, 3, 5), u"Wed 5 Mar"_s, u"Wednesday 5 March"_s},
        {QDate(2025, 3, 6), u"Thu 6 Mar"_s, u"Thursday 6 March"_s},
        {QDate(2025, 3, 7), u"Fri 7 Mar"_s, u"Friday 7 March"_s},
        {QDate(2025, 3, 8), u"Sat 8 Mar"_s, u"Saturday 8 March"_s},
        {QDate(2025, 3, 9), u"Sun 9 Mar"_s, u"Sunday 9 March"_s},
        {QDate(2025, 1, 1), u"Wed 1 Jan"_s, u"Wednesday 1 January"_s},
        {QDate(2025, 2, 1), u"Sat 1 Feb"_s, u"Saturday 1 February"_s},
        {QDate(2025, 4, 1), u"Tue 1 Apr"_s, u"Tuesday 1 April"_s},
        {QDate(2025, 5, 1), u"Thu 1 May"_s, u"Thursday 1 May"_s},
        {QDate(2025, 6, 1), u"Sun 1 Jun"_s, u"Sunday 1 June"_s},
        {QDate(2025, 7, 1), u"Tue 1 Jul"_s, u"Tuesday 1 July"_s},
        {QDate(2025, 8, 1), u"Fri 1 Aug"_s, u"Friday 1 August"_s},
        {QDate(2025, 9, 1), u"Mon 1 Sep"_s, u"Monday 1 September"_s},
        {QDate(2025, 10, 1), u"Wed 1 Oct"_s, u"Wednesday 1 October"_s},
        {QDate(2025, 11, 1), u"Sat 1 Nov"_s, u"Saturday 1 November"_s},
        {QDate(2025, 12, 31), u"Wed 31 Dec"_s, u"Wednesday 31 December"_s},
        // A year only for day(), and only when it is not the current one.
        {QDate(2024, 3, 5), u"Tue 5 Mar 2024"_s, u"Tuesday 5 March"_s},
        {QDate(2026, 1, 1), u"Thu 1 Jan 2026"_s, u"Thursday 1 January"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(format::day(c.date), c.day);
        EXPECT_EQ(format::longDay(c.date), c.longDay);
        // Half past eleven at night is where zones disagree about the date: in New York, 23:30 on
        // 5 March is 04:30 UTC on the 6th, so the UTC form names the wrong day unless it is made
        // local first.
        for (const QDateTime& instant : forms(QDateTime(c.date, QTime(23, 30)))) {
            EXPECT_EQ(format::day(instant), c.day);
            EXPECT_EQ(format::longDay(instant), c.longDay);
        }
    }
}

TEST_P(Formatting, DayShowsTheYearOnlyWhenItIsNotNows)
{
    struct Case {
        QDateTime now;
        QDate date;
        QString expected;
    };
    // The calendar year decides, not the distance: a minute before midnight on 31 December 2025
    // the next day already shows 2026, and two minutes later the day just gone shows 2025.
    const Case cases[] = {
        {at(2025, 6, 1), QDate(2025, 3, 5), u"Wed 5 Mar"_s},
        {at(2025, 6, 1), QDate(2024, 3, 5), u"Tue 5 Mar 2024"_s},
        {at(2025, 12, 31, 23, 59), QDate(2026, 1, 1), u"Thu 1 Jan 2026"_s},
        {at(2026, 1, 1, 0, 1), QDate(2025, 12, 31), u"Wed 31 Dec 2025"_s},
        {at(2026, 1, 1, 0, 1), QDate(2026, 1, 1), u"Thu 1 Jan"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // The clock still holds the row before, so the argument has to win over it. In the fourth
        // row the clock says 2025 while now is 2026, and 31 December 2025 gets its year only if
        // now is used.
        for (const QDateTime& now : forms(c.now))
            EXPECT_EQ(format::day(c.date, now), c.expected);
        // Without a second argument the present comes from the clock, and the text has to be the
        // same.
        fixClock(c.now);
        EXPECT_EQ(format::day(c.date), c.expected);
    }
}

TEST_P(Formatting, NearDaysCountCalendarDays)
{
    struct Case {
        QDateTime now;
        QDateTime value;
        // Positive when the value lies ahead of now, negative when it lies behind.
        qint64 days;
        QString near;
    };
    // Only -1, 0 and 1 have words; from two days out the text is that of day(), with its year when
    // it differs from now's. Midnights are counted, not hours: in Berlin, 29 March 12:00 to 5
    // April 9:00 is 164 hours, less than seven times 24, and still 7 days.
    const Case cases[] = {
        {at(2025, 3, 12), at(2025, 3, 12, 0, 0), 0, u"today"_s},
        {at(2025, 3, 12), at(2025, 3, 12, 23, 59, 59), 0, u"today"_s},
        {at(2025, 3, 12), at(2025, 3, 13, 0, 0), 1, u"tomorrow"_s},
        {at(2025, 3, 12), at(2025, 3, 11, 23, 59, 59), -1, u"yesterday"_s},
        {at(2025, 3, 12), at(2025, 3, 14), 2, u"Fri 14 Mar"_s},
        {at(2025, 3, 12), at(2025, 3, 10), -2, u"Mon 10 Mar"_s},
        {at(2025, 3, 12), at(2024, 3, 12), -365, u"Tue 12 Mar 2024"_s},
        {at(2025, 3, 12), at(2026, 3, 12), 365, u"Thu 12 Mar 2026"_s},
        // Noon tomorrow, one second either side of midnight.
        {at(2025, 3, 12, 23, 59, 59), at(2025, 3, 13, 12, 0), 1, u"tomorrow"_s},
        {at(2025, 3, 13, 0, 0, 1), at(2025, 3, 13, 12, 0), 0, u"today"_s},
        // Days of 23 and 25 hours are still one day.
        {at(2025, 3, 30, 12, 0), at(2025, 3, 31, 12, 0), 1, u"tomorrow"_s},
        {at(2025, 3, 31, 8, 0), at(2025, 3, 30, 20, 0), -1, u"yesterday"_s},
        {at(2025, 3, 29, 12, 0), at(2025, 4, 5, 9, 0), 7, u"Sat 5 Apr"_s},
        {at(2025, 4, 5, 9, 0), at(2025, 3, 29, 12, 0), -7, u"Sat 29 Mar"_s},
        {at(2025, 3, 30, 0, 30), at(2025, 3, 30, 23, 30), 0, u"today"_s},
        {at(2025, 10, 26, 12, 0), at(2025, 10, 27, 12, 0), 1, u"tomorrow"_s},
        {at(2025, 10, 27, 0, 30), at(2025, 10, 26, 23, 30), -1, u"yesterday"_s},
        {at(2025, 10, 25, 12, 0), at(2025, 10, 26, 12, 0), 1, u"tomorrow"_s},
        {at(2025, 3, 9, 12, 0), at(2025, 3, 10, 12, 0), 1, u"tomorrow"_s},
        {at(2025, 3, 10, 8, 0), at(2025, 3, 9, 20, 0), -1, u"yesterday"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("now " + c.now.toString(Qt::ISODate) + ", value " + c.value.toString(Qt::ISODate)).toStdString());
        // The values are built as local times, so this is the local date, and the QDate overloads
        // have to agree with the instant ones below.
        const QDate date = c.value.date();
        // Both sides vary in form, nine pairs a row, because each has to be made local on its own.
        // In New York, 12 March 23:59:59 is already the 13th in UTC, which would turn "tomorrow"
        // into "today".
        for (const QDateTime& now : forms(c.now)) {
            EXPECT_EQ(format::daysFromToday(date, now), c.days);
            EXPECT_EQ(format::nearDay(date, now), c.near);
            for (const QDateTime& value : forms(c.value)) {
                EXPECT_EQ(format::daysFromToday(value, now), c.days);
                EXPECT_EQ(format::nearDay(value, now), c.near);
            }
        }
        fixClock(c.now);
        EXPECT_EQ(format::daysFromToday(date), c.days);
        EXPECT_EQ(format::nearDay(date), c.near);
        EXPECT_EQ(format::daysFromToday(c.value), c.days);
        EXPECT_EQ(format::nearDay(c.value), c.near);
    }
}

TEST_P(Formatting, IsoDayIsZeroPadded)
{
    EXPECT_EQ(format::isoDay(QDate(2025, 3, 5)), u"2025-03-05"_s);
    EXPECT_EQ(format::isoDay(QDate(2025, 12, 31)), u"2025-12-31"_s);
    // The year is filled up to four digits but not cut to them, as the next row shows. QDate's own
    // ISO text is empty past the year 9999, so that row needs the parts written out one by one.
    EXPECT_EQ(format::isoDay(QDate(999, 1, 1)), u"0999-01-01"_s);
    EXPECT_EQ(format::isoDay(QDate(12345, 6, 7)), u"12345-06-07"_s);
    for (const QDateTime& instant : forms(at(2025, 3, 5, 23, 59)))
        EXPECT_EQ(format::isoDay(instant), u"2025-03-05"_s);
}

TEST_P(Formatting, StampShowsTimeWeekdayOrDay)
{
    struct Case {
        QDateTime now;
        QDateTime instant;
        QString expected;
    };
    // A Wednesday, so the weekday names expected below can be counted back from it.
    const QDateTime wed = at(2025, 3, 12, 12, 0);
    // The same day gives a 24-hour time with no leading zero on the hour, one to six days back
    // give the weekday, and other days give day and month. Six is the limit because the seventh
    // day back has the same weekday name as today. Calendar days count here too: 23:59 the evening
    // before is only 12 hours and a minute ago, yet reads "Tue".
    const Case cases[] = {
        {wed, at(2025, 3, 12, 9, 5), u"9:05"_s},
        {wed, at(2025, 3, 12, 0, 5), u"0:05"_s},
        {wed, at(2025, 3, 12, 14, 30), u"14:30"_s},
        {wed, at(2025, 3, 12, 23, 59), u"23:59"_s},
        {wed, at(2025, 3, 11, 23, 59), u"Tue"_s},
        {wed, at(2025, 3, 6, 0, 0), u"Thu"_s},      // six days ago
        {wed, at(2025, 3, 5, 23, 59), u"5 Mar"_s},  // seven
        {wed, at(2025, 3, 13, 0, 0), u"13 Mar"_s},  // tomorrow
        {wed, at(2024, 3, 12, 12, 0), u"12 Mar"_s}, // never a year
        {wed, at(2026, 1, 1, 12, 0), u"1 Jan"_s},
        // Across the clock changes.
        {at(2025, 3, 31, 10, 0), at(2025, 3, 30, 20, 0), u"Sun"_s},
        {at(2025, 4, 5, 10, 0), at(2025, 3, 30, 20, 0), u"Sun"_s},
        {at(2025, 4, 5, 10, 0), at(2025, 3, 29, 20, 0), u"29 Mar"_s},
        {at(2025, 3, 30, 12, 0), at(2025, 3, 31, 9, 0), u"31 Mar"_s},
        {at(2025, 3, 30, 12, 0), at(2025, 3, 30, 3, 15), u"3:15"_s},
        {at(2025, 10, 27, 10, 0), at(2025, 10, 26, 20, 0), u"Sun"_s},
        {at(2025, 3, 10, 10, 0), at(2025, 3, 9, 20, 0), u"Sun"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ("now " + c.now.toString(Qt::ISODate) + ", instant " + c.instant.toString(Qt::ISODate)).toStdString());
        // stamp() is called without a now, so the clock has to stand at the row's present before
        // the first call.
        fixClock(c.now);
        for (const QDateTime& instant : forms(c.instant))
            EXPECT_EQ(format::stamp(instant), c.expected);
    }
}

TEST_P(Formatting, AgoCountsElapsedTimeThenDays)
{
    struct Case {
        QDateTime now;
        QDateTime instant;
        QString expected;
    };
    const QDateTime noon = at(2025, 3, 12, 12, 0);
    // Minutes and hours are cut, not rounded: 59.9 seconds is still "just now", and 59 minutes 59
    // seconds is "59 min ago". In the clock-change rows addSecs() steps real seconds while at()
    // names a wall time. In Berlin, ten hours before 12:00 on 30 March is 01:00, eleven hours away
    // by the dial, and the text has to say 10.
    const Case cases[] = {
        {noon, noon, u"just now"_s},
        {noon, noon.addSecs(30), u"just now"_s}, // the future
        {noon, noon.addSecs(5 * 3600), u"just now"_s},
        {noon, noon.addMSecs(-59'900), u"just now"_s},
        {noon, noon.addSecs(-60), u"1 min ago"_s},
        {noon, noon.addSecs(-5 * 60), u"5 min ago"_s},
        {noon, noon.addSecs(-(59 * 60 + 59)), u"59 min ago"_s},
        {noon, noon.addSecs(-3600), u"1 hour ago"_s},
        {noon, noon.addSecs(-3 * 3600), u"3 hours ago"_s},
        {noon, noon.addSecs(-24 * 3600), u"yesterday"_s},
        {noon, at(2025, 3, 9, 12, 0), u"Sun 9 Mar"_s},
        {noon, at(2024, 3, 12, 12, 0), u"Tue 12 Mar 2024"_s},
        // An earlier calendar day is named, however few hours ago.
        {at(2025, 3, 12, 0, 30), at(2025, 3, 11, 23, 0), u"yesterday"_s},
        {at(2025, 3, 12, 23, 30), at(2025, 3, 12, 0, 10), u"23 hours ago"_s},
        // Hours are elapsed hours, also on the days the clock changes.
        {at(2025, 3, 30, 3, 30), at(2025, 3, 30, 3, 30).addSecs(-3600), u"1 hour ago"_s},
        {at(2025, 3, 30, 12, 0), at(2025, 3, 30, 12, 0).addSecs(-10 * 3600), u"10 hours ago"_s},
        {at(2025, 10, 26, 12, 0), at(2025, 10, 26, 12, 0).addSecs(-11 * 3600), u"11 hours ago"_s},
        {at(2025, 3, 9, 12, 0), at(2025, 3, 9, 12, 0).addSecs(-10 * 3600), u"10 hours ago"_s},
        {at(2025, 3, 31, 0, 30), at(2025, 3, 30, 23, 0), u"yesterday"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ("now " + c.now.toString(Qt::ISODate) + ", instant " + c.instant.toString(Qt::ISODate)).toStdString());
        fixClock(c.now);
        // The form of the instant must alter neither the elapsed time nor the local day it is
        // compared by.
        for (const QDateTime& instant : forms(c.instant))
            EXPECT_EQ(format::ago(instant), c.expected);
    }
}

TEST_P(Formatting, ClockTexts)
{
    struct Case {
        int hour;
        int minute;
        QString expected;
    };
    // Hours 0 and 12 both show as 12, and from 13 on 12 is taken off, so 15:07 gives 3:07 PM. The
    // minute is padded to two digits, the hour is not.
    const Case cases[] = {
        {0, 0, u"12:00 AM"_s},  {0, 5, u"12:05 AM"_s},   {9, 30, u"9:30 AM"_s}, {11, 59, u"11:59 AM"_s},
        {12, 0, u"12:00 PM"_s}, {12, 30, u"12:30 PM"_s}, {15, 7, u"3:07 PM"_s}, {23, 59, u"11:59 PM"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        for (const QDateTime& instant : forms(at(2025, 3, 12, c.hour, c.minute)))
            EXPECT_EQ(format::clock(instant), c.expected);
    }
    // The wall clock just after a change.
    for (const QDateTime& instant : forms(at(2025, 3, 30, 3, 15)))
        EXPECT_EQ(format::clock(instant), u"3:15 AM"_s);
}

TEST_P(Formatting, TimeOfDayTexts)
{
    // The first two pieces between colons are the hour and the minute; later ones, seconds
    // included, are dropped without rounding. Carrying works on minutes of the day: 10:75 is 675
    // minutes, or 11:15, and 0:-1 is -1, which has to wrap to 1439, or 23:59, where a plain C++
    // remainder would stay negative. The hour of twenty zeros is past what 64 bits hold, so it
    // cannot be read as an ordinary integer.
    const std::pair<QString, QString> cases[] = {
        {u"14:30:00"_s, u"2:30 PM"_s},
        {u"14:30"_s, u"2:30 PM"_s},
        {u"00:00"_s, u"12:00 AM"_s},
        {u"12:00"_s, u"12:00 PM"_s},
        {u"23:59:59"_s, u"11:59 PM"_s},
        {u"12:5"_s, u"12:05 PM"_s},
        {u"1:2:3:4"_s, u"1:02 AM"_s},
        {u"+9:30"_s, u"9:30 AM"_s},
        // Past their range, values carry over.
        {u"25:00"_s, u"1:00 AM"_s},
        {u"10:75"_s, u"11:15 AM"_s},
        {u"-1:00"_s, u"11:00 PM"_s},
        {u"0:-1"_s, u"11:59 PM"_s},
        {u"23:120"_s, u"1:00 AM"_s},
        {u"100000000000000000000:00"_s, u"4:00 PM"_s}, // 10^20 hours: 16 past whole days
        // Pieces that are not whole numbers count as 0.
        {u"x:y"_s, u"12:00 AM"_s},
        {u":"_s, u"12:00 AM"_s},
        {u"14:30.5"_s, u"2:00 PM"_s},
        {u"\u0669:30"_s, u"12:30 AM"_s}, // an Arabic-Indic nine
        // Fewer than two pieces: the text itself.
        {u"9"_s, u"9"_s},
        {u""_s, u""_s},
        {u"noon"_s, u"noon"_s},
    };
    // A time of day has no date or zone, so these calls need neither forms() nor a fixed clock.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(format::timeOfDay(text), expected);
    }
}

TEST_P(Formatting, DayAndTime)
{
    fixClock(at(2025, 3, 12, 16, 0));
    EXPECT_EQ(format::dayAndTime(at(2025, 3, 12, 15, 5)), u"today, 3:05 PM"_s);
    EXPECT_EQ(format::dayAndTime(at(2025, 3, 13, 9, 0)), u"tomorrow, 9:00 AM"_s);
    // In New York this instant is 03:59 UTC on the 12th, so day and time both have to come from
    // the local form, or it would read as today.
    for (const QDateTime& instant : forms(at(2025, 3, 11, 23, 59)))
        EXPECT_EQ(format::dayAndTime(instant), u"yesterday, 11:59 PM"_s);
    EXPECT_EQ(format::dayAndTime(at(2024, 3, 5, 9, 0)), u"Tue 5 Mar 2024, 9:00 AM"_s);
    // With the clock moved into 2024, the same instant loses its year.
    fixClock(at(2024, 3, 12, 16, 0));
    EXPECT_EQ(format::dayAndTime(at(2024, 3, 5, 9, 0)), u"Tue 5 Mar, 9:00 AM"_s);
}

TEST_P(Formatting, InvalidDaysAndInstantsGiveNoText)
{
    fixClock(at(2025, 3, 12));
    // An empty QString and a null one compare equal, so either satisfies these checks.
    EXPECT_EQ(format::day(QDate()), QString());
    EXPECT_EQ(format::longDay(QDate()), QString());
    EXPECT_EQ(format::nearDay(QDate()), QString());
    EXPECT_EQ(format::isoDay(QDate()), QString());
    EXPECT_EQ(format::clock(QDateTime()), QString());
    // The comma that joins day and time must not be left standing alone.
    EXPECT_EQ(format::dayAndTime(QDateTime()), QString());
    // An invalid instant must not pass for one in the future, which would read "just now".
    EXPECT_EQ(format::ago(QDateTime()), QString());
    EXPECT_EQ(format::stamp(QDateTime()), QString());
}

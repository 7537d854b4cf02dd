#include "api/models/time.h"

#include "api/models/record_error.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace models {

namespace {

// Date, then optionally "T" or a space and a time, then (only after a time) optionally a zone.
// ASCII digits only: QRegularExpression matches \d against every Unicode digit. Anchored as a
// whole, so a trailing newline does not pass the way it would before a bare "$".
const QRegularExpression& grammar()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        "([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    return re;
}

struct Parsed {
    QDate date;
    QTime time;          // midnight when the text has no time
    bool zoned = false;
    int offsetSecs = 0;  // east of UTC, when zoned
};

[[noreturn]] void formatError()
{
    throw RecordError(RecordError::Kind::Format, QString(), "ISO 8601 date and time");
}

int number(const QRegularExpressionMatch& m, int group, int fallback = 0)
{
    const QStringView s = m.capturedView(group);
    return s.isEmpty() ? fallback : s.toInt();
}

Parsed parse(const QJsonValue& value)
{
    if (!value.isString())
        throw RecordError(RecordError::Kind::Type, QString(), "ISO 8601 text");
    const QRegularExpressionMatch m = grammar().match(value.toString());
    if (!m.hasMatch())
        formatError();

    Parsed p;
    int year = number(m, 1);
    // ISO year 0 is 1 BC; QDate counts 1 BC as -1 and has no year 0.
    if (year <= 0)
        year -= 1;
    p.date = QDate(year, number(m, 2), number(m, 3));
    if (!p.date.isValid())
        formatError();

    const int hour = number(m, 4), minute = number(m, 5), second = number(m, 6);
    if (hour > 23 || minute > 59 || second > 59)
        formatError();
    // QDateTime keeps milliseconds: digits after the third cannot be held and are dropped.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    p.time = QTime(hour, minute, second, fraction.toInt());

    const QStringView zone = m.capturedView(8);
    if (!zone.isEmpty()) {
        p.zoned = true;
        if (!m.capturedView(9).isEmpty()) {
            const int zh = number(m, 10), zm = number(m, 11);
            if (zh > 23 || zm > 59)
                formatError();
            p.offsetSecs = (zh * 3600 + zm * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
        }
    }
    return p;
}

// Wall-clock time in the machine's zone. A time the clock skips (the spring-forward gap) is
// read with the offset in force before the gap, which moves it forward by the gap's length.
QDateTime localWallTime(const QDate& date, const QTime& time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid() && local.date() == date && local.time() == time)
        return local;
    const QDateTime asUtc(date, time, Qt::UTC);
    const int before = asUtc.addDays(-1).toLocalTime().offsetFromUtc();
    const QDateTime moved = asUtc.addSecs(-before).toLocalTime();
    return moved.isValid() ? moved : local;
}

} // namespace

QDateTime parseTime(const QJsonValue& value)
{
    const Parsed p = parse(value);
    if (!p.zoned)
        return localWallTime(p.date, p.time);
    return QDateTime(p.date, p.time, Qt::UTC).addSecs(-p.offsetSecs).toLocalTime();
}

QDate parseDay(const QJsonValue& value)
{
    const Parsed p = parse(value);
    if (!p.zoned)
        return p.date;
    return QDateTime(p.date, p.time, Qt::UTC).addSecs(-p.offsetSecs).date();
}

} // namespace models

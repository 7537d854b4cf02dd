#include "api/models/time.h"

#include "api/models/record_error.h"

#include <QTimeZone>

namespace api::models {

namespace {

// The accepted texts, as one pattern (ASCII digits only):
//   [+-]?YYYY(YY?)? -? MM -? DD
//   ( [T ] HH ( :? MM ( :? SS ( [.,] F+ )? )? )? ( " "? ( [zZ] | [+-] HH ( :? MM )? ) )? )?
// Read by hand rather than by a regular expression: every instant of every reply passes
// through here. The only choice to try is the year's length, longest first, as a
// backtracking matcher would; everything after it is decided by the next character.
struct Parsed {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
    bool zoned = false;
    int offsetSecs = 0; // east of UTC, when zoned
};

class Scanner {
public:
    Scanner(QStringView s, qsizetype pos) : _s(s), _pos(pos) {}

    bool atEnd() const { return _pos == _s.size(); }
    bool peek(char16_t c) const { return _pos < _s.size() && _s[_pos] == c; }
    bool peekDigit() const { return _pos < _s.size() && isDigit(_s[_pos]); }
    bool take(char16_t c)
    {
        if (!peek(c))
            return false;
        ++_pos;
        return true;
    }
    // Exactly n digits as a number, or -1.
    int digits(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (!peekDigit())
                return -1;
            v = v * 10 + (_s[_pos++].unicode() - u'0');
        }
        return v;
    }
    // The fraction's digits as milliseconds; digits after the third are read and dropped.
    int fraction()
    {
        int v = 0, n = 0;
        while (peekDigit()) {
            if (n < 3)
                v = v * 10 + (_s[_pos].unicode() - u'0');
            ++n;
            ++_pos;
        }
        if (n == 0)
            return -1;
        for (; n < 3; ++n)
            v *= 10;
        return v;
    }
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

private:
    QStringView _s;
    qsizetype _pos;
};

// Everything after the year; false when the text does not follow the pattern.
bool parseRest(Scanner& in, Parsed& p)
{
    in.take(u'-');
    if ((p.month = in.digits(2)) < 0)
        return false;
    in.take(u'-');
    if ((p.day = in.digits(2)) < 0)
        return false;
    if (in.atEnd())
        return true;
    if (!in.take(u'T') && !in.take(u' '))
        return false;
    if ((p.hour = in.digits(2)) < 0)
        return false;
    if (in.peek(u':') || in.peekDigit()) {
        in.take(u':');
        if ((p.minute = in.digits(2)) < 0)
            return false;
        if (in.peek(u':') || in.peekDigit()) {
            in.take(u':');
            if ((p.second = in.digits(2)) < 0)
                return false;
            if (in.take(u'.') || in.take(u',')) {
                if ((p.msec = in.fraction()) < 0)
                    return false;
            }
        }
    }
    if (in.atEnd())
        return true;
    in.take(u' ');
    p.zoned = true;
    if (in.take(u'Z') || in.take(u'z'))
        return in.atEnd();
    const bool east = in.take(u'+');
    if (!east && !in.take(u'-'))
        return false;
    int zh = in.digits(2), zm = 0;
    if (zh < 0)
        return false;
    if (in.peek(u':') || in.peekDigit()) {
        in.take(u':');
        if ((zm = in.digits(2)) < 0)
            return false;
    }
    if (zh > 23 || zm > 59)
        return false;
    p.offsetSecs = (zh * 3600 + zm * 60) * (east ? 1 : -1);
    return in.atEnd();
}

[[noreturn]] void formatError() { throw RecordError(RecordError::Kind::Format, QString(), "ISO 8601 date and time"); }

struct Moment {
    QDate date;
    QTime time; // midnight when the text has no time
    bool zoned = false;
    int offsetSecs = 0;
};

Moment parse(const QJsonValue& value)
{
    if (!value.isString())
        throw RecordError(RecordError::Kind::Type, QString(), "ISO 8601 text");
    const QString text = value.toString();
    const QStringView s(text);
    const qsizetype start = (s.startsWith(u'+') || s.startsWith(u'-')) ? 1 : 0;
    for (int length = 6; length >= 4; --length) {
        Scanner in(s, start);
        Parsed p;
        if ((p.year = in.digits(length)) < 0 || !parseRest(in, p))
            continue;
        if (start == 1 && s[0] == u'-')
            p.year = -p.year;
        // ISO year 0 is 1 BC; QDate counts 1 BC as -1 and has no year 0.
        const QDate date(p.year <= 0 ? p.year - 1 : p.year, p.month, p.day);
        if (!date.isValid() || p.hour > 23 || p.minute > 59 || p.second > 59)
            formatError();
        return {date, QTime(p.hour, p.minute, p.second, p.msec), p.zoned, p.offsetSecs};
    }
    formatError();
}

// The machine's zone, looked up once. Converting through it keeps the C library from
// re-reading the zone's files for every instant; without a usable zone, plain local time.
const QTimeZone& machineZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

QDateTime inMachineZone(const QDateTime& utc)
{
    return machineZone().isValid() ? utc.toTimeZone(machineZone()) : utc.toLocalTime();
}

// Wall-clock time in the machine's zone. A time the clock skips (the spring-forward gap) is
// read with the offset in force before the gap, which moves it forward by the gap's length.
QDateTime wallTime(const QDate& date, const QTime& time)
{
    const QDateTime local =
        machineZone().isValid() ? QDateTime(date, time, machineZone()) : QDateTime(date, time, Qt::LocalTime);
    if (local.isValid() && local.date() == date && local.time() == time)
        return local;
    const QDateTime asUtc(date, time, Qt::UTC);
    const int before = inMachineZone(asUtc.addDays(-1)).offsetFromUtc();
    const QDateTime moved = inMachineZone(asUtc.addSecs(-before));
    return moved.isValid() ? moved : local;
}

} // namespace

QDateTime parseTime(const QJsonValue& value)
{
    const Moment m = parse(value);
    if (!m.zoned)
        return wallTime(m.date, m.time);
    return inMachineZone(QDateTime(m.date, m.time, Qt::UTC).addSecs(-m.offsetSecs));
}

QDate parseDay(const QJsonValue& value)
{
    const Moment m = parse(value);
    if (!m.zoned)
        return m.date;
    return QDateTime(m.date, m.time, Qt::UTC).addSecs(-m.offsetSecs).date();
}

} // namespace api::models

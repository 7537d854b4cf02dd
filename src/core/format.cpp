#include "core/format.h"

#include "platform/time/timing.h"

#include <QByteArray>
#include <QStringList>
#include <charconv>
#include <cmath>

namespace core {

namespace format {
namespace {

const char* const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kTones[] = {"blue", "green", "grey", "amber"};

// QDate counts Monday as 1 and January as 1, like the tables; callers check validity first.
QString shortDay(QDate d) { return QLatin1String(kShortDays[d.dayOfWeek() - 1]); }
QString longDayName(QDate d) { return QLatin1String(kLongDays[d.dayOfWeek() - 1]); }
QString shortMonth(QDate d) { return QLatin1String(kShortMonths[d.month() - 1]); }
QString longMonth(QDate d) { return QLatin1String(kLongMonths[d.month() - 1]); }

// QString::number of an integer ignores the locale; only decimals and dates would follow it.
QString digits(qint64 n) { return QString::number(n); }

QString padded(qint64 n, int width)
{
    QString s = digits(n);
    return s.size() < width ? QString(width - s.size(), u'0') + s : s;
}

QDateTime localNow(const std::optional<QDateTime>& now) { return (now ? *now : platform::time::now()).toLocalTime(); }

QDate localDate(const QDateTime& instant) { return instant.isValid() ? instant.toLocalTime().date() : QDate(); }

// Adds one to a text of decimal digits.
QByteArray plusOne(QByteArray n)
{
    qsizetype i = n.size() - 1;
    for (; i >= 0 && n[i] == '9'; --i)
        n[i] = '0';
    if (i < 0)
        n.prepend('1');
    else
        n[i] = char(n[i] + 1);
    return n;
}

// |a| * 100 rounded to whole paise, halves away from zero, as decimal digits without leading
// zeros ("" for zero). Rounded from the exact digits, so 2.675 gives 2.68 and not the 2.67 of
// its binary neighbour.
QByteArray paiseOf(const money::Amount& a)
{
    const QByteArray& digits = a.digits();
    if (digits.isEmpty())
        return {};
    const qint64 shift = a.exponent() + 2;
    if (shift >= 0)
        return digits + QByteArray(shift, '0');
    const qint64 dropped = -shift;
    const qint64 size = digits.size();
    if (dropped > size)
        return {}; // below half a paisa: the first dropped digit is a leading zero
    const QByteArray kept = digits.left(size - dropped);
    return digits[size - dropped] >= '5' ? plusOne(kept) : kept;
}

// 1234567 gives 12,34,567: the last three digits, then pairs.
QString groupIndian(const QByteArray& rupees)
{
    const QString s = QString::fromLatin1(rupees);
    if (s.size() <= 3)
        return s;
    const QString head = s.left(s.size() - 3);
    QString out = head.left(head.size() % 2);
    for (qsizetype i = head.size() % 2; i < head.size(); i += 2) {
        if (!out.isEmpty())
            out += u',';
        out += head.mid(i, 2);
    }
    return out + u',' + s.right(3);
}

// The shortest digits that read back as v (v > 0) and the position of the decimal point
// after the first `point` of them: v = 0.digits * 10^point.
void shortestDigits(double v, QByteArray& out, int& point)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const QByteArray text(buf, r.ptr - buf); // "d.ddde+-XX"
    const qsizetype e = text.indexOf('e');
    out = text.left(e);
    out.replace(".", "");
    point = text.mid(e + 1).toInt() + 1; // QByteArray::toInt reads ASCII in the C locale
}

// Number-to-text in the manner of ECMAScript for a non-integral v, and plain digits for
// integers too large for qint64.
QString shortestText(double v)
{
    QByteArray s;
    int n = 0;
    shortestDigits(std::fabs(v), s, n);
    const int k = int(s.size());
    QByteArray out;
    if (k <= n) { // integral: plain digits at any size
        out = s + QByteArray(n - k, '0');
    } else if (0 < n && n <= 21) {
        out = s.left(n) + '.' + s.mid(n);
    } else if (-6 < n && n <= 0) {
        out = "0." + QByteArray(-n, '0') + s;
    } else {
        out = s.left(1);
        if (k > 1)
            out += '.' + s.mid(1);
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += QByteArray::number(std::abs(n - 1));
    }
    if (v < 0)
        out.prepend('-');
    return QString::fromLatin1(out);
}

QString clockText(int hour, int minute)
{
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return digits(shown) + u':' + padded(minute, 2) + (hour >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

// A whole decimal number (optional sign, ASCII digits) reduced modulo `mod` into 0..mod-1,
// so that any length carries over without overflow; anything else gives 0.
int wholeModulo(const QString& piece, int mod)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) {
        negative = piece[i] == u'-';
        ++i;
    }
    if (i == piece.size())
        return 0;
    int r = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        r = (r * 10 + (c - u'0')) % mod;
    }
    return negative ? (mod - r) % mod : r;
}

} // namespace

QString money(const money::Amount& amount)
{
    QByteArray paise = paiseOf(amount);
    if (paise.size() < 3)
        paise.prepend(QByteArray(3 - paise.size(), '0'));
    const QByteArray rupees = paise.left(paise.size() - 2);
    const QByteArray cents = paise.right(2);
    const bool nothing = rupees == "0" && cents == "00";
    // An amount that rounds to nothing shows no minus sign.
    QString out = amount.isNegative() && !nothing ? QStringLiteral("-") : QString();
    out += QStringView(u"\u20B9");
    out += groupIndian(rupees);
    if (cents != "00")
        out += u'.' + QString::fromLatin1(cents);
    return out;
}

QString money(const std::optional<QString>& amount) { return money(money::Amount::of(amount)); }

QString quantity(const money::Amount& amount)
{
    const double v = amount.toDouble();
    if (v == 0)
        return QStringLiteral("0");
    if (!std::isfinite(v))
        return amount.text(); // a sum past a double's range: its exact digits
    if (std::trunc(v) == v && std::fabs(v) < 9223372036854775808.0)
        return digits(qint64(v));
    return shortestText(v);
}

QString quantity(const std::optional<QString>& amount) { return quantity(money::Amount::of(amount)); }

bool isZero(const std::optional<QString>& amount) { return money::Amount::of(amount).isZero(); }

QString day(QDate date, const std::optional<QDateTime>& now)
{
    if (!date.isValid())
        return {};
    QString out = shortDay(date) + u' ' + digits(date.day()) + u' ' + shortMonth(date);
    if (date.year() != localNow(now).date().year())
        out += u' ' + digits(date.year());
    return out;
}

QString day(const QDateTime& instant, const std::optional<QDateTime>& now) { return day(localDate(instant), now); }

QString longDay(QDate date)
{
    if (!date.isValid())
        return {};
    return longDayName(date) + u' ' + digits(date.day()) + u' ' + longMonth(date);
}

QString longDay(const QDateTime& instant) { return longDay(localDate(instant)); }

qint64 daysFromToday(QDate date, const std::optional<QDateTime>& now)
{
    // Calendar days, not elapsed hours: a day with a clock change is still one day.
    return localNow(now).date().daysTo(date);
}

qint64 daysFromToday(const QDateTime& instant, const std::optional<QDateTime>& now)
{
    return daysFromToday(localDate(instant), now);
}

QString nearDay(QDate date, const std::optional<QDateTime>& now)
{
    if (!date.isValid())
        return {};
    const QDateTime at = localNow(now); // one reading serves both steps
    switch (daysFromToday(date, at)) {
    case 0: return QStringLiteral("today");
    case 1: return QStringLiteral("tomorrow");
    case -1: return QStringLiteral("yesterday");
    default: return day(date, at);
    }
}

QString nearDay(const QDateTime& instant, const std::optional<QDateTime>& now)
{
    return nearDay(localDate(instant), now);
}

QString isoDay(QDate date)
{
    if (!date.isValid())
        return {};
    const int y = date.year();
    return (y < 0 ? QStringLiteral("-") : QString()) + padded(std::abs(y), 4) + u'-' + padded(date.month(), 2) + u'-'
        + padded(date.day(), 2);
}

QString isoDay(const QDateTime& instant) { return isoDay(localDate(instant)); }

QString clock(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    const QTime t = instant.toLocalTime().time();
    return clockText(t.hour(), t.minute());
}

QString timeOfDay(const QString& text)
{
    const QStringList pieces = text.split(u':');
    if (pieces.size() < 2)
        return text;
    // Minutes past the end of the day (or before its start) carry into the neighbouring day,
    // which leaves the clock text as if counted round the dial.
    const int hours = wholeModulo(pieces[0], 24);
    const int minutes = wholeModulo(pieces[1], 24 * 60);
    const int t = (hours * 60 + minutes) % (24 * 60);
    return clockText(t / 60, t % 60);
}

QString dayAndTime(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    return nearDay(instant) + QLatin1String(", ") + clock(instant);
}

QString ago(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    const QDateTime now = localNow(std::nullopt); // read once for every step below
    const qint64 ms = instant.msecsTo(now);
    if (ms / 1000 < 60)
        return QStringLiteral("just now");
    if (ms / 60'000 < 60)
        return digits(ms / 60'000) + QLatin1String(" min ago");
    const qint64 hours = ms / 3'600'000;
    if (hours >= 24 || daysFromToday(instant, now) != 0)
        return nearDay(instant, now);
    return digits(hours) + (hours == 1 ? QStringLiteral(" hour ago") : QStringLiteral(" hours ago"));
}

QString stamp(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    const QDateTime local = instant.toLocalTime();
    const qint64 d = daysFromToday(local.date());
    if (d == 0)
        return digits(local.time().hour()) + u':' + padded(local.time().minute(), 2);
    if (d >= -6 && d <= -1)
        return shortDay(local.date());
    return digits(local.date().day()) + u' ' + shortMonth(local.date());
}

QString count(qint64 n, const QString& word, const std::optional<QString>& plural)
{
    QString noun = word;
    if (n != 1)
        noun = plural ? *plural : word + u's';
    return digits(n) + u' ' + noun;
}

QString firstName(const QString& fullName)
{
    // simplified() trims and joins every run of white space (any Unicode space) into one ' '.
    return fullName.simplified().split(u' ', Qt::SkipEmptyParts).value(0);
}

QString initials(const QString& fullName)
{
    const QStringList words = fullName.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    // One UTF-16 unit per word, upper-cased on its own, so the result stays one or two letters.
    QString out(words.first().front().toUpper());
    if (words.size() > 1)
        out += words.last().front().toUpper();
    return out;
}

QString fileSize(qint64 bytes)
{
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = 1024 * 1024;
    if (bytes < kb)
        return digits(bytes) + QLatin1String(" B");
    if (bytes < mb)
        return digits((bytes + kb / 2) / kb) + QLatin1String(" KB");
    // Tenths of a megabyte in integers, halves rounded up, so 1.25 MB shows 1.3 MB exactly.
    const qint64 tenths = bytes / mb * 10 + (bytes % mb * 10 + mb / 2) / mb;
    return digits(tenths / 10) + u'.' + digits(tenths % 10) + QLatin1String(" MB");
}

QString toneFor(const QString& text)
{
    unsigned sum = 0;
    for (QChar c : text)
        sum = (sum + c.unicode()) & 3u; // only the two lowest bits matter
    return QLatin1String(kTones[sum]);
}

} // namespace format

} // namespace core

#include "core/money.h"

namespace money {

Amount Amount::of(const std::optional<QString>& text)
{
    if (!text)
        return {};
    const QString t = text->trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 units = 0;
    int places = -1; // -1 until the point
    bool anyDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && places < 0) {
            places = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return {};
        if (places >= 0 && ++places > 4)
            return {};
        // Too many digits for the units is no amount, never a wrapped one.
        if (__builtin_mul_overflow(units, qint64(10), &units)
            || __builtin_add_overflow(units, qint64(c.unicode() - u'0'), &units))
            return {};
        anyDigit = true;
    }
    if (!anyDigit)
        return {};
    for (int p = places < 0 ? 0 : places; p < 4; ++p) {
        if (__builtin_mul_overflow(units, qint64(10), &units))
            return {};
    }
    return Amount(negative ? -units : units);
}

Amount& Amount::operator+=(const Amount& other)
{
    qint64 sum = 0;
    // An overflowing sum keeps the larger side rather than wrapping round to a wrong sign.
    if (!__builtin_add_overflow(_units, other._units, &sum))
        _units = sum;
    return *this;
}

QString Amount::text() const
{
    const bool negative = _units < 0;
    const quint64 magnitude = negative ? quint64(-(_units + 1)) + 1 : quint64(_units);
    QString whole = QString::number(magnitude / kScale);
    QString fraction = QString::number(magnitude % kScale).rightJustified(4, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString out = negative ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    return out;
}

} // namespace money

/*
 * Parses decimal texts into a sign, a digit string and a power of ten, adds them digit by digit,
 * and writes them back as plain text or as a double. Parsing and addition both end by stripping
 * zeros, so equal values have equal fields and the defaulted comparison compares values. Zero is
 * the empty digit string, with no sign and exponent 0.
 */
#include "core/money.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace core {

namespace money {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// a + b, both digit texts of the same length.
QByteArray added(const QByteArray& a, const QByteArray& b)
{
    // One place more than the inputs, for the last carry: "95" + "07" gives "102", while "12" +
    // "07" gives "019" and leaves the zero for the caller to strip.
    QByteArray out(a.size() + 1, '0');
    int carry = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        const int d = (a[i] - '0') + (b[i] - '0') + carry;
        out[i + 1] = char('0' + d % 10);
        carry = d / 10;
    }
    out[0] = char('0' + carry);
    return out;
}

// a - b, both digit texts of the same length, a >= b.
QByteArray subtracted(const QByteArray& a, const QByteArray& b)
{
    QByteArray out(a.size(), '0');
    int borrow = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        int d = (a[i] - '0') - (b[i] - '0') - borrow;
        // A digit below zero borrows ten from the next place: "100" - "001" gives 9, 9 and then 0
        // from the right, so "099".
        borrow = d < 0 ? 1 : 0;
        out[i] = char('0' + d + 10 * borrow);
    }
    return out;
}

// The digits without their leading and trailing zeros; each trailing zero dropped raises the
// exponent of their last place by one.
QByteArray withoutZeros(const QByteArray& digits, qint64& exponent)
{
    // "0012300" with exponent -2 becomes "123" with exponent 0. Digits that are all zeros give an
    // empty text and leave the exponent as it was.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    qsizetype last = digits.size();
    while (last > first && digits[last - 1] == '0')
        --last;
    exponent += digits.size() - last;
    return digits.mid(first, last - first);
}

} // namespace

Amount Amount::of(const std::optional<QString>& text)
{
    const Amount zero;
    if (!text)
        return zero;
    const QString trimmed = text->trimmed();
    QByteArray ascii;
    ascii.reserve(trimmed.size());
    for (QChar c : trimmed) {
        // Tested before the narrowing to char, which could otherwise turn a wide character into an
        // ASCII digit.
        if (c.unicode() > 0x7f)
            return zero;
        ascii.append(char(c.unicode()));
    }
    const char* p = ascii.constData();
    const char* const end = p + ascii.size();

    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const unsignedStart = p;
    QByteArray mantissa;
    qint64 fractionDigits = 0;
    while (p != end && isAsciiDigit(*p))
        mantissa.append(*p++);
    if (p != end && *p == '.') {
        ++p;
        while (p != end && isAsciiDigit(*p)) {
            mantissa.append(*p++);
            ++fractionDigits;
        }
    }
    if (mantissa.isEmpty())
        return zero;
    qint64 exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        if (p == end || !isAsciiDigit(*p))
            return zero;
        // Saturates far beyond any double, so a long exponent cannot overflow.
        while (p != end && isAsciiDigit(*p))
            exponent = std::min<qint64>(exponent * 10 + (*p++ - '0'), 1'000'000'000);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return zero;

    // The range is the double's: from_chars never looks at the locale, and takes no "+".
    double value = 0;
    const auto parsed = std::from_chars(unsignedStart, end, value);
    // The test for 0 also catches texts such as "0.00", so the digits stripped below are never all
    // zeros.
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value) || value == 0)
        return zero;

    Amount a;
    a._negative = negative;
    // "12.50" has the mantissa "1250" and two fraction digits, so exponent -2; stripping then
    // makes it "125" and -1.
    a._exponent = exponent - fractionDigits;
    a._digits = withoutZeros(mantissa, a._exponent);
    return a;
}

Amount& Amount::operator+=(const Amount& other)
{
    if (other.isZero())
        return *this;
    if (isZero())
        return *this = other;
    // Both as whole numbers of the smaller exponent's unit, padded to one length.
    const qint64 e = std::min(_exponent, other._exponent);
    // For 1.5 ("15", -1) plus 20 ("2", 1) the unit is -1: the texts become "015" and "200", and
    // the sum "0215" stands for 21.5.
    QByteArray a = _digits + QByteArray(_exponent - e, '0');
    QByteArray b = other._digits + QByteArray(other._exponent - e, '0');
    const qsizetype size = std::max(a.size(), b.size());
    a.prepend(QByteArray(size - a.size(), '0'));
    b.prepend(QByteArray(size - b.size(), '0'));

    QByteArray sum;
    if (_negative == other._negative) {
        sum = added(a, b);
    } else if (a >= b) { // same length: compares as numbers
        sum = subtracted(a, b);
    } else {
        // The larger magnitude decides the sign: 3 + -5 subtracts "3" from "5" and takes the
        // minus, giving -2.
        sum = subtracted(b, a);
        _negative = other._negative;
    }
    _exponent = e;
    _digits = withoutZeros(sum, _exponent);
    if (_digits.isEmpty()) { // one zero: no sign, no exponent
        _negative = false;
        _exponent = 0;
    }
    return *this;
}

Amount Amount::operator-() const
{
    Amount out = *this;
    // Zero keeps no sign, so a negated zero still equals zero.
    out._negative = !isZero() && !_negative;
    return out;
}

QString Amount::text() const
{
    if (isZero())
        return QStringLiteral("0");
    QByteArray out;
    const qsizetype size = _digits.size();
    if (_exponent >= 0) {
        out = _digits + QByteArray(_exponent, '0');
    } else if (-_exponent < size) {
        // "12345" with exponent -2 splits after 5 - 2 = 3 digits: "123.45".
        out = _digits.left(size + _exponent) + '.' + _digits.mid(size + _exponent);
    } else {
        // "5" with exponent -3 needs 3 - 1 = 2 zeros after the point: "0.005".
        out = "0." + QByteArray(-_exponent - size, '0') + _digits;
    }
    if (_negative)
        out.prepend('-');
    return QString::fromLatin1(out);
}

double Amount::toDouble() const
{
    if (isZero())
        return 0;
    // "125" with exponent -1 is read as "125e-1", which is 12.5; the sign is put on last.
    const QByteArray scientific = _digits + 'e' + QByteArray::number(_exponent);
    double value = 0;
    const auto parsed = std::from_chars(scientific.constData(), scientific.constData() + scientific.size(), value);
    if (parsed.ec == std::errc::result_out_of_range)
        value = _exponent > 0 ? std::numeric_limits<double>::infinity() : 0;
    return _negative ? -value : value;
}

} // namespace money

} // namespace core

#pragma once
// The one reader of the server's decimal texts, and amounts added exactly: every figure shown
// (format::money, format::quantity), every zero test and every total reads a text through
// Amount::of, so what a text shows is what it counts as. The value is kept as its exact
// decimal digits, never as a double: "0.1" + "0.2" is 0.3, and "2.12345" stays 2.12345 until
// a formatter rounds it for showing.
//
//   money::Amount sum;
//   for (const auto& p : purchases) sum += money::Amount::of(p.estimatedCost);
//   label = format::money(sum);
#include <QByteArray>
#include <QString>

#include <optional>

namespace core {

namespace money {

class Amount {
public:
    Amount() = default;
    // White space at both ends ignored, then an optional sign, ASCII digits with an optional
    // point and an optional exponent: "1234.50", "-3", "+.125", " 7 ", "1e3", "2.12345".
    // Anything else (no text, "", grouping commas, letters, "inf") is 0, and so is a value
    // beyond what a double holds ("1e400", "1e-400"), which no server sends.
    static Amount of(const std::optional<QString>& text);

    Amount& operator+=(const Amount& other);
    friend Amount operator+(Amount a, const Amount& b) { return a += b; }
    Amount operator-() const;
    friend Amount operator-(Amount a, const Amount& b) { return a += -b; }
    bool operator==(const Amount&) const = default;

    bool isZero() const { return _digits.isEmpty(); }
    bool isNegative() const { return _negative; } // never for zero
    // The exact value as a plain decimal that Amount::of reads back: "1234.5", "-0.25", "0",
    // "1000", "0.00001".
    QString text() const;

    // For the formatters: the value is +-digits() * 10^exponent(), the digits ASCII, without
    // leading or trailing zeros, empty for zero.
    const QByteArray& digits() const { return _digits; }
    qint64 exponent() const { return _exponent; }
    // The nearest double; +-infinity past its range (only a sum can get there).
    double toDouble() const;

private:
    bool _negative = false;
    QByteArray _digits;
    qint64 _exponent = 0;
};

} // namespace money

} // namespace core

#pragma once
// Amounts added exactly: the server's decimal texts read as fixed-point numbers (four places
// after the point), never as doubles. A text that is not a plain decimal counts as 0.
//
//   money::Amount sum;
//   for (const auto& p : purchases) sum += money::Amount::of(p.estimatedCost);
//   label = format::money(sum.text());
#include <QString>

#include <optional>

namespace money {

class Amount {
public:
    Amount() = default;
    // "1234.50", "-3", "+0.125", " 7 "; anything else (grouping commas, exponents, letters,
    // more than four places, a value past about 9.2e14) is 0.
    static Amount of(const std::optional<QString>& text);

    Amount& operator+=(const Amount& other);
    friend Amount operator+(Amount a, const Amount& b) { return a += b; }
    bool operator==(const Amount&) const = default;

    bool isZero() const { return _units == 0; }
    // A decimal text format::money reads: "1234.5", "-0.25", "0".
    QString text() const;

    static constexpr qint64 kScale = 10000;

private:
    explicit Amount(qint64 units) : _units(units) {}
    qint64 _units = 0; // ten-thousandths
};

} // namespace money

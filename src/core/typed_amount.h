#pragma once
// The one reader of amounts a person types into a money field. Grouping commas, the rupee sign
// and spaces are dropped, as the buying form always read them; what is left must be a plain
// decimal, no exponent, with at most four places after the point and fifteen figures before
// it ("1,250.50", "₹ 1,25,000", "0.5").
//
//   const money::Typed t = money::readTyped(field->text());
//   if (!t.problem.isEmpty()) field->setError(t.problem);   // says what is wrong
//   else body.insert("amount", t.text);                     // "1250.50"
#include "core/money.h"

#include <QString>

#include <optional>

namespace core {

namespace money {

struct Typed {
    bool empty = true;            // nothing but spaces, commas and the sign was typed
    std::optional<Amount> amount; // the value, when the text reads as one (below zero too)
    QString text;                 // the plain decimal to send: grouping and sign dropped
    QString problem;              // why a money field refuses it; empty when it takes it
};

inline constexpr int kMostWholeFigures = 15;

Typed readTyped(const QString& typed);

} // namespace money

} // namespace core

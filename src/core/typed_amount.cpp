/*
 * Strips a typed amount, counts its figures in one pass and returns either the text to send or the
 * sentence to show. The checks run from shape to size, and the first that fails decides the
 * sentence.
 */
#include "core/typed_amount.h"

namespace core {

namespace money {

Typed readTyped(const QString& typed)
{
    Typed out;
    QString t;
    t.reserve(typed.size());
    for (const QChar c : typed) {
        // Commas go wherever they stand, so "1,25,000" and "12,5000" both become "125000".
        if (c == u',' || c == QChar(0x20B9) || c.isSpace())
            continue;
        t.append(c);
    }
    if (t.isEmpty())
        return out;
    out.empty = false;
    out.text = t;

    qsizetype i = 0;
    const bool negative = t[0] == u'-';
    if (t[0] == u'-' || t[0] == u'+')
        ++i;
    // "0012.50" ends with whole 2, places 2 and points 1.
    int points = 0;
    int places = 0;
    int whole = 0; // figures before the point, leading zeros left out
    bool digits = false;
    bool nonZero = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            ++points;
            continue;
        }
        if (c < u'0' || c > u'9') {
            out.problem = QStringLiteral("Type the amount in figures, like 1,250.50.");
            return out;
        }
        digits = true;
        nonZero = nonZero || c != u'0';
        if (points > 0)
            ++places;
        else if (nonZero)
            ++whole;
    }
    // Refuses a lone "-" or "." and "1.2.3"; "5." and ".5" pass this check.
    if (!digits || points > 1) {
        out.problem = QStringLiteral("Type the amount in figures, like 1,250.50.");
        return out;
    }
    if (places > 4) {
        out.problem = QStringLiteral("Use at most 4 figures after the point.");
        return out;
    }
    if (whole > kMostWholeFigures) {
        out.problem = QStringLiteral("That amount is too large.");
        return out;
    }
    out.amount = Amount::of(t);
    // The amount is set even when it is refused as negative. "-0.00" has no figure above zero and
    // raises no problem.
    if (negative && nonZero)
        out.problem = QStringLiteral("The amount can't be below zero.");
    if (t[0] == u'+')
        out.text = t.mid(1);
    return out;
}

} // namespace money

} // namespace core

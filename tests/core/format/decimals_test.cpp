#include "core/format.h"
#include "core/money.h"
#include "settings.h"

#include <QStringList>
#include <optional>

using namespace Qt::StringLiterals;
using namespace core;

namespace {

struct DecimalCase {
    std::optional<QString> text;
    QString money;
    QString quantity;
    bool zero;
};

} // namespace

TEST_P(Formatting, DecimalTexts)
{
    const DecimalCase cases[] = {
        {std::nullopt, u"\u20B90"_s, u"0"_s, true},
        {u""_s, u"\u20B90"_s, u"0"_s, true},
        {u"1234.5"_s, u"\u20B91,234.50"_s, u"1234.5"_s, false},
        {u"500"_s, u"\u20B9500"_s, u"500"_s, false},
        {u"500.00"_s, u"\u20B9500"_s, u"500"_s, false},
        {u"-1234.5"_s, u"-\u20B91,234.50"_s, u"-1234.5"_s, false},
        {u"0.125"_s, u"\u20B90.13"_s, u"0.125"_s, false},
        {u"0.5"_s, u"\u20B90.50"_s, u"0.5"_s, false},
        {u"0.05"_s, u"\u20B90.05"_s, u"0.05"_s, false},
        // Indian grouping: three, then pairs.
        {u"999"_s, u"\u20B9999"_s, u"999"_s, false},
        {u"1000"_s, u"\u20B91,000"_s, u"1000"_s, false},
        {u"123456"_s, u"\u20B91,23,456"_s, u"123456"_s, false},
        {u"1234567"_s, u"\u20B912,34,567"_s, u"1234567"_s, false},
        {u"123456789"_s, u"\u20B912,34,56,789"_s, u"123456789"_s, false},
        {u"10000000"_s, u"\u20B91,00,00,000"_s, u"10000000"_s, false},
        {u"1e5"_s, u"\u20B91,00,000"_s, u"100000"_s, false},
        // Rounding carries into the rupees and the paise vanish.
        {u"999.999"_s, u"\u20B91,000"_s, u"999.999"_s, false},
        // Rounded as the decimal it is, not as its nearest binary fraction (2.67499...).
        {u"2.675"_s, u"\u20B92.68"_s, u"2.675"_s, false},
        {u"1.005"_s, u"\u20B91.01"_s, u"1.005"_s, false},
        {u"-0.005"_s, u"-\u20B90.01"_s, u"-0.005"_s, false},
        // Exact beyond what a double holds (2^53 + 1).
        {u"9007199254740993"_s, u"\u20B99,00,71,99,25,47,40,993"_s, u"9007199254740992"_s, false},
        // Rounds to nothing: no minus sign.
        {u"-0.001"_s, u"\u20B90"_s, u"-0.001"_s, false},
        {u"-0.004"_s, u"\u20B90"_s, u"-0.004"_s, false},
        {u"-0"_s, u"\u20B90"_s, u"0"_s, true},
        {u"-0.0"_s, u"\u20B90"_s, u"0"_s, true},
        {u"0.00"_s, u"\u20B90"_s, u"0"_s, true},
        {u"0.001"_s, u"\u20B90"_s, u"0.001"_s, false},
        // White space at the ends, signs, points and exponents.
        {u" 42 "_s, u"\u20B942"_s, u"42"_s, false},
        {u"\t12.3\n"_s, u"\u20B912.30"_s, u"12.3"_s, false},
        {u"+7"_s, u"\u20B97"_s, u"7"_s, false},
        {u".5"_s, u"\u20B90.50"_s, u"0.5"_s, false},
        {u"5."_s, u"\u20B95"_s, u"5"_s, false},
        {u"-.5"_s, u"-\u20B90.50"_s, u"-0.5"_s, false},
        {u"1E3"_s, u"\u20B91,000"_s, u"1000"_s, false},
        {u"1e-2"_s, u"\u20B90.01"_s, u"0.01"_s, false},
        {u"0.1e1"_s, u"\u20B91"_s, u"1"_s, false},
        {u"3.000"_s, u"\u20B93"_s, u"3"_s, false},
        {u"-2"_s, u"-\u20B92"_s, u"-2"_s, false},
        // Shortest text that reads back, laid out with a point or an exponent.
        {u"2.50"_s, u"\u20B92.50"_s, u"2.5"_s, false},
        {u"0.333"_s, u"\u20B90.33"_s, u"0.333"_s, false},
        {u"0.10"_s, u"\u20B90.10"_s, u"0.1"_s, false},
        {u"-1.5"_s, u"-\u20B91.50"_s, u"-1.5"_s, false},
        {u"0.000001"_s, u"\u20B90"_s, u"0.000001"_s, false},
        {u"1e-7"_s, u"\u20B90"_s, u"1e-7"_s, false},
        {u"-1.25e-7"_s, u"\u20B90"_s, u"-1.25e-7"_s, false},
        {u"0.30000000000000004"_s, u"\u20B90.30"_s, u"0.30000000000000004"_s, false},
        {u"123456.789"_s, u"\u20B91,23,456.79"_s, u"123456.789"_s, false},
        {u"1e21"_s, u"\u20B91,00,00,00,00,00,00,00,00,00,000"_s, u"1000000000000000000000"_s, false},
        // Not a plain decimal number: 0.
        {u"abc"_s, u"\u20B90"_s, u"0"_s, true},
        {u"1,234"_s, u"\u20B90"_s, u"0"_s, true},
        {u"1,5"_s, u"\u20B90"_s, u"0"_s, true},
        {u"1 000"_s, u"\u20B90"_s, u"0"_s, true},
        {u" "_s, u"\u20B90"_s, u"0"_s, true},
        {u"."_s, u"\u20B90"_s, u"0"_s, true},
        {u"1e"_s, u"\u20B90"_s, u"0"_s, true},
        {u"e5"_s, u"\u20B90"_s, u"0"_s, true},
        {u"--1"_s, u"\u20B90"_s, u"0"_s, true},
        {u"0x10"_s, u"\u20B90"_s, u"0"_s, true},
        {u"NaN"_s, u"\u20B90"_s, u"0"_s, true},
        {u"Infinity"_s, u"\u20B90"_s, u"0"_s, true},
        {u"inf"_s, u"\u20B90"_s, u"0"_s, true},
        {u"\u2212"
         u"5"_s,
         u"\u20B90"_s, u"0"_s, true},              // a typographic minus
        {u"\u0665"_s, u"\u20B90"_s, u"0"_s, true}, // an Arabic-Indic five
        {u"\uFF15"_s, u"\u20B90"_s, u"0"_s, true}, // a full-width five
        {u"\u20B9"
         u"5"_s,
         u"\u20B90"_s, u"0"_s, true},
        // Too large or too small for a number the server would send: 0.
        {u"1e400"_s, u"\u20B90"_s, u"0"_s, true},
        {u"-1e400"_s, u"\u20B90"_s, u"0"_s, true},
        {u"1e-400"_s, u"\u20B90"_s, u"0"_s, true},
        {u"1e99999999999999999999"_s, u"\u20B90"_s, u"0"_s, true},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(c.text ? "text \"" + c.text->toStdString() + '"' : std::string("no text"));
        EXPECT_EQ(format::money(c.text), c.money);
        EXPECT_EQ(format::quantity(c.text), c.quantity);
        EXPECT_EQ(format::isZero(c.text), c.zero);
    }
}

// One reader serves showing, zero tests and totals: a text counts as exactly what it shows,
// and a total is rounded once, when it is shown.
TEST_P(Formatting, WhatATextShowsIsWhatItCounts)
{
    struct Case {
        QString text;
        QString shown;   // format::money
        QString counted; // the Amount's exact value
        bool zero;
    };
    const Case cases[] = {
        // Places: any number, rounded only for showing.
        {u"2.12345"_s, u"\u20B92.12"_s, u"2.12345"_s, false},
        {u"2.125"_s, u"\u20B92.13"_s, u"2.125"_s, false},
        {u"1234.50"_s, u"\u20B91,234.50"_s, u"1234.5"_s, false},
        {u"0.00001"_s, u"\u20B90"_s, u"0.00001"_s, false},
        {u"100.000"_s, u"\u20B9100"_s, u"100"_s, false},
        // Exponents.
        {u"1e3"_s, u"\u20B91,000"_s, u"1000"_s, false},
        {u"1.5E+2"_s, u"\u20B9150"_s, u"150"_s, false},
        {u"25e-1"_s, u"\u20B92.50"_s, u"2.5"_s, false},
        {u"1e21"_s, u"\u20B91,00,00,00,00,00,00,00,00,00,000"_s, u"1000000000000000000000"_s, false},
        // Signs.
        {u"-2.12345"_s, u"-\u20B92.12"_s, u"-2.12345"_s, false},
        {u"+0.5"_s, u"\u20B90.50"_s, u"0.5"_s, false},
        {u"-0.001"_s, u"\u20B90"_s, u"-0.001"_s, false},
        {u"-0"_s, u"\u20B90"_s, u"0"_s, true},
        // Grouping is not an amount.
        {u"1,234"_s, u"\u20B90"_s, u"0"_s, true},
        {u"12,34,567.50"_s, u"\u20B90"_s, u"0"_s, true},
        // Zero, and what counts as it.
        {u"0"_s, u"\u20B90"_s, u"0"_s, true},
        {u"0.0e5"_s, u"\u20B90"_s, u"0"_s, true},
        {u""_s, u"\u20B90"_s, u"0"_s, true},
        {u"abc"_s, u"\u20B90"_s, u"0"_s, true},
        {u"1e400"_s, u"\u20B90"_s, u"0"_s, true},
        {u"1e-400"_s, u"\u20B90"_s, u"0"_s, true},
        // Beyond a double's digits: exact.
        {u"9007199254740993.01"_s, u"\u20B99,00,71,99,25,47,40,993.01"_s, u"9007199254740993.01"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text.toStdString() + '"');
        const money::Amount a = money::Amount::of(c.text);
        EXPECT_EQ(format::money(c.text), c.shown);
        EXPECT_EQ(a.text(), c.counted);
        EXPECT_EQ(format::isZero(c.text), c.zero);
        EXPECT_EQ(a.isZero(), c.zero);
        // A total of the one amount shows as the amount does, and reads back as itself.
        const money::Amount total = money::Amount() + a;
        EXPECT_EQ(format::money(total), c.shown);
        EXPECT_EQ(format::money(total.text()), c.shown);
        EXPECT_EQ(format::quantity(total), format::quantity(c.text));
        EXPECT_EQ(money::Amount::of(total.text()), a);
    }
}

TEST_P(Formatting, TotalsAddExactlyAndRoundOnce)
{
    struct Case {
        QStringList texts;
        QString counted;
        QString shown;
    };
    const Case cases[] = {
        {{u"0.1"_s, u"0.2"_s}, u"0.3"_s, u"\u20B90.30"_s},
        // Each shows 2.12; together they are 4.2469.
        {{u"2.12345"_s, u"2.12345"_s}, u"4.2469"_s, u"\u20B94.25"_s},
        {{u"1e3"_s, u"-0.5"_s}, u"999.5"_s, u"\u20B9999.50"_s},
        {{u"0.00001"_s, u"-0.00001"_s}, u"0"_s, u"\u20B90"_s},
        {{u"-5"_s, u"2.5"_s}, u"-2.5"_s, u"-\u20B92.50"_s},
        {{u"1e-3"_s, u"1e3"_s}, u"1000.001"_s, u"\u20B91,000"_s},
        // An unreadable amount counts as 0.
        {{u"100"_s, u"1,000"_s, u"x"_s, u""_s}, u"100"_s, u"\u20B9100"_s},
        {{u"9007199254740993"_s, u"1"_s}, u"9007199254740994"_s, u"\u20B99,00,71,99,25,47,40,994"_s},
        {{u"99999999999999999999.99"_s, u"0.01"_s},
         u"100000000000000000000"_s,
         u"\u20B910,00,00,00,00,00,00,00,00,000"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(u" + "_s).toStdString());
        money::Amount total;
        for (const QString& t : c.texts)
            total += money::Amount::of(t);
        EXPECT_EQ(total.text(), c.counted);
        EXPECT_EQ(format::money(total), c.shown);
        EXPECT_EQ(total.isZero(), format::isZero(c.counted));
    }
    EXPECT_EQ((money::Amount::of(u"10"_s) - money::Amount::of(u"12.5"_s)).text(), u"-2.5"_s);
    EXPECT_EQ(-money::Amount(), money::Amount());
}

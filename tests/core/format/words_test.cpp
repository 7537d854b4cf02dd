/*
 * Checks the small wording helpers of core::format: counted nouns, names and initials, file sizes
 * and the tone chosen for a text. They depend on neither the clock nor a zone, so the tests only
 * compare inputs with fixed texts under both settings.
 */
#include "core/format.h"
#include "settings.h"

#include <limits>

using namespace Qt::StringLiterals;
using namespace core;

TEST_P(Formatting, CountedNouns)
{
    EXPECT_EQ(format::count(1, u"task"_s), u"1 task"_s);
    EXPECT_EQ(format::count(0, u"task"_s), u"0 tasks"_s);
    // Only exactly 1 takes the singular; -1 does not.
    EXPECT_EQ(format::count(-1, u"task"_s), u"-1 tasks"_s);
    // Digits are not grouped, whatever the locale.
    EXPECT_EQ(format::count(1234567, u"task"_s), u"1234567 tasks"_s);
    // A third argument replaces the plural otherwise made by adding an s.
    EXPECT_EQ(format::count(2, u"person"_s, u"people"_s), u"2 people"_s);
    EXPECT_EQ(format::count(0, u"person"_s, u"people"_s), u"0 people"_s);
    EXPECT_EQ(format::count(1, u"person"_s, u"people"_s), u"1 person"_s);
}

TEST_P(Formatting, FirstNamesAndInitials)
{
    struct Case {
        QString name;
        QString first;
        QString initials;
    };
    // Words are split at any white space, no-break spaces included. Initials are put in upper case
    // while the first name keeps its own, and a single word gives a single letter.
    const Case cases[] = {
        {u""_s, u""_s, u"?"_s},
        {u"   "_s, u""_s, u"?"_s},
        {u"\t\u00A0\n"_s, u""_s, u"?"_s},
        {u"asha"_s, u"asha"_s, u"A"_s},
        {u"Asha Rani"_s, u"Asha"_s, u"AR"_s},
        {u"asha rani"_s, u"asha"_s, u"AR"_s},
        // First letter of the first word and of the last.
        {u"asha rani duv"_s, u"asha"_s, u"AD"_s},
        {u"  Asha  Rani "_s, u"Asha"_s, u"AR"_s},
        {u"Asha\tRani"_s, u"Asha"_s, u"AR"_s},
        {u"Asha\u00A0Rani"_s, u"Asha"_s, u"AR"_s},
        {u"\u00E9mile zola"_s, u"\u00E9mile"_s, u"\u00C9Z"_s},
        {u"  \u00E9mile  "_s, u"\u00E9mile"_s, u"\u00C9"_s},
        {u"1st floor"_s, u"1st"_s, u"1F"_s},
        // One UTF-16 unit, even of a character outside the first plane.
        {u"\U0001F600 zola"_s, u"\U0001F600"_s, QString(QChar(0xD83D)) + u'Z'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(format::firstName(c.name), c.first);
        EXPECT_EQ(format::initials(c.name), c.initials);
    }
}

TEST_P(Formatting, FileSizes)
{
    // The unit is chosen before rounding, so 1048575 bytes stay in KB and show as 1024. KB round
    // to whole numbers with halves going up (1535 gives 1, 1536 gives 2), MB to one decimal. The
    // largest qint64 has no room for adding a half before the division.
    const std::pair<qint64, QString> cases[] = {
        {0, u"0 B"_s},
        {1023, u"1023 B"_s},
        {1024, u"1 KB"_s},
        {1535, u"1 KB"_s},
        {1536, u"2 KB"_s},
        {1048575, u"1024 KB"_s},
        {1048576, u"1.0 MB"_s},
        {2621440, u"2.5 MB"_s}, // 2.5 MB
        {1310720, u"1.3 MB"_s}, // exactly 1.25 MB: the half goes up
        {1310719, u"1.2 MB"_s},
        {5368709120, u"5120.0 MB"_s},
        {std::numeric_limits<qint64>::max(), u"8796093022208.0 MB"_s},
        {-5, u"-5 B"_s},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(format::fileSize(bytes), expected);
    }
}

TEST_P(Formatting, TonesFollowTheSumOfUnits)
{
    // The rows fit the sum's remainder by 4: 0 blue, 1 green, 2 grey, 3 amber. "abc" sums to 294,
    // remainder 2. The emoji's two units give remainder 1, its code point would give 0.
    const std::pair<QString, QString> cases[] = {
        {u""_s, u"blue"_s},   {u"abc"_s, u"grey"_s}, // 294
        {u"a"_s, u"green"_s}, {u"c"_s, u"amber"_s},
        {u"d"_s, u"blue"_s},  {u"\U0001F600"_s, u"green"_s}, // D83D + DE00, not the code point
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(format::toneFor(text), expected);
    }
    // Two separately built strings with equal content must get the same tone.
    EXPECT_EQ(format::toneFor(QString(100000, u'z')), format::toneFor(QString(100000, u'z')));
}

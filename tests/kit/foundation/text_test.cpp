/*
 * Checks how VText turns a string, a TextStyle and a width into lines, heights and baselines.
 * Expected values come from the style's line height or from QFontMetricsF on the style's own font,
 * so the fonts are loaded before each test. Most tests resize the label first and then read
 * visibleLines, isTruncated or scaleFactor, because those answers depend on the current width.
 */
#include "helpers.h"
#include "kit/foundation/text.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

namespace {

const QString kLong =
    QStringLiteral("The quick brown fox jumps over the lazy dog while the site engineer checks the slab again");

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::loadFonts(); }
};

TEST_F(TextTest, LineBoxesFollowTheStyleNotTheFont)
{
    // A lineHeight of 0 means the style picks the line itself: size 15 gives 22, so three lines
    // must be 66 high.
    struct Case {
        qreal size, lineHeight, expectedLine;
    } cases[] = {{13, 18, 18}, {15, 0, 22}, {26, 32, 32}, {11, 16, 16}};
    for (const Case& c : cases) {
        const TextStyle style{.size = c.size, .lineHeight = c.lineHeight};
        VText one(QStringLiteral("Ag"), style);
        VText three(QStringLiteral("one\ntwo\nthree"), style);
        EXPECT_EQ(one.sizeHint().height(), qCeil(c.expectedLine)) << c.size;
        EXPECT_EQ(three.sizeHint().height(), qCeil(3 * c.expectedLine)) << c.size;

        // Glyphs centred in each box: baseline = top + (lh - ascent - descent) / 2 + ascent.
        const QFontMetricsF fm(style.font());
        three.resize(three.sizeHint());
        // With a line of 18, an ascent of 12 and a descent of 3, the spare 3 is split evenly and
        // the first baseline is 1.5 + 12 = 13.5. The third lies two whole lines lower, at 49.5.
        const qreal first = (c.expectedLine - fm.ascent() - fm.descent()) / 2 + fm.ascent();
        EXPECT_NEAR(three.baseline(0), first, 0.01);
        EXPECT_NEAR(three.baseline(2), 2 * c.expectedLine + first, 0.01);
    }
}

TEST_F(TextTest, MaxLinesCutsTheLastLineWithAnEllipsis)
{
    const TextStyle style{.size = 14, .lineHeight = 20};
    VText free(kLong, style);
    free.resize(200, free.heightForWidth(200));
    // The uncut text must need more than two lines here, otherwise the two-line label below would
    // have nothing to cut.
    ASSERT_GT(free.visibleLines().size(), 2);
    EXPECT_FALSE(free.isTruncated());

    VText two(VTextFields{.text = kLong, .style = style, .maxLines = 2});
    two.resize(200, two.heightForWidth(200));
    EXPECT_EQ(two.heightForWidth(200), 40);
    const QStringList lines = two.visibleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(two.isTruncated());
    // Cutting may change the last shown line only; the first must wrap exactly as it does without
    // a limit.
    EXPECT_EQ(lines[0], free.visibleLines()[0]);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    // The ellipsis has to fit too, so the last line gives up characters to stay within 200.
    EXPECT_LE(QFontMetricsF(style.font()).horizontalAdvance(lines[1]), 200.0);

    // Hard breaks count as lines; a cut after a short line still shows the ellipsis.
    VText hard(VTextFields{.text = QStringLiteral("a\nb\nc"), .style = style, .maxLines = 2});
    hard.resize(200, 40);
    EXPECT_EQ(hard.visibleLines(), (QStringList{"a", QStringLiteral("b") + QChar(0x2026)}));

    // A text that fits is left alone.
    VText fits(VTextFields{.text = QStringLiteral("Short"), .style = style, .maxLines = 2});
    fits.resize(200, 40);
    EXPECT_EQ(fits.visibleLines(), QStringList{"Short"});
    EXPECT_FALSE(fits.isTruncated());
    EXPECT_EQ(fits.heightForWidth(200), 20);
}

TEST_F(TextTest, OneLineElidesAtTheWidth)
{
    const TextStyle style{.size = 18, .lineHeight = 24, .weight = 600};
    const QFontMetricsF fm(style.font());
    for (int width : {60, 120, 240}) {
        VText title(VTextFields{.text = kLong, .style = style, .maxLines = 1});
        title.resize(width, 24);
        ASSERT_EQ(title.visibleLines().size(), 1);
        const QString shown = title.visibleLines().first();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << width;
        EXPECT_LE(fm.horizontalAdvance(shown), width);
        EXPECT_EQ(title.heightForWidth(width), 24);
    }
}

TEST_F(TextTest, MarkupIsShownAsTyped)
{
    const TextStyle style;
    for (const QString& s : {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"file:///etc/passwd\">"),
                             QStringLiteral("&amp; <a href='x'>y</a>")}) {
        VText t(s, style);
        // Wide enough to keep each string on one line, so visibleLines can be compared with the
        // untouched source, tags and entities included.
        t.resize(2000, 22);
        EXPECT_EQ(t.visibleLines(), QStringList{s});
        EXPECT_NEAR(t.naturalWidth(), QFontMetricsF(style.font()).horizontalAdvance(s), 0.5);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&t);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::StaticText);
        EXPECT_EQ(a->text(QAccessible::Name), s);
    }
}

TEST_F(TextTest, HeightFollowsTheWidthItIsGiven)
{
    const TextStyle style{.size = 15, .lineHeight = 22};
    VText t(kLong, style);
    const int natural = t.sizeHint().width();
    EXPECT_EQ(t.heightForWidth(natural + 10), 22);
    int previous = 22;
    // The widths shrink, so the height may only stay or grow, and always in whole 22 px lines. By
    // 90 px it must exceed 66, which means at least four lines.
    for (int w : {400, 250, 150, 90}) {
        const int h = t.heightForWidth(w);
        EXPECT_EQ(h % 22, 0) << w;
        EXPECT_GE(h, previous) << w;
        previous = h;
    }
    EXPECT_GT(previous, 22 * 3);

    // A parent layout asks the same question.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new VText(kLong, style);
    layout->addWidget(inner);
    // The stretch takes the spare height of the 600 px host, leaving the label at the height its
    // width asks for. With no margins, that width is the full 150.
    layout->addStretch();
    host.resize(150, 600);
    layout->activate();
    EXPECT_EQ(inner->height(), inner->heightForWidth(150));
}

TEST_F(TextTest, ScaleDownShrinksButNeverGrows)
{
    const TextStyle style{.size = 26, .lineHeight = 32, .weight = 600, .tabular = true};
    VText value(VTextFields{.text = QStringLiteral("₹12,34,567.00"), .style = style, .scaleDown = true});
    const qreal natural = value.naturalWidth();
    value.resize(qRound(natural / 2), 32);
    EXPECT_NEAR(value.scaleFactor(), value.width() / natural, 0.001);
    // The expected factor uses the rounded widget width, not exactly one half. The line box
    // shrinks with the text, and the tiny subtraction keeps floating-point noise from pushing an
    // exact 16 up to 17.
    EXPECT_EQ(value.heightForWidth(value.width()), qCeil(32 * value.scaleFactor() - 1e-6));
    EXPECT_EQ(value.visibleLines().size(), 1);

    // With 40 px to spare the factor stops at 1.0 and the line keeps its full 32.
    value.resize(qRound(natural) + 40, 32);
    EXPECT_EQ(value.scaleFactor(), 1.0);
    EXPECT_EQ(value.heightForWidth(value.width()), 32);
}

TEST_F(TextTest, TabularDigitsAreAllOneWidth)
{
    const TextStyle style{.size = 15, .tabular = true};
    // In proportional figures a 1 is usually narrower than an 8; four of each make a small
    // difference per digit add up.
    VText ones(QStringLiteral("1111"), style);
    VText eights(QStringLiteral("8888"), style);
    EXPECT_NEAR(ones.naturalWidth(), eights.naturalWidth(), 0.01);
}

} // namespace

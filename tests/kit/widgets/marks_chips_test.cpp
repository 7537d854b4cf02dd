// The painted mark and dashes; chips, chip rows and the message boxes.
#include "helpers.h"

#include "kit/foundation/text.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

namespace {

TEST(MarkTest, DetailFrom30AndScaledGrid)
{
    // 29.9 sits just under the limit of 30. stackLight() is told whether to draw detail, while
    // AppMark works it out from its size.
    const kit::StackLight small = kit::stackLight(29.9, false);
    EXPECT_EQ(small.boxes.size(), 4); // body and three lamps
    EXPECT_TRUE(small.tick.isEmpty());
    EXPECT_FALSE(AppMark({.size = 29.9}).detail());
    EXPECT_TRUE(AppMark({.size = 30}).detail());

    const kit::StackLight mark = kit::stackLight(52, true);
    ASSERT_EQ(mark.boxes.size(), 7);
    // Measures grow with the size: 11.96 is 52 × 0.23, and the tick's 1.82 is 52 × 0.035.
    EXPECT_DOUBLE_EQ(mark.boxes[0].radius, 11.96);
    EXPECT_EQ(mark.boxes[0].rect, QRectF(0, 0, 52, 52));
    EXPECT_DOUBLE_EQ(mark.tickWidth, 1.82);
    EXPECT_EQ(mark.boxes[2].colour, QColor(0xE5, 0x48, 0x4D)); // red lamp after the cap
    EXPECT_EQ(mark.tick.size(), 3);

    // The same in both themes: the body's colour at the mark's centre-left.
    QImage light(52, 52, QImage::Format_ARGB32);
    light.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&light);
        kit::paintStackLight(p, 52, true);
    }
    EXPECT_EQ(light.pixelColor(8, 26), QColor(0x0E, 0x1A, 0x2B));
}

TEST(DashesTest, RangesAndOutline)
{
    const auto r = kit::dashRanges(280);
    // A dash of 6 and a gap of 5 repeat every 11. 25 full rounds reach 275, and the 26th dash is
    // cut to the 5 that remain of 280. Each pair holds a start and a length.
    ASSERT_EQ(r.size(), 26);
    EXPECT_DOUBLE_EQ(r.first().first, 0);
    EXPECT_DOUBLE_EQ(r.first().second, 6);
    EXPECT_DOUBLE_EQ(r[1].first, 11);
    EXPECT_DOUBLE_EQ(r.last().first, 275);
    EXPECT_DOUBLE_EQ(r.last().second, 5);

    // 100 by 40 with no radius: the same 26 dashes along its 280 px.
    const QList<QPolygonF> box = kit::dashedOutline({100, 40}, 0);
    ASSERT_EQ(box.size(), 26);
    EXPECT_EQ(box.first().first(), QPointF(0, 0));

    // A radius of half the side or more: every dash lies on the circle.
    for (qreal radius : {18.0, 20.0, 40.0}) {
        // Half of 36 is 18, so radii of 20 and 40 must be brought down to 18 and give the same
        // circle.
        const QList<QPolygonF> circle = kit::dashedOutline({36, 36}, radius);
        // Without this, an empty outline would pass, as the loops below would check nothing.
        ASSERT_FALSE(circle.isEmpty());
        for (const QPolygonF& dash : circle)
            for (const QPointF& pt : dash)
                EXPECT_NEAR(QLineF(pt, QPointF(18, 18)).length(), 18, 0.3) << radius;
    }
}

TEST(ChipTest, IconToneAndEllipsis)
{
    kittest::Window win;
    const VeColors& c = VeColors::light();
    // The chips stand on the stack but have the window as parent. They are declared after win, so
    // they are destroyed first and leave it before it would delete its children.
    VeChip plain({.text = "Closed", .tone = "grey"}, &win.w);
    EXPECT_EQ(plain.textLeft(), 8);
    EXPECT_EQ(plain.background(), c.chip);
    EXPECT_EQ(plain.foreground(), c.ink);
    EXPECT_EQ(plain.sizeHint().height(), 24);
    VeChip received({.text = "Received", .tone = "green", .icon = Icon::check}, &win.w);
    // 8 of padding, 15 for the icon and 5 between icon and text: the text starts at 28 instead of
    // 8.
    EXPECT_EQ(received.textLeft(), 8 + 15 + 5);
    EXPECT_EQ(received.background(), c.tone("green").background);
    EXPECT_EQ(received.foreground(), c.tone("green").foreground);
    VeChip owner({.text = "Owner", .tone = "amber"}, &win.w);
    EXPECT_EQ(owner.background(), c.lamp("waiting").background);

    VeChip cut({.text = "Revision 12 of the quotation"}, &win.w);
    // Too narrow for the text, so it ends in an ellipsis. At its hinted size the whole text comes
    // back, since the cut affects only what is shown and text() keeps the full string.
    cut.resize(60, 24);
    EXPECT_TRUE(cut.shownText().endsWith(QChar(0x2026)));
    cut.resize(cut.sizeHint());
    EXPECT_EQ(cut.shownText(), cut.text());
}

TEST(ChipTest, ChipRowDropsAbsentAndWraps)
{
    kittest::Window win;
    auto* a = new VeChip({.text = "A"});
    auto* b = new VeChip({.text = "B"});
    auto* tall = new QWidget;
    tall->setFixedSize(30, 40);
    ChipRow row({.chips = {a, nullptr, b, tall}}, &win.w);
    // The row is in no layout, so the test must give it the height that belongs to its width, and
    // again after each change of width.
    row.resize(400, row.heightForWidth(400));
    row.show();
    QCoreApplication::processEvents();
    // right() is x + width - 1, hence the 1; the 8 is the gap between chips.
    EXPECT_EQ(b->x(), a->geometry().right() + 1 + 8);
    EXPECT_EQ(a->y(), (40 - 24) / 2); // centred on the line's height
    EXPECT_EQ(tall->y(), 0);
    // The 4 px beside the first chip are less than the gap alone, so the next chip must move to a
    // second line, 8 below the first.
    const int narrow = a->width() + 4;
    row.resize(narrow, row.heightForWidth(narrow));
    QCoreApplication::processEvents();
    EXPECT_EQ(b->y(), a->geometry().bottom() + 1 + 8);
}

TEST(MessageBoxTest, InfoBoxEmptyNoteAndNoteBox)
{
    kittest::Window win;
    const VeColors& c = VeColors::light();
    // An empty sub counts as none: no view is made for it, so the box has one text only.
    InfoBox one({.icon = Icon::lock, .text = "This project is closed", .sub = "", .tone = "grey"}, &win.w);
    EXPECT_EQ(one.subView(), nullptr);
    InfoBox two({.icon = Icon::info, .text = "Waiting", .sub = "The owner decides.", .tone = "amber"}, &win.w);
    ASSERT_NE(two.subView(), nullptr);
    // Over a sub the text acts as a heading, bold and in the tone's colour, while the sub keeps
    // the plain ink.
    EXPECT_EQ(two.textView()->style().weight, 600);
    EXPECT_EQ(two.textView()->style().colour, c.tone("amber").foreground);
    EXPECT_EQ(two.subView()->style().colour, c.ink);
    EXPECT_EQ(two.subView()->style().lineHeightPx(), 20);
    two.resize(400, two.heightForWidth(400));
    two.show();
    QCoreApplication::processEvents();
    EXPECT_GT(two.heightForWidth(400), one.heightForWidth(400));
    EXPECT_EQ(two.iconView()->pos(), QPoint(14, 12));
    // 14 of padding, a 20 wide icon and a gap of 10 put the text at 44. The position is mapped to
    // the box, as the text may sit in a nested widget.
    EXPECT_EQ(two.textView()->mapTo(&two, QPoint()).x(), 14 + 20 + 10);

    // No icon: the text alone, still 28 above and below.
    EmptyNote bare({.text = "Nothing here yet."}, &win.w);
    EXPECT_EQ(bare.iconView(), nullptr);
    bare.resize(300, bare.heightForWidth(300));
    bare.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bare.textView()->y(), 28);
    EXPECT_EQ(bare.height() - bare.textView()->geometry().bottom() - 1, 28);
    EXPECT_TRUE(bare.textView()->alignment() & Qt::AlignHCenter);
    EmptyNote withIcon({.text = "Nothing here yet.", .icon = Icon::folder_open}, &win.w);
    withIcon.resize(300, withIcon.heightForWidth(300));
    withIcon.show();
    QCoreApplication::processEvents();
    // The same 28 above, then the 32 high icon and 10 below it, so the text starts at 70.
    EXPECT_EQ(withIcon.textView()->y(), 28 + 32 + 10);

    NoteBox note({.text = "<b>Decided</b>: ship it"}, &win.w);
    EXPECT_EQ(note.textView()->text(), "<b>Decided</b>: ship it"); // shown as written
    EXPECT_EQ(Mono({.text = "Q-12"}).textView()->style().families.first(), "IBM Plex Mono");
}

TEST(ThemeTest, StylesFollowTheThemeChange)
{
    kittest::Window win;
    VeRow row({.title = "Title", .subtitle = "Sub"}, &win.w);
    InfoBox box({.text = "Note", .tone = "red"}, &win.w);
    // No events are run between the change and the checks, so widgets that already exist must take
    // the new colours within apply() itself, or when their style is asked for.
    theme::apply(veTheme(Brightness::dark));
    EXPECT_EQ(row.titleText().style().colour, VeColors::dark().ink);
    EXPECT_EQ(row.subtitleText().style().colour, VeColors::dark().muted);
    EXPECT_EQ(box.textView()->style().colour, VeColors::dark().tone("red").foreground);
    // Puts back the light theme, which is shared by the whole program, and checks the change in
    // the other direction.
    theme::apply(veTheme(Brightness::light));
    EXPECT_EQ(row.titleText().style().colour, VeColors::light().ink);
}

} // namespace

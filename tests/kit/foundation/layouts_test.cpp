/*
 * Checks the layouts and the shrinking scroll area against pixel geometry worked out by hand. The
 * usual course is to put boxes of known size hints into a layout on a host widget, size the host,
 * call activate() to lay out at once, and compare geometries and heightForWidth(). A box given a
 * non-zero second number wraps: its height is that number divided by its width, rounded up. Hosts
 * live on the stack, and Qt's parenting deletes the layouts and boxes placed in them.
 */
#include "helpers.h"
#include "kit/foundation/layouts.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

using uitest::Box;

namespace {

// Keeps the order of the list and includes hidden boxes, so one comparison checks places and sizes
// together.
QList<QRect> geometries(const QList<Box*>& boxes)
{
    QList<QRect> out;
    for (Box* b : boxes)
        out.append(b->geometry());
    return out;
}

TEST(ColLayoutTest, GapsOnlyBetweenShownChildren)
{
    QWidget host;
    auto* col = new ColLayout(10, &host);
    QList<Box*> boxes{new Box({50, 20}), new Box({50, 30}), new Box({50, 40})};
    col->addWidget(boxes[0]);
    col->addWidget(nullptr); // an absent child: no place, no gap
    col->addWidget(boxes[1]);
    col->addWidget(boxes[2]);
    EXPECT_EQ(col->count(), 3);
    host.resize(200, 300);
    host.show();
    // Runs the layout now rather than at the next posted layout request, so the geometries can be
    // read straight away.
    col->activate();
    // Boxes take the full width and their own height: 20 and a gap of 10 put the second at 30, and
    // 30 + 30 + 10 puts the third at 70.
    EXPECT_EQ(geometries(boxes), (QList<QRect>{{0, 0, 200, 20}, {0, 30, 200, 30}, {0, 70, 200, 40}}));
    EXPECT_EQ(col->heightForWidth(200), 110);

    // Hiding the middle box removes its height and one gap: the third moves up from 70 to 30, and
    // the total falls from 110 to 70.
    boxes[1]->hide();
    col->activate();
    EXPECT_EQ(boxes[2]->geometry(), QRect(0, 30, 200, 40));
    EXPECT_EQ(col->heightForWidth(200), 70);

    boxes[0]->hide();
    boxes[2]->hide();
    // Asked without another activate(), so the answer must not depend on a layout pass having run.
    EXPECT_EQ(col->heightForWidth(200), 0);
}

TEST(ColLayoutTest, WrappingChildrenAndAStretchingBody)
{
    QWidget host;
    auto* col = new ColLayout(8, &host);
    col->setContentsMargins(4, 4, 4, 4);
    auto* text = new Box({300, 20}, 6000); // 6000 / width high
    auto* body = new Box({100, 10});
    auto* foot = new Box({100, 30}, 0);
    col->addWidget(text);
    // Stretch 1 hands the body all the spare height; the text and the footer stay at the height
    // they ask for.
    col->addWidget(body, 1);
    col->addWidget(foot, 0, Qt::AlignRight);
    // Content width 192: text 32 high, then the body, then the footer at its natural width.
    EXPECT_EQ(col->heightForWidth(200), 4 + 32 + 8 + 10 + 8 + 30 + 4);
    host.resize(200, 400);
    host.show();
    col->activate();
    EXPECT_EQ(text->geometry(), QRect(4, 4, 192, 32));
    // It starts at 4 + 32 + 8 = 44, and the height left after margins, text, gaps and footer is
    // 314.
    EXPECT_EQ(body->geometry(), QRect(4, 44, 192, 400 - 8 - 32 - 8 - 8 - 30));
    // The margins end the content at 196 and 396, and the footer is measured back from there by
    // its own 100 by 30.
    EXPECT_EQ(foot->geometry(), QRect(196 - 100, 396 - 30, 100, 30));
}

TEST(EqualRowLayoutTest, EqualCellsAsTallAsTheTallest)
{
    QWidget host;
    auto* row = new EqualRowLayout(10, &host);
    QList<Box*> boxes{new Box({20, 10}), new Box({200, 60}), new Box({80, 30})};
    for (Box* b : boxes)
        row->addWidget(b);
    host.show();
    // Less the two gaps these leave 290, 281 and 980, none of which divides by 3, so rounding is
    // exercised at each width.
    for (int width : {310, 301, 1000}) {
        host.resize(width, 100);
        row->activate();
        const QList<QRect> g = geometries(boxes);
        int total = 0;
        for (const QRect& r : g) {
            EXPECT_EQ(r.height(), 60) << width;
            EXPECT_LE(std::abs(r.width() - g[0].width()), 1) << width;
            total += r.width();
        }
        // The cells must add up to the whole remaining width: a pixel lost in rounding would show
        // as a ragged right edge.
        EXPECT_EQ(total, width - 20) << width;
        EXPECT_EQ(g[0].x(), 0);
        // QRect::right() is the last pixel inside, hence the 1 before the gap of 10.
        EXPECT_EQ(g[1].x(), g[0].right() + 1 + 10);
        EXPECT_EQ(g[2].right(), width - 1) << width;
    }
    host.resize(310, 100);
    row->activate();
    // Cutting 290 at 96.67 and 193.33 and rounding to 97 and 193 gives widths of 97, 96 and 97.
    EXPECT_EQ(geometries(boxes), (QList<QRect>{{0, 0, 97, 60}, {107, 0, 96, 60}, {213, 0, 97, 60}}));

    // A hidden cell leaves no slot.
    boxes[1]->hide();
    // Two cells now share 310 less one gap, 150 each, and the height drops to 30 because the
    // 60-high box no longer counts.
    row->activate();
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 150, 30));
    EXPECT_EQ(boxes[2]->geometry(), QRect(160, 0, 150, 30));
}

TEST(EqualRowLayoutTest, WrappingCellsDecideTheHeight)
{
    QWidget host;
    auto* row = new EqualRowLayout(10, &host);
    row->addWidget(new Box({100, 20}));
    row->addWidget(new Box({100, 20}, 4500));
    // Each cell (400 - 10) / 2 = 195 wide; the wrapping one needs ceil(4500 / 195) = 24.
    EXPECT_EQ(row->heightForWidth(400), 24);
    EXPECT_EQ(row->heightForWidth(200), 48); // cells of 95: 47.4 rounded up
}

TEST(FlowLayoutTest, WrapsAndOptionallyCentresLines)
{
    QWidget host;
    auto* flow = new FlowLayout(8, 6, &host);
    QList<Box*> boxes;
    for (int i = 0; i < 5; ++i) {
        // The second box is the tall one, so a line's height cannot be taken from its first or
        // last box.
        boxes.append(new Box({60, i == 1 ? 30 : 20}));
        flow->addWidget(boxes.last());
    }
    host.show();
    host.resize(200, 200);
    flow->activate();
    // 60 + 8 + 60 + 8 + 60 = 196 fits in 200; the fourth starts the next line under the
    // tallest of the first.
    EXPECT_EQ(geometries(boxes),
              (QList<QRect>{{0, 0, 60, 20}, {68, 0, 60, 30}, {136, 0, 60, 20}, {0, 36, 60, 20}, {68, 36, 60, 20}}));
    EXPECT_EQ(flow->heightForWidth(200), 56);
    // One pixel short of the 196 that three boxes need.
    EXPECT_EQ(flow->heightForWidth(195), 30 + 6 + 20 + 6 + 20); // two per line
    EXPECT_EQ(flow->heightForWidth(1000), 30);

    flow->setCentred(true);
    flow->activate();
    // Lines are centred one by one: the first has 200 - 196 = 4 to spare, so it starts at 2, while
    // the second is 60 + 8 + 60 = 128 wide and starts at 36.
    EXPECT_EQ(boxes[0]->x(), 2);
    EXPECT_EQ(boxes[3]->x(), (200 - 128) / 2);

    boxes[0]->hide();
    flow->activate();
    // The hidden one takes no place: three fit on the first line, the last wraps.
    EXPECT_EQ(boxes[1]->geometry().topLeft(), QPoint(2, 0));
    // Alone on its line, it starts at (200 - 60) / 2 = 70; the line stays at 36 because the
    // 30-high box is still on the first.
    EXPECT_EQ(boxes[4]->geometry().topLeft(), QPoint(70, 36));
    // Four boxes and three gaps are 240 + 24 = 264, which just fits on one line.
    EXPECT_EQ(flow->heightForWidth(264), 30);
}

TEST(RowColumnLayoutTest, SwitchesAtTheThreshold)
{
    QWidget host;
    auto* bar = new RowColumnLayout(700, &host);
    bar->setRowSpacing(10);
    bar->setColumnSpacing(8);
    auto* note = new Box({300, 20}, 4000);
    auto* a = new Box({100, 44});
    auto* b = new Box({500, 44});
    bar->addWidget(note, {.stretch = 1});
    bar->addWidget(a, {.minWidth = 150, .maxWidth = 420});
    bar->addWidget(b, {.minWidth = 150, .maxWidth = 420});
    host.show();

    // One below the threshold, the threshold itself and one above: 700 already counts as a row.
    struct Case {
        int width;
        bool row;
        int height;
    } cases[] = {
        {699, false, 6 + 8 + 44 + 8 + 44}, // note 4000 / 699 -> 6 high
        {700, true, 44},
        {701, true, 44},
    };
    for (const Case& c : cases) {
        // These two are asked before the host has that width, so they must answer from the
        // argument; isRow() is asked once the layout has run.
        EXPECT_EQ(bar->isRowAt(c.width), c.row) << c.width;
        EXPECT_EQ(bar->heightForWidth(c.width), c.height) << c.width;
        host.resize(c.width, c.height);
        bar->activate();
        EXPECT_EQ(bar->isRow(), c.row);
        if (c.row) {
            // The buttons at natural width clamped to 150..420; the note takes what is left.
            EXPECT_EQ(a->geometry().width(), 150);
            EXPECT_EQ(b->geometry().width(), 420);
            // At 700 the note gets 110, where it needs 4000 / 110, rounded up to 37. That is below
            // the buttons' 44, so the row stays 44 high.
            EXPECT_EQ(note->geometry().width(), c.width - 150 - 420 - 20);
            EXPECT_EQ(b->geometry().right(), c.width - 1);
        } else {
            // The limits of 150 and 420 hold only in a row; in a column the buttons fill the
            // width.
            EXPECT_EQ(a->geometry(), QRect(0, 6 + 8, 699, 44));
            EXPECT_EQ(b->geometry(), QRect(0, 6 + 8 + 44 + 8, 699, 44));
        }
    }
}

TEST(MaxWidthLayoutTest, CentredOrTopLeft)
{
    // At 1000 the centred child leaves (1000 - 640) / 2 = 180 on each side; at 500 it is under the
    // limit and fills the host.
    struct Case {
        Qt::Alignment alignment;
        int width;
        QRect expected;
    } cases[] = {
        {Qt::AlignHCenter, 1000, {180, 0, 640, 50}},
        {Qt::AlignHCenter, 500, {0, 0, 500, 50}},
        {Qt::AlignLeft, 1000, {0, 0, 640, 50}},
    };
    for (const Case& c : cases) {
        QWidget host;
        auto* layout = new MaxWidthLayout(640, c.alignment, &host);
        auto* child = new Box({2000, 50});
        layout->setWidget(child);
        host.resize(c.width, 300);
        host.show();
        layout->activate();
        EXPECT_EQ(child->geometry(), c.expected) << c.width;
    }
    // The height follows the width the child really gets.
    QWidget host;
    auto* layout = new MaxWidthLayout(640, Qt::AlignHCenter, &host);
    layout->setWidget(new Box({100, 10}, 6400));
    // The width is cut to 640 before the height is worked out: 6400 / 640 = 10, where 1000 itself
    // would give 7.
    EXPECT_EQ(layout->heightForWidth(1000), 10);
    EXPECT_EQ(layout->heightForWidth(320), 20);
}

TEST(ShrinkScrollAreaTest, SizeFollowsContentUpToTheCap)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* area = new ShrinkScrollArea;
    auto* content = new Box({300, 120});
    area->setContent(content);
    EXPECT_FALSE(content->autoFillBackground()) << "the content is transparent";
    area->setCap(300);
    column->addWidget(area);
    EXPECT_EQ(area->sizeHint().height(), 120);
    EXPECT_EQ(area->heightForWidth(300), 120);

    // The hint changes while the box is already inside, so the area has to follow it, up to the
    // cap.
    content->setHint({300, 1200});
    EXPECT_EQ(area->sizeHint().height(), 300);

    // Wrapping content: its height at the area's width, capped.
    auto* wrapping = new Box({300, 20}, 30000);
    area->setContent(wrapping);
    // 30000 / 300 = 100 is under the cap; at 60 the content needs 500 and is held to 300.
    EXPECT_EQ(area->heightForWidth(300), 100);
    EXPECT_EQ(area->heightForWidth(60), 300);
}

} // namespace

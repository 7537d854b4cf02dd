// The data table: its least width, fixed columns at their widths, when it scrolls and the
// sideways wheel, how a line places its cells, section rows, taps and selection; and the two
// cell looks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "kit/foundation/text.h"
#include "kit/table.h"
#include "support/qt_print.h"

using namespace kit;
using namespace kit::foundation;

namespace {

// A fixed-size box of the given width and height, standing in for a cell.
QWidget* box(int w, int h)
{
    // The size is fixed so that a column can't stretch the box, which makes its alignment inside
    // the column visible in its position.
    auto* b = new QWidget;
    b->setFixedSize(w, h);
    return b;
}

QList<TCol> exampleColumns()
{
    // One column has no width and so is flexible; the three fixed ones add up to 390. align puts
    // the Cost label and cells at the right.
    return {{.label = "Name"},
            {.label = "Due", .width = 110},
            {.label = "State", .width = 100},
            {.label = "Cost", .width = 180, .align = true}};
}

// Shows the table `width` wide at its own height.
void lay(VeTable& t, int width)
{
    // The height follows from the width, so it is worked out for that width first. Pending events
    // are run after show so that the geometry a test reads is settled.
    t.resize(width, t.heightForWidth(width));
    t.show();
    QCoreApplication::processEvents();
}

TEST(VeTable, FillsFromItsLeastWidthAndScrollsSidewaysBelowIt)
{
    // 390 for the fixed columns, 220 for the flexible one, three gaps of 16 between four columns
    // and 32 for the two sides give 690.
    EXPECT_EQ(VeTable::leastWidthOf(exampleColumns(), 220), 110 + 100 + 180 + 220 + 3 * 16 + 32);
    VeTable t({.columns = exampleColumns(),
               .rows = {{.cells = {box(10, 10), box(10, 10), box(10, 10), box(10, 10)}}},
               .flexWidth = 220});
    ASSERT_EQ(t.leastWidth(), 690);
    // The card is as wide as the larger of the offer and 690. 690 itself still fits; one pixel
    // less brings the scroll bar, with a range of 1.
    const struct {
        int offered;
        bool scrolls;
        int card;
    } cases[] = {{1000, false, 1000}, {690, false, 690}, {689, true, 690}, {400, true, 690}};
    for (const auto& c : cases) {
        lay(t, c.offered);
        EXPECT_EQ(t.scrolls(), c.scrolls) << c.offered;
        EXPECT_EQ(t.card()->width(), c.card) << c.offered;
        EXPECT_EQ(t.horizontalScrollBar()->isVisible(), c.scrolls) << c.offered;
        if (c.scrolls) {
            EXPECT_EQ(t.horizontalScrollBar()->maximum(), 690 - c.offered);
        }
    }
    EXPECT_LT(t.minimumSizeHint().width(), 690) << "a layout may offer it less than it needs";
}

TEST(VeTable, FixedColumnsKeepTheirWidthsAndASidewaysWheelScrollsThem)
{
    auto* name = new QWidget; // fills its column
    name->setFixedHeight(10);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    VeTable t({.columns = exampleColumns(),
               .rows = {{.cells = {name, box(10, 10), box(10, 10), box(10, 10)}, .onTap = [] {}}},
               .flexWidth = 220});
    QList<VText*> labels = t.header()->findChildren<VText*>();
    ASSERT_EQ(labels.size(), 4);
    for (int offered : {1400, 900, 690, 600, 300}) {
        SCOPED_TRACE(offered);
        lay(t, offered);
        EXPECT_EQ(labels.at(1)->width(), 110);
        EXPECT_EQ(labels.at(2)->width(), 100);
        EXPECT_EQ(labels.at(3)->width(), 180);
        // The flexible column: never below its 220.
        EXPECT_EQ(name->width(), std::max(offered, 690) - 690 + 220);
    }

    lay(t, 500);
    QScrollBar* bar = t.horizontalScrollBar();
    ASSERT_EQ(bar->maximum(), 190);
    EXPECT_EQ(bar->value(), 0);
    // A wheel turned sideways over the rows moves the table; one turned up or down is the
    // page's. (A wheel over a row reaches the table by its viewport.)
    auto wheel = [&](QPoint delta) {
        const QPointF pos(20, 50);
        // The pixel delta is left empty and the turn goes in as the angle delta, where 120 is one
        // notch. Whether the event comes back accepted tells if the table used it or leaves it to
        // what is around it.
        QWheelEvent event(pos, t.viewport()->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(t.viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel({0, -120}));
    EXPECT_EQ(bar->value(), 0);
    wheel({-120, 0});
    EXPECT_GT(bar->value(), 0);
    // The position is kept to compare with, as the test fixes the direction of the turn but not
    // how far one notch goes.
    const int moved = bar->value();
    wheel({120, 0});
    EXPECT_LT(bar->value(), moved);
    // Wide enough again: nothing to scroll, the wheel passes on.
    lay(t, 800);
    EXPECT_FALSE(wheel({-120, 0}));
}

TEST(VeTable, ALinePlacesItsColumns16ApartAndCellsByTheirAlignment)
{
    // 1000 wide: 1000 - 32 - 390 - 48 = 530 for the one flexible column.
    const auto spans = VeTable::spans(exampleColumns(), 1000);
    // Each pair is a column's x and width, and the next x adds the gap: 16 + 530 + 16 = 562, 562 +
    // 110 + 16 = 688, 688 + 100 + 16 = 804. The last column ends at 984, 16 short of the edge.
    EXPECT_EQ(spans, (QList<QPair<int, int>>{{16, 530}, {562, 110}, {688, 100}, {804, 180}}));
    // Two flexible columns share what is left equally.
    EXPECT_EQ(VeTable::spans({{}, {.width = 100}, {}}, 500),
              (QList<QPair<int, int>>{{16, 168}, {200, 100}, {316, 168}}));

    QWidget* name = box(40, 20);
    QWidget* cost = box(60, 30);
    VeTable t({.columns = exampleColumns(), .rows = {{.cells = {name, box(10, 10), box(10, 10), cost}, .height = 52}}});
    lay(t, 1000);
    QWidget* card = t.card();
    // A widget's own x counts from its parent, while the spans count from the card's edge, hence
    // the mapping to the card.
    EXPECT_EQ(name->mapTo(card, QPoint()).x(), 16) << "at the left of its column";
    EXPECT_EQ(cost->mapTo(card, QPoint()).x() + cost->width(), 804 + 180) << "at the right of its column";
    VeTableRow* row = t.rows().at(0);
    EXPECT_EQ(row->height(), 52) << "at least the row's height";
    EXPECT_EQ(cost->y(), (52 - 30) / 2) << "centred vertically";

    // A tall cell makes the row taller: 6 above and below.
    VeTable tall({.columns = exampleColumns(), .rows = {{.cells = {box(10, 80), box(1, 1), box(1, 1), box(1, 1)}}}});
    lay(tall, 1000);
    EXPECT_EQ(tall.rows().at(0)->height(), 92);
}

TEST(VeTable, HeaderAndRowsStackInTheCardWithADividerBeforeEachRow)
{
    VeTable empty({.columns = exampleColumns()});
    lay(empty, 800);
    EXPECT_EQ(empty.card()->height(), 1 + 36 + 1) << "only the header";
    EXPECT_EQ(empty.header()->height(), 36);

    VeTable t({.columns = exampleColumns(),
               .rows = {{.section = "Running", .height = 40},
                        {.cells = {box(1, 1), box(1, 1), box(1, 1), box(1, 1)}, .height = 56},
                        {.cells = {box(1, 1), box(1, 1), box(1, 1), box(1, 1)}, .height = 56}}});
    lay(t, 800);
    // The card has a border of 1 above and below, and each row, section or not, brings a divider
    // of 1: 1 + 36 + 41 + 57 + 57 + 1 = 193.
    EXPECT_EQ(t.card()->height(), 1 + 36 + (1 + 40) + (1 + 56) + (1 + 56) + 1);
    EXPECT_EQ(t.height(), t.card()->height()) << "only as high as its content";
    const auto labels = t.header()->findChildren<VText*>();
    ASSERT_EQ(labels.size(), 4);
    EXPECT_EQ(labels.at(0)->text(), "Name");
    EXPECT_TRUE(labels.at(3)->alignment() & Qt::AlignRight);
}

TEST(VeTable, ASectionRowShowsItsTextInUpperCaseAndNoCells)
{
    // A section row shows no cells, and the test lets the table either delete them or keep them
    // hidden. QPointer turns null on deletion, so both outcomes can be checked without touching a
    // dead widget.
    QPointer<QWidget> cell = box(10, 10);
    VeTable t({.columns = {{.label = "A"}}, .rows = {{.section = "Waiting for me", .cells = {cell}, .height = 36}}});
    lay(t, 600);
    VeTableRow* row = t.rows().at(0);
    ASSERT_TRUE(row->isSection());
    ASSERT_NE(row->sectionText(), nullptr);
    EXPECT_EQ(row->sectionText()->text(), "WAITING FOR ME");
    EXPECT_EQ(row->sectionText()->style().letterSpacing, 0.8);
    EXPECT_EQ(row->height(), 36) << "exactly its height";
    EXPECT_TRUE(cell.isNull() || !cell->isVisible());
}

TEST(VeTable, TapsRunTheRowsActionAndSelectionIsAnnounced)
{
    // Declared before the table whose callback refers to it, so it outlives that callback.
    int taps = 0;
    VeTable t(
        {.columns = {{.label = "A"}},
         .rows = {{.cells = {box(10, 10)}, .onTap = [&] { ++taps; }, .selected = true}, {.cells = {box(10, 10)}}}});
    lay(t, 600);
    QTest::mouseClick(t.rows().at(0), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    QTest::mouseClick(t.rows().at(1), Qt::LeftButton);
    EXPECT_EQ(taps, 1) << "a row without an action does nothing";
    EXPECT_FALSE(t.rows().at(1)->isTappable());

    // Selection is read through the accessibility interface, which is what a screen reader gets to
    // see.
    QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(t.rows().at(0));
    QAccessibleInterface* other = QAccessible::queryAccessibleInterface(t.rows().at(1));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->state().selected);
    EXPECT_FALSE(other->state().selected);
}

TEST(Cells, OneLineAndTwoLines)
{
    // Declared before the cells, so the unique pointers below delete theirs while the context
    // still exists; a child deleted first takes itself off its parent's list.
    QWidget context;
    VText* one = wide::cellText(&context, "A long name that will not fit", {.size = 14, .weight = 600});
    EXPECT_EQ(one->maxLines(), 1);
    EXPECT_EQ(one->style().size, 14);
    EXPECT_EQ(one->style().lineHeightPx(), 21);
    EXPECT_EQ(one->style().weight, 600);
    one->resize(60, one->heightForWidth(60));
    EXPECT_TRUE(one->isTruncated());
    delete one;

    std::unique_ptr<QWidget> two(wide::cellTwo(&context, "Harbour Road", "Acme"));
    const auto lines = two->findChildren<VText*>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0)->style().weight, 500);
    EXPECT_EQ(lines.at(1)->style().size, 13);
    EXPECT_EQ(lines.at(1)->style().lineHeightPx(), 18);
    EXPECT_EQ(two->heightForWidth(200), 22 + 18) << "only as high as the lines";

    std::unique_ptr<QWidget> single(wide::cellTwo(&context, "Harbour Road", ""));
    EXPECT_EQ(single->findChildren<VText*>().size(), 1) << "an empty second text shows one line";
    EXPECT_EQ(single->heightForWidth(200), 22);

    auto* left = box(32, 32);
    std::unique_ptr<QWidget> withLeft(wide::cellTwo(&context, "Ann", "Owner", {.left = left}));
    withLeft->resize(200, withLeft->heightForWidth(200));
    withLeft->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(withLeft->findChildren<VText*>().at(0)->x(), 32 + 10);
}

} // namespace

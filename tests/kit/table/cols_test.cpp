// The responsive columns: when all stand in a row, when the fixed ones share one column
// beside the flexible ones, and when everything stacks.
#include <gtest/gtest.h>

#include <QWidget>

#include "kit/cols.h"

using namespace kit;

namespace {

using cols::Mode;

TEST(ColsPlan, Decisions)
{
    const std::optional<int> flex;
    const struct {
        const char* what;
        QList<std::optional<int>> widths;
        int gap, minFlex, offered;
        Mode mode;
    } cases[] = {
        // One fixed spec: the second layout needs two, so below one row comes one column.
        {"one fixed, fits", {flex, 420}, 24, 360, 804, Mode::row},
        {"one fixed, short", {flex, 420}, 24, 360, 803, Mode::single},
        {"two fixed, fits", {flex, 300, 260}, 24, 400, 1008, Mode::row},
        {"two fixed, split top", {flex, 300, 260}, 24, 400, 1007, Mode::split},
        {"two fixed, split bottom", {flex, 300, 260}, 24, 400, 724, Mode::split},
        {"two fixed, short", {flex, 300, 260}, 24, 400, 723, Mode::single},
        // No flexible spec: no second layout either.
        {"fixed only, short", {300, 260}, 24, 400, 583, Mode::single},
        {"fixed only, fits", {300, 260}, 24, 400, 584, Mode::row},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cols::plan(c.widths, c.gap, c.minFlex, c.offered).mode, c.mode) << c.what;
}

TEST(ColsPlan, WidthsAndOrder)
{
    const std::optional<int> flex;
    // The row keeps the given order, fixed and flexible mixed; flexible ones share the rest.
    const auto row = cols::plan({200, flex, 100, flex}, 20, 100, 1000);
    ASSERT_EQ(row.mode, Mode::row);
    // 1000 - 300 - 60 = 640 shared by two: 320 each.
    EXPECT_EQ(row.columns.at(1).width + row.columns.at(3).width, 640);
    EXPECT_EQ(row.columns.at(0), (cols::Column{0, 200, {0}, 0}));
    EXPECT_EQ(row.columns.at(1).x, 220);
    EXPECT_EQ(row.columns.at(2).x, 220 + 320 + 20);

    // The split: the flexible column, then one as wide as the widest fixed spec holding all.
    const auto split = cols::plan({300, flex, 260}, 24, 400, 900);
    ASSERT_EQ(split.mode, Mode::split);
    ASSERT_EQ(split.columns.size(), 2);
    EXPECT_EQ(split.columns.at(0), (cols::Column{0, 900 - 300 - 24, {1}, 0}));
    EXPECT_EQ(split.columns.at(1), (cols::Column{900 - 300, 300, {0, 2}, 0}));

    const auto single = cols::plan({300, flex, 260}, 24, 400, 500);
    ASSERT_EQ(single.columns.size(), 1);
    EXPECT_EQ(single.columns.at(0), (cols::Column{0, 500, {0, 1, 2}, 0}));
}

QWidget* box(int h)
{
    auto* b = new QWidget;
    b->setFixedHeight(h);
    return b;
}

TEST(ColsWidget, PlacesChildrenByThePlanWithTheRightGaps)
{
    QWidget* main = box(100);
    QWidget* a = box(40);
    QWidget* b = box(30);
    QWidget* c = box(20);
    Cols cols({.specs = {{.children = {main}, .gap = 4},
                         {.children = {a, nullptr, b}, .width = 300, .gap = 10},
                         {.children = {c}, .width = 260, .gap = 99}},
               .gap = 24,
               .minFlexWidth = 400});

    cols.resize(1100, cols.heightForWidth(1100));
    cols.show();
    EXPECT_EQ(cols.currentPlan().mode, Mode::row);
    EXPECT_EQ(main->geometry(), QRect(0, 0, 1100 - 560 - 48, 100));
    EXPECT_EQ(a->geometry(), QRect(1100 - 560 - 24, 0, 300, 40));
    EXPECT_EQ(b->y(), 40 + 10) << "an empty child takes no place and no gap";
    EXPECT_EQ(cols.height(), 100) << "as tall as the tallest column";

    // Split: the fixed specs' children one after another with the first fixed spec's gap.
    cols.resize(900, cols.heightForWidth(900));
    EXPECT_EQ(cols.currentPlan().mode, Mode::split);
    EXPECT_EQ(main->geometry(), QRect(0, 0, 900 - 300 - 24, 100));
    EXPECT_EQ(a->geometry(), QRect(600, 0, 300, 40));
    EXPECT_EQ(b->geometry(), QRect(600, 50, 300, 30));
    EXPECT_EQ(c->geometry(), QRect(600, 90, 300, 20));
    EXPECT_EQ(cols.height(), 110);

    // One column: everything in the specs' order with the first spec's gap.
    cols.resize(500, cols.heightForWidth(500));
    EXPECT_EQ(cols.currentPlan().mode, Mode::single);
    EXPECT_EQ(main->geometry(), QRect(0, 0, 500, 100));
    EXPECT_EQ(a->geometry(), QRect(0, 104, 500, 40));
    EXPECT_EQ(b->geometry(), QRect(0, 148, 500, 30));
    EXPECT_EQ(c->geometry(), QRect(0, 182, 500, 20));
    EXPECT_EQ(cols.height(), 202);
}

} // namespace

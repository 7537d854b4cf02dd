// The lazy column inside a real scroll area: only what is near the view is made, what goes far
// out of it is let go, and what the reader sees stays put while heights and items change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "helpers.h"
#include "support/wait.h"
#include "kit/foundation/lazy_column.h"

using namespace kit::foundation;

namespace {

// Item i is 30, 50 or 70 high; everything counts at 50 before it is made.
int heightOf(int i) { return 30 + (i % 3) * 20; }

struct Fixture {
    QScrollArea area;
    LazyColumn* column = nullptr;
    int made = 0;
    bool focusable = false; // items made from now on take the focus by Tab

    explicit Fixture(int count, bool followEnd = false, QWidget* top = nullptr)
    {
        auto* content = new QWidget;
        auto* lay = new QVBoxLayout(content);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        if (top)
            lay->addWidget(top);
        column = new LazyColumn({.make = [this](int i) -> QWidget* {
                                     ++made;
                                     auto* w = new uitest::Box(QSize(100, heightOf(i)));
                                     w->setObjectName(QString("item%1").arg(i));
                                     if (focusable)
                                         w->setFocusPolicy(Qt::StrongFocus);
                                     return w;
                                 },
                                 .estimate = [](int, int) { return 50; },
                                 .gap = 2,
                                 .followEnd = followEnd});
        lay->addWidget(column);
        lay->addStretch(1);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(300, 400);
        column->reset(count);
        area.show();
        test::settle(10);
    }
    QScrollBar* bar() const { return area.verticalScrollBar(); }
    // Where item i stands in the view, or nothing when it is not made.
    std::optional<int> yInView(int i) const
    {
        QWidget* w = column->widgetAt(i);
        return w ? std::optional<int>(w->mapTo(area.viewport(), QPoint()).y()) : std::nullopt;
    }
    // The first item made whose bottom is inside the view.
    int firstInView() const
    {
        for (int i = 0; i < column->count(); ++i)
            if (auto y = yInView(i); y && *y + column->widgetAt(i)->height() > 0)
                return i;
        return -1;
    }
};

} // namespace

TEST(LazyColumn, MakesOnlyWhatIsNearTheViewAndLetsGoWhatIsFar)
{
    Fixture f(2000);
    const int first = f.column->madeCount();
    EXPECT_GT(first, 6);
    EXPECT_LT(first, 40);
    EXPECT_EQ(f.yInView(0), 0);
    EXPECT_EQ(f.yInView(1), 32); // 30 high, 2 apart
    // Every item counts: the scroll range covers them all at their estimate.
    EXPECT_GT(f.bar()->maximum(), 1900 * 50);

    // Scrolled through the whole list: the items come in order, and those behind are let go.
    for (int v = 0; v < f.bar()->maximum(); v += 300) {
        f.bar()->setValue(v);
        QCoreApplication::processEvents();
        EXPECT_LT(f.column->madeCount(), 60);
    }
    f.bar()->setValue(f.bar()->maximum());
    test::settle(10);
    EXPECT_TRUE(f.column->widgetAt(1999));
    EXPECT_FALSE(f.column->widgetAt(0));
    // Measured on the way: the real heights, with the last item at the bottom of the view.
    EXPECT_EQ(*f.yInView(1999) + heightOf(1999), f.area.viewport()->height());
}

TEST(LazyColumn, KeepsTheReaderOnTheSameItemAsHeightsAndItemsChange)
{
    Fixture f(2000);
    // A jump far down: the items there are made, those above stay estimates.
    f.bar()->setValue(50000);
    test::settle(10);
    const int item = f.firstInView();
    ASSERT_GE(item, 0);
    const int y = *f.yInView(item);

    // Scrolling up makes the items above; the reader's item moves only by the scroll itself.
    f.bar()->setValue(f.bar()->value() - 150);
    test::settle(10);
    EXPECT_EQ(*f.yInView(item), y + 150);

    // Items put in front do not move it either; taking some away in front neither.
    const int before = *f.yInView(item);
    f.column->insert(0, 100);
    EXPECT_EQ(f.yInView(item + 100), before);
    f.column->remove(0, 40);
    EXPECT_EQ(f.yInView(item + 60), before);

    // An item that grows on its own is measured again, and the items after it move down.
    auto* w = static_cast<uitest::Box*>(f.column->widgetAt(item + 60));
    const int next = *f.yInView(item + 61);
    w->setHint(QSize(100, 200));
    test::settle(10);
    EXPECT_EQ(f.column->widgetAt(item + 60)->height(), 200);
    EXPECT_EQ(*f.yInView(item + 61), next + 200 - heightOf(item));
}

TEST(LazyColumn, ItemsPutInFrontOfTheTopOfTheListKeepTheReaderWhereTheRangeMustGrow)
{
    Fixture f(30);
    ASSERT_EQ(f.bar()->value(), 0);
    const int y = *f.yInView(0);
    f.column->insert(0, 100);
    EXPECT_EQ(f.yInView(100), y);
    EXPECT_GT(f.bar()->value(), 90 * 50);
}

TEST(LazyColumn, AConversationStaysAtTheEndAsItemsComeButNotOnceScrolledBack)
{
    Fixture f(300, true);
    f.column->scrollToEnd();
    test::settle(10);
    EXPECT_EQ(f.bar()->value(), f.bar()->maximum());
    EXPECT_TRUE(f.column->widgetAt(299));
    EXPECT_FALSE(f.column->widgetAt(0));

    f.column->insert(300, 1);
    test::settle(10);
    EXPECT_EQ(f.bar()->value(), f.bar()->maximum());
    EXPECT_EQ(*f.yInView(300) + heightOf(300), f.area.viewport()->height());

    // Scrolled back, a new item at the end leaves the view where it is.
    f.bar()->setValue(f.bar()->value() - 500);
    test::settle(10);
    const int item = f.firstInView();
    const int y = *f.yInView(item);
    f.column->insert(301, 1);
    test::settle(10);
    EXPECT_EQ(*f.yInView(item), y);
    EXPECT_LT(f.bar()->value(), f.bar()->maximum());
}

TEST(LazyColumn, WithoutAScrollAreaMakesEverythingOnceShown)
{
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* column = new LazyColumn({.make = [](int i) -> QWidget* { return new uitest::Box(QSize(50, heightOf(i))); }});
    lay->addWidget(column);
    column->reset(20);
    EXPECT_EQ(column->madeCount(), 0); // nothing before it shows
    window.show();
    test::settle(10);
    EXPECT_EQ(column->madeCount(), 20);
    int sum = 0;
    for (int i = 0; i < 20; ++i)
        sum += heightOf(i);
    EXPECT_EQ(column->height(), sum);
}

TEST(LazyColumn, WhatIsAboveTheColumnKeepsTheViewAtTheTop)
{
    // The header above grows in the same turn as an item of the column: the view stays at the
    // top of the page rather than following the column's first item down.
    QScrollArea area;
    auto* content = new QWidget;
    auto* lay = new QVBoxLayout(content);
    auto* header = new uitest::Box(QSize(50, 120));
    auto* column = new LazyColumn({.make = [](int i) -> QWidget* { return new uitest::Box(QSize(50, heightOf(i))); },
                                   .estimate = [](int, int) { return 10; }});
    lay->addWidget(header);
    lay->addWidget(column);
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.resize(300, 400);
    column->reset(500);
    area.show();
    test::settle(10);
    ASSERT_EQ(area.verticalScrollBar()->value(), 0);
    header->setHint(QSize(50, 200));
    static_cast<uitest::Box*>(column->widgetAt(0))->setHint(QSize(50, 100));
    // The layouts settle over a few turns, as many as the machine's pace gives them: wait for
    // the first item below the grown header (never, if the view followed it down).
    const int below = lay->contentsMargins().top() + 200 + lay->spacing();
    EXPECT_TRUE(test::waitUntil([&] {
        return column->widgetAt(0) && column->widgetAt(0)->mapTo(area.viewport(), QPoint()).y() == below;
    })) << (column->widgetAt(0) ? column->widgetAt(0)->mapTo(area.viewport(), QPoint()).y() : -1);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

TEST(LazyColumn, TabGoesThroughTheItemsInListOrderWhateverOrderTheyWereMadeIn)
{
    Fixture f(2000);
    f.focusable = true;
    // Far down, then back up a little: the items above are made after those below them.
    f.bar()->setValue(50000);
    test::settle(10);
    f.bar()->setValue(f.bar()->value() - 300);
    test::settle(10);
    const auto made = f.column->madeItems();
    ASSERT_GT(made.size(), 10u);
    for (size_t k = 0; k + 1 < made.size(); ++k)
        ASSERT_EQ(made[k].first + 1, made[k + 1].first);
    // Tab from the first made item reaches the next ones in turn, and past the made ones too
    // (the view follows the focus and makes what comes).
    f.area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.area));
    made.front().second->setFocus();
    const int first = made.front().first;
    for (int k = 1; k <= int(made.size()) + 5; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        test::settle(2);
        ASSERT_TRUE(QApplication::focusWidget()) << k;
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString("item%1").arg(first + k)) << k;
    }
}

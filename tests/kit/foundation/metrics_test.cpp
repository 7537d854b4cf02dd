/*
 * Checks at which window sizes wide and full begin, and that the object watching a window signals
 * only when one of those limits is crossed. The first test asks the plain size functions; the
 * second resizes a real window step by step and compares running signal totals, so the order of
 * its steps matters.
 */
#include "kit/foundation/metrics.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

namespace {

TEST(WindowMetricsTest, Breakpoints)
{
    // Wide starts at 900 by 480 and full at 1200 by 480, limits included; at 479 high a window is
    // neither, however wide.
    struct Case {
        QSize size;
        bool wide, full;
    } cases[] = {
        {{899, 800}, false, false}, {{900, 480}, true, false}, {{900, 479}, false, false}, {{1600, 479}, false, false},
        {{1199, 800}, true, false}, {{1200, 800}, true, true}, {{1200, 480}, true, true},  {{1200, 479}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWideSize(c.size), c.wide) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(isFullSize(c.size), c.full) << c.size.width() << "x" << c.size.height();
    }
    EXPECT_FALSE(wideWindow(nullptr));
    EXPECT_EQ(WindowMetrics::of(nullptr), nullptr);
}

TEST(WindowMetricsTest, BoundToTheWindowAndSignalsOnlyOnCrossing)
{
    QWidget window;
    // A grandchild of the window, so the lookup has to climb more than one level.
    auto* deep = new QWidget(new QWidget(&window));
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    WindowMetrics* m = WindowMetrics::of(deep);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->window(), &window);
    EXPECT_EQ(WindowMetrics::of(&window), m); // one per window
    EXPECT_EQ(m->insets(), QMargins());
    // The spies start at 800 by 600, which is neither wide nor full, so the first crossing is
    // upward.
    QSignalSpy wide(m, &WindowMetrics::wideChanged);
    QSignalSpy full(m, &WindowMetrics::fullChanged);

    // Height alone ends wide at 1000 by 479, and widening to 1300 changes nothing; one more pixel
    // of height then crosses both limits at once.
    struct Step {
        QSize size;
        int wideSignals, fullSignals; // running totals
        bool isWide, isFull;
    } steps[] = {
        {{899, 600}, 0, 0, false, false},  {{900, 600}, 1, 0, true, false},   {{1000, 700}, 1, 0, true, false},
        {{1000, 479}, 2, 0, false, false}, {{1300, 479}, 2, 0, false, false}, {{1300, 480}, 3, 1, true, true},
        {{1250, 900}, 3, 1, true, true},   {{1199, 900}, 3, 2, true, false},  {{800, 480}, 4, 2, false, false},
    };
    for (const Step& s : steps) {
        window.resize(s.size);
        // A window system may apply a resize later, so the totals are read only once the size has
        // arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == s.size; }, 2000));
        EXPECT_EQ(wide.count(), s.wideSignals) << s.size.width() << "x" << s.size.height();
        EXPECT_EQ(full.count(), s.fullSignals) << s.size.width() << "x" << s.size.height();
        EXPECT_EQ(m->isWide(), s.isWide);
        EXPECT_EQ(m->isFull(), s.isFull);
        EXPECT_EQ(wideWindow(deep), s.isWide);
    }
    // The signal carries the new state, and the last crossing of each limit was downward.
    EXPECT_EQ(wide.last().at(0).toBool(), false);
    EXPECT_EQ(full.last().at(0).toBool(), false);
}

} // namespace

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "scaffold/warm_up.h"
#include "support/wait.h"

using namespace scaffold;

namespace {

int visibleTopLevels()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() ? 1 : 0;
    return n;
}

} // namespace

// Once per run, so one test walks the whole life: frames painted before the page is up start
// nothing; the first one after it does, and the work ends leaving no widget behind.
TEST(WarmUp, StartsOnlyOnAFrameOfThePageAndLeavesNoWidgets)
{
    QWidget window;
    window.resize(320, 240);
    // The root is put in its window after the call, as the start does.
    auto* root = new QWidget;
    bool pageShown = false;
    warm_up::afterFirstPage(root, [&] { return pageShown; });
    root->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    test::settle(250); // past the moment of quiet it waits after a frame
    EXPECT_FALSE(warm_up::done());

    const int before = int(QApplication::topLevelWidgets().size());
    const int shownBefore = visibleTopLevels();
    pageShown = true;
    window.repaint();
    ASSERT_TRUE(test::waitUntil([] { return warm_up::done(); }, 10000));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    EXPECT_EQ(visibleTopLevels(), shownBefore);
    EXPECT_TRUE(root->findChildren<QWidget*>().isEmpty());

    // A second call starts nothing new: nothing is waiting on the next frame.
    warm_up::afterFirstPage(root, [] { return true; });
    window.repaint();
    test::settle(20);
    EXPECT_TRUE(root->findChildren<QObject*>().isEmpty());
}

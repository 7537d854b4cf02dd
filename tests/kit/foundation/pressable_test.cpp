/*
 * Drives a Pressable through real mouse and key events and checks what comes out: the onPressed
 * callback, the clicked signal, the chosen state and the accessible role. Each test builds its own
 * button without showing it, so the events go straight to the widget.
 */
#include "kit/foundation/pressable.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace kit;
using namespace kit::foundation;

namespace {

struct Activation {
    const char* name;
    std::function<void(Pressable&)> act;
};

TEST(PressableTest, ClickSpaceAndEnterActivate)
{
    const Activation ways[] = {
        {"click", [](Pressable& p) { QTest::mouseClick(&p, Qt::LeftButton); }},
        {"space", [](Pressable& p) { QTest::keyClick(&p, Qt::Key_Space); }},
        {"return", [](Pressable& p) { QTest::keyClick(&p, Qt::Key_Return); }},
        {"enter", [](Pressable& p) { QTest::keyClick(&p, Qt::Key_Enter, Qt::KeypadModifier); }},
    };
    for (const Activation& way : ways) {
        // A disabled button must swallow each of the four inputs, so both counters have to stay at
        // 0; enabled, both reach exactly 1, which also rules out a double report.
        for (bool enabled : {true, false}) {
            Pressable p;
            p.resize(80, 40);
            p.setEnabled(enabled);
            int pressed = 0;
            p.onPressed = [&] { ++pressed; };
            QSignalSpy clicked(&p, &QAbstractButton::clicked);
            way.act(p);
            EXPECT_EQ(pressed, enabled ? 1 : 0) << way.name << enabled;
            EXPECT_EQ(clicked.count(), enabled ? 1 : 0) << way.name << enabled;
        }
    }
}

TEST(PressableTest, TheScreenDecidesTheChosenState)
{
    Pressable p;
    p.resize(80, 40);
    p.setChosen(false);
    QTest::mouseClick(&p, Qt::LeftButton);
    EXPECT_FALSE(p.isChosen());
    p.setChosen(true);
    QTest::mouseClick(&p, Qt::LeftButton);
    EXPECT_TRUE(p.isChosen());
}

TEST(PressableTest, ActsAsAButtonAndSurvivesAThrowingAction)
{
    Pressable p;
    p.resize(80, 40);
    p.setAccessibleName("Search");
    EXPECT_EQ(p.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(p.focusPolicy(), Qt::StrongFocus);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&p);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Search");

    int after = 0;
    p.onPressed = [] { throw std::runtime_error("boom"); };
    // Throws from onPressed and counts clicked separately: a count of 1 means the exception
    // neither escaped the click nor stopped this later listener from running.
    QObject::connect(&p, &QAbstractButton::clicked, [&] { ++after; });
    QTest::mouseClick(&p, Qt::LeftButton);
    EXPECT_EQ(after, 1);
}

} // namespace

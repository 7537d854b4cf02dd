// The program as a screen-reader user meets it: the owner signed in to the demo, each screen's
// accessible tree read through Qt's own interface. Every control that takes the focus has a
// name; the controls read with the role and state they are drawn with; and their accessibility
// actions do what a click does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <functional>

#include <iostream>

#include "support/accessible.h"
#include "support/qt_print.h"
#include "whole/tour/signed_in.h"

namespace {

using Wide = tour::SignedIn<1280, 720>;
using Phone = tour::SignedIn<420, 860>;

struct Visit {
    const char* screen;
    const char* path;
    const char* press = nullptr; // a button to press once there (by object name)
};

// Opens the screen and waits for its content.
void visit(tour::DemoApp& app, const Visit& v)
{
    app.router()->go(QString::fromLatin1(v.path));
    ASSERT_TRUE(app.settle());
    if (v.press) {
        auto* b = app.shown<QAbstractButton>(QString::fromLatin1(v.press));
        ASSERT_TRUE(b) << v.press;
        b->click();
        ASSERT_TRUE(app.settle());
    }
}

void everyControlNamed(tour::DemoApp& app, const QList<Visit>& visits)
{
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.screen);
        visit(app, v);
        const QStringList unnamed = test::unnamedFocusable(app.window());
        std::cout << v.screen << ": " << unnamed.size() << " of " << test::focusableCount(app.window())
                  << " focusable controls have no name\n";
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(Wide, EveryFocusableControlOnEachScreenHasAName)
{
    everyControlNamed(_app,
                      {{"Home", "/home"},
                       {"Projects", "/projects"},
                       {"plan editing", "/project/proj-kapoor-villa?tab=plan", "plan.change"},
                       {"Quotations", "/quotations"},
                       {"Buying", "/buying"},
                       {"new purchase", "/buy"},
                       {"Paying expenses back", "/expenses/pay"},
                       {"new task", "/task/new"},
                       {"task", "/task/t-101"},
                       {"Inbox", "/inbox"}});
}

TEST_F(Phone, EveryFocusableControlOnEachScreenHasAName)
{
    everyControlNamed(_app, {{"More", "/more"}, {"Home", "/home"}, {"Projects", "/projects"}});
}

// The shown control whose accessible name is `name`.
QWidget* named(tour::DemoApp& app, const QString& name)
{
    QWidget* found = nullptr;
    test::waitUntil(
        [&] {
            for (auto* w : app.window()->findChildren<QWidget*>())
                if (w->isVisible() && w->focusPolicy() != Qt::NoFocus && test::spokenName(w) == name)
                    found = w;
            return found != nullptr;
        },
        2000);
    return found;
}

TEST_F(Wide, ControlsReadWithTheRoleAndStateTheyAreDrawnWith)
{
    struct Control {
        const char* path;
        QString name;
        QAccessible::Role role;
        bool selected;
        bool checked;
    };
    const QList<Control> controls = {
        {"/home", "Projects", QAccessible::Button, false, false},
        {"/projects", "Projects", QAccessible::Button, true, false},
        {"/home", "My tasks", QAccessible::Button, true, false},
        {"/project/proj-kapoor-villa?tab=plan", "Plan", QAccessible::Button, true, false},
        {"/project/proj-kapoor-villa?tab=plan", "Overview", QAccessible::Button, false, false},
        {"/buying", "My requests", QAccessible::Button, false, false},
        {"/buying", "Everyone", QAccessible::Button, true, false},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name.toStdString());
        visit(_app, {"", c.path});
        QWidget* w = named(_app, c.name);
        ASSERT_TRUE(w);
        QAccessibleInterface* a = test::accessibleOf(w);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->state().selected, c.selected);
        EXPECT_EQ(a->state().checked, c.checked);
        EXPECT_FALSE(a->state().checkable) << "a button marked selected is no check box";
    }
}

// Whether the window's accessible tree holds a control of that name.
bool inTree(QWidget* window, const QString& name)
{
    std::function<bool(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
        if (!a || a->state().invisible)
            return false;
        if (a->text(QAccessible::Name) == name && a->state().focusable)
            return true;
        for (int i = 0; i < a->childCount(); ++i)
            if (walk(a->child(i)))
                return true;
        return false;
    };
    return walk(test::accessibleOf(window));
}

// A dialog page or a slide-over is a modal dialog, and the page behind it is out of reach.
TEST_F(Wide, AnOpenLayerIsAModalDialogAndHidesThePageBehind)
{
    for (const char* path : {"/buy", "/project/proj-kapoor-villa/history"}) {
        SCOPED_TRACE(path);
        visit(_app, {"", "/home"});
        EXPECT_TRUE(inTree(_app.window(), "Projects")) << "the side bar";
        visit(_app, {"", path});
        QAccessibleInterface* window = test::accessibleOf(_app.window());
        ASSERT_EQ(window->childCount(), 1);
        QAccessibleInterface* layer = window->child(0);
        EXPECT_EQ(layer->role(), QAccessible::Dialog);
        EXPECT_TRUE(layer->state().modal);
        EXPECT_FALSE(layer->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(layer->parent()->object(), _app.window());
        EXPECT_FALSE(inTree(_app.window(), "Projects")) << "the side bar behind";
    }
}

// Tab goes through the header as it is laid out, left to right.
TEST_F(Wide, TabGoesThroughTheHeaderLeftToRight)
{
    visit(_app, {"", "/home"});
    QWidget* bar = _app.shown(QStringLiteral("topBar"));
    ASSERT_TRUE(bar);
    QList<QWidget*> laidOut;
    for (QWidget* w : bar->findChildren<QWidget*>())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            laidOut << w;
    std::sort(laidOut.begin(), laidOut.end(),
              [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    ASSERT_GE(laidOut.size(), 3);
    _app.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_app.window()));
    laidOut.first()->setFocus(Qt::TabFocusReason);
    QStringList went{test::spokenName(laidOut.first())};
    for (qsizetype i = 1; i < laidOut.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        went << test::spokenName(QApplication::focusWidget());
    }
    QStringList expected;
    for (QWidget* w : laidOut)
        expected << test::spokenName(w);
    EXPECT_EQ(went, expected);
}

// Unticking one waiting expense by its accessibility action leaves it out of the payment.
TEST_F(Wide, UntickingOneExpenseByItsActionPaysTheOthers)
{
    visit(_app, {"", "/expenses/pay"});
    auto* pay = _app.shown<QAbstractButton>(QStringLiteral("pay.button"));
    ASSERT_TRUE(pay);
    const QString before = test::spokenName(pay);
    ASSERT_TRUE(before.startsWith("Mark 6 as paid")) << before.toStdString();
    QWidget* tick = named(_app, QStringLiteral("Pay Site travel"));
    ASSERT_TRUE(tick);
    EXPECT_TRUE(test::accessibleOf(tick)->state().checked);
    ASSERT_TRUE(test::act(tick, QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(test::waitUntil([&] {
        pay = _app.shown<QAbstractButton>(QStringLiteral("pay.button"));
        return pay && test::spokenName(pay).startsWith("Mark 5 as paid");
    })) << test::spokenName(pay).toStdString();
    tick = named(_app, QStringLiteral("Pay Site travel"));
    ASSERT_TRUE(tick);
    EXPECT_FALSE(test::accessibleOf(tick)->state().checked);
    ASSERT_TRUE(test::act(pay, QAccessibleActionInterface::pressAction()));
    // Paid, the five go; the unticked one waits on, ticked again.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            auto* p = _app.shown<QAbstractButton>(QStringLiteral("pay.button"));
            return p && test::spokenName(p).startsWith("Mark 1 as paid");
        },
        10000));
    tick = named(_app, QStringLiteral("Pay Site travel"));
    ASSERT_TRUE(tick);
    EXPECT_TRUE(test::accessibleOf(tick)->state().checked);
}

} // namespace

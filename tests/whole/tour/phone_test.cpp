// The phone window, 420 by 860, against the demo: what a person meets on the project screen's
// tabs and at the end of the projects list.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "kit/foundation/animation.h"
#include "kit/loaded.h"
#include "scaffold/screen.h"
#include "platform/time/timing.h"
#include "whole/tour/signed_in.h"

using namespace kit;
using namespace scaffold;

namespace {

class Phone : public tour::SignedIn<420, 860> {
protected:
    void tap(const QString& name)
    {
        auto* button = _app.shown<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// What a tab page shows: its content, or why not.
QString pageState(QWidget* page)
{
    if (!page)
        return QStringLiteral("no page");
    bool content = false;
    for (LoadedBase* l : page->findChildren<LoadedBase*>()) {
        if (!l->isVisible())
            continue;
        if (l->view() != LoadedBase::View::content)
            return l->view() == LoadedBase::View::loading ? QStringLiteral("loading") : QStringLiteral("an error");
        content = true;
    }
    for (Spinner* s : page->findChildren<Spinner*>())
        if (s->isVisible())
            return QStringLiteral("a spinner");
    return content ? QStringLiteral("content") : QStringLiteral("nothing loaded");
}

TEST_F(Phone, PurchaseAfterTasksShowsWhatCameWhileItWasHidden)
{
    _app.router()->go(QStringLiteral("/project/proj-kapoor-villa"));
    ASSERT_TRUE(_app.settle());
    tap(QStringLiteral("project.tab.tasks"));
    ASSERT_TRUE(_app.settle());
    // A while on the tab, as a person reads it: what the hidden tabs fetch comes in meanwhile.
    test::settle(1500);
    tap(QStringLiteral("project.tab.purchase"));
    QWidget* page = nullptr;
    test::waitUntil(
        [&] {
            page = _app.shown(QStringLiteral("project.page.purchase"));
            return pageState(page) == QLatin1String("content");
        },
        5000);
    EXPECT_EQ(pageState(page), QStringLiteral("content"));
    // Away and back again.
    tap(QStringLiteral("project.tab.tasks"));
    ASSERT_TRUE(_app.settle());
    tap(QStringLiteral("project.tab.purchase"));
    test::waitUntil(
        [&] {
            page = _app.shown(QStringLiteral("project.page.purchase"));
            return pageState(page) == QLatin1String("content");
        },
        5000);
    EXPECT_EQ(pageState(page), QStringLiteral("content"));
}

TEST_F(Phone, TheProjectsListScrollsToItsLastRowAndNoFurther)
{
    _app.router()->go(QStringLiteral("/projects"));
    ASSERT_TRUE(_app.settle());
    test::settle(100);
    ScreenList* list = nullptr;
    for (Screen* s : _app.window()->findChildren<Screen*>())
        if (s->isVisible() && s->list())
            list = s->list();
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    // Down to the end, as a person would, a few steps at a time.
    for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i) {
        bar->setValue(bar->value() + 300);
        test::settle(10);
    }
    bar->setValue(bar->maximum());
    test::settle(50);
    QWidget* last = _app.shown(QStringLiteral("projects.newInternal"));
    ASSERT_NE(last, nullptr);
    const int lastBottom = last->mapTo(list->viewport(), QPoint(0, last->height())).y();
    const int below = list->viewport()->height() - lastBottom;
    // What stands below the last row is the list's bottom margin, no more.
    EXPECT_GE(below, 0);
    EXPECT_LE(below, list->margins().bottom() + 1) << "an empty stretch of " << below << " px ends the list";
}

} // namespace

// The wide layout pieces: page body and pane list paddings, the split, the detail pane as a
// pane scope, its placeholder, the filter bar's wrap and the filter pill.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "platform/router/router.h"
#include "kit/foundation/text.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"

using namespace kit;
using namespace kit::foundation;

namespace {

// Neither builder gives its widget a parent; the piece under test takes it into its own tree. Both
// dimensions are fixed, so a layout can move this one but not stretch it.
QWidget* box(int w, int h)
{
    auto* b = new QWidget;
    b->setFixedSize(w, h);
    return b;
}

// Only the height is fixed, so the width is what the layout hands out and the side paddings can be
// read from it.
QWidget* wideBox(int h)
{
    auto* b = new QWidget;
    b->setFixedHeight(h);
    return b;
}

// mapTo needs ancestor to be a real ancestor of w, though not its direct parent, so containers in
// between, such as a scroll area's viewport, drop out of the result.
QRect in(const QWidget* w, const QWidget* ancestor) { return QRect(w->mapTo(ancestor, QPoint()), w->size()); }

// The event turn lets posted layout requests run; geometry read before it could still be the old
// one.
void show(QWidget& w, QSize size)
{
    w.resize(size);
    w.show();
    QCoreApplication::processEvents();
}

TEST(WidePage, PadsItsListAndLeavesOutEmptyChildren)
{
    QWidget* first = wideBox(100);
    QWidget* second = wideBox(50);
    WidePage page({.children = {first, nullptr, second}, .gap = 20});
    show(page, {1000, 600});
    // 64 is the 32 at each side. The second child starts at 148, one gap below the first; had the
    // null entry kept its place, a second gap would put it at 168.
    EXPECT_EQ(in(first, &page), QRect(32, 28, 1000 - 64, 100));
    EXPECT_EQ(in(second, &page), QRect(32, 28 + 100 + 20, 1000 - 64, 50));

    // A body taller than the page scrolls, with 40 below the last child.
    WidePage tall({.children = {wideBox(900)}, .gap = 0});
    show(tall, {800, 600});
    // The scroll range is the content less the viewport: 968 - 600 = 368.
    EXPECT_EQ(tall.verticalScrollBar()->maximum(), 28 + 900 + 40 - 600);
}

TEST(WidePage, AMaximumWidthKeepsTheListAtTheTopLeft)
{
    QWidget* child = wideBox(80);
    WidePage page({.children = {child}, .gap = 0, .maxWidth = 720});
    show(page, {1280, 600});
    // The maximum applies to the child without the paddings: 1280 - 64 = 1216 is cut to 720. A
    // centred list would start at 280, not at 32.
    EXPECT_EQ(in(child, &page), QRect(32, 28, 720, 80));
    show(page, {600, 600});
    EXPECT_EQ(in(child, &page).width(), 600 - 64) << "narrower than its maximum: the whole width";

    WidePage empty({.children = {nullptr, nullptr}});
    show(empty, {800, 400});
    EXPECT_TRUE(empty.isVisible());
    EXPECT_EQ(empty.verticalScrollBar()->maximum(), 0) << "an empty scrolling area";
}

TEST(PaneList, UsesTheGivenPaddingAndGap)
{
    QWidget* a = wideBox(30);
    QWidget* b = wideBox(30);
    PaneList list({.children = {a, b}, .gap = 8, .padding = {12, 10, 14, 16}});
    show(list, {400, 300});
    // 26 is the left 12 plus the right 14, so the child is 374 wide.
    EXPECT_EQ(in(a, &list), QRect(12, 10, 400 - 26, 30));
    EXPECT_EQ(in(b, &list).top(), 10 + 30 + 8);
}

TEST(SplitView, TheListTakesWhatTheLineAndTheFixedDetailLeave)
{
    auto* list = new QWidget;
    auto* detail = new QWidget;
    SplitView split({.list = list, .detail = detail, .detailWidth = 480});
    show(split, {1300, 700});
    // 481 is the detail's 480 and the line's 1. The list gets 819, the line stands at x 819 and
    // the detail starts at 820.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 1300 - 481, 700));
    QWidget* line = split.findChild<QWidget*>("splitView.line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->geometry(), QRect(1300 - 481, 0, 1, 700));
    EXPECT_EQ(detail->geometry(), QRect(1300 - 480, 0, 480, 700));

    // Swapping the detail in a split already on screen must put the new widget in the same place
    // without a resize.
    auto* other = new QWidget;
    split.setDetail(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(other->geometry(), QRect(1300 - 480, 0, 480, 700));
}

TEST(Detail, ShowsItsScreenAsAPaneThatLeavesThroughOnClose)
{
    int closed = 0;
    auto* screen = new QLineEdit;
    Detail detail({.child = screen, .onClose = [&] { ++closed; }, .key = "t1"});
    EXPECT_EQ(PaneScope::kindOf(screen), PaneKind::pane);
    wide::leave(screen);
    EXPECT_EQ(closed, 1);

    // The same key keeps the screen and what was typed in it; another builds a fresh one.
    screen->setText("typed");
    // Counts the calls of build, to tell a kept screen from a rebuilt one. After "t2" is opened
    // the old screen may be gone, so its pointer is only compared, not followed.
    int built = 0;
    auto build = [&] {
        ++built;
        return new QLineEdit;
    };
    detail.open("t1", build);
    EXPECT_EQ(built, 0);
    EXPECT_EQ(detail.child(), screen);
    detail.open("t2", build);
    EXPECT_EQ(built, 1);
    EXPECT_NE(detail.child(), screen);
    EXPECT_EQ(detail.key(), "t2");
    EXPECT_EQ(PaneScope::kindOf(detail.child()), PaneKind::pane);
}

TEST(NothingOpen, CentresItsNoteInABox320Wide)
{
    NothingOpen nothing({.text = "Pick a task to see it here", .icon = Icon::checklist});
    show(nothing, {600, 500});
    auto* note = nothing.findChild<EmptyNote*>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->width(), 320);
    // The tolerance of 1 is for whole pixels: 320 in 600 spans 140 to 459, whose centre rounds
    // down to 299.
    EXPECT_NEAR(note->geometry().center().x(), 300, 1);
    EXPECT_NEAR(note->geometry().center().y(), 250, 1);
    EXPECT_EQ(note->textView()->text(), "Pick a task to see it here");
}

TEST(Toolbar, WrapsItsChildren8ApartAndCentresEachRunVertically)
{
    QWidget* a = box(100, 36);
    QWidget* b = box(120, 44);
    QWidget* c = box(90, 36);
    Toolbar bar({.children = {a, b, c}});
    // The height depends on the width, since the children wrap. At 400 they need 100 + 8 + 120 + 8
    // + 90 = 326 and share one run, as high as the tallest, 44; the 36 high ones sit (44 - 36) / 2
    // = 4 down.
    show(bar, {400, bar.heightForWidth(400)});
    EXPECT_EQ(a->geometry(), QRect(0, 4, 100, 36));
    EXPECT_EQ(b->geometry(), QRect(108, 0, 120, 44));
    EXPECT_EQ(c->geometry(), QRect(236, 4, 90, 36));
    EXPECT_EQ(bar.heightForWidth(400), 44);

    // Narrower: the third child starts a second run 8 below the first.
    bar.resize(300, bar.heightForWidth(300));
    // 326 no longer fits in 300. The second run holds only this child, so it is 36 high and adds
    // no offset.
    EXPECT_EQ(c->geometry(), QRect(0, 44 + 8, 90, 36));
    EXPECT_EQ(bar.heightForWidth(300), 44 + 8 + 36);
}

TEST(DropFilter, APill36HighThatRunsItsActionOnATap)
{
    int taps = 0;
    DropFilter pill({.label = "Project", .value = "All", .onTap = [&] { ++taps; }});
    show(pill, pill.sizeHint());
    EXPECT_EQ(pill.height(), 36);
    EXPECT_GT(pill.sizeHint().width(), 14 + 18 + 10);
    // A point close to the left edge at half the height: the tap counts there too, not just on the
    // text.
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(4, 18));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(pill.accessibleName(), "Project All");
    const int before = pill.sizeHint().width();
    pill.setValue("Harbour Road and more");
    EXPECT_GT(pill.sizeHint().width(), before);
}

} // namespace

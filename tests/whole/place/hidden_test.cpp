// A component that stands in a hidden page does not rebuild for a change; it rebuilds once, to
// the latest value, when its page is shown again. A component that hid itself still rebuilds
// (its rebuild may show it). And the place on plain kit widgets: the anchor keeps the item at
// the top of a scroll area when rows are added above it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "platform/state/state.h"
#include "support/wait.h"
#include "kit/keep.h"
#include "velmo_app.h"

using namespace kit;

namespace {

// The count starts at 0 in each container, and each test has a container of its own, so the values
// expected below count from 0.
const auto countProvider = platform::state::notifierProvider<platform::state::StateNotifier<int>>(
    platform::state::keepAlive,
    [](platform::state::Ref&) { return std::make_shared<platform::state::StateNotifier<int>>(0); });

// Shows the count it watches; counts its rebuilds.
class Counter : public QWidget {
public:
    // The first build runs here, after _ref has been made, so a new Counter already has one
    // rebuild and shows the current value. The tests therefore compare rebuilds with an earlier
    // reading and not with zero.
    explicit Counter(platform::state::Container& box) : _ref(box, this, [this] { rebuild(); }) { rebuild(); }
    void rebuild()
    {
        ++rebuilds;
        shown = _ref.watch(countProvider);
    }
    int rebuilds = 0;
    int shown = -1;

private:
    platform::state::ConsumerRef _ref;
};

// A shown window with a stack of two pages and a Counter on the first. Turning to the second page
// hides the Counter through its parent, without a hide() on the Counter itself.
class HiddenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _scope = std::make_unique<platform::state::ContainerScope>(_box);
        auto* column = new QVBoxLayout(&_window);
        _stack = new QStackedWidget;
        column->addWidget(_stack);
        _first = new QWidget;
        _second = new QWidget;
        auto* inFirst = new QVBoxLayout(_first);
        _counter = new Counter(_box);
        inFirst->addWidget(_counter);
        _stack->addWidget(_first);
        _stack->addWidget(_second);
        _window.resize(400, 300);
        _window.show();
        // The window must really be on screen first: a window that has not been shown yet is a
        // case of its own, tested further down.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&_window));
    }
    void bump() { _box.read(countProvider.notifier)->setState(_box.read(countProvider.notifier)->state() + 1); }

    // Members are destroyed in reverse order, so the window and the Counter in it go before the
    // container their ConsumerRef uses. Keep _box declared first.
    platform::state::Container _box;
    std::unique_ptr<platform::state::ContainerScope> _scope;
    QWidget _window;
    QStackedWidget* _stack = nullptr;
    QWidget* _first = nullptr;
    QWidget* _second = nullptr;
    Counter* _counter = nullptr;
};

} // namespace

TEST_F(HiddenTest, AHiddenPageRebuildsOnceWhenShownToTheLatestValue)
{
    bump();
    ASSERT_TRUE(test::waitUntil([&] { return _counter->shown == 1; }));
    // Taken after the first change has been drawn, so that rebuild does not count against the
    // hidden page.
    const int shownRebuilds = _counter->rebuilds;

    _stack->setCurrentWidget(_second);
    // Takes the value from 1 to 4. The pause after each change gives an unwanted rebuild the time
    // to happen, and keeps the three from being joined into one.
    for (int i = 0; i < 3; ++i) {
        bump();
        test::settle(10);
    }
    EXPECT_EQ(_counter->rebuilds, shownRebuilds) << "no rebuild while hidden";
    EXPECT_EQ(_counter->shown, 1);

    _stack->setCurrentWidget(_first);
    ASSERT_TRUE(test::waitUntil([&] { return _counter->shown == 4; }));
    // Time for a second rebuild to show itself before the count is compared.
    test::settle(10);
    EXPECT_EQ(_counter->rebuilds, shownRebuilds + 1) << "one rebuild, to the latest value";

    // Shown again, it follows every change as before.
    bump();
    ASSERT_TRUE(test::waitUntil([&] { return _counter->shown == 5; }));
}

TEST_F(HiddenTest, AComponentThatHidItselfStillRebuilds)
{
    // Here the page stays shown and the Counter alone is hidden, by its own hide().
    _counter->hide();
    bump();
    ASSERT_TRUE(test::waitUntil([&] { return _counter->shown == 1; }));
}

TEST_F(HiddenTest, AWindowNotShownYetRebuilds)
{
    // Built before it is placed: nothing waits for a window that never showed.
    QWidget alone;
    // The layout gives the Counter to `alone`, a local that is destroyed before the fixture's
    // container.
    auto* c = new Counter(_box);
    (new QVBoxLayout(&alone))->addWidget(c);
    bump();
    ASSERT_TRUE(test::waitUntil([&] { return c->shown == 1; }));
}

TEST(PlaceAnchor, RowsAddedAboveTheViewMoveNothingInIt)
{
    struct Case {
        const char* name;
        int addAbove; // rows put in above the top row of the view (negative: taken away)
        int addBelow;
    };
    const Case cases[] = {
        {"three above", 3, 0},
        {"two taken above", -2, 0},
        {"four below", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        column->addWidget(area);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        auto row = [](int id) {
            auto* r = new QLineEdit(QString("row %1").arg(id));
            r->setObjectName(QString("row:%1").arg(id));
            // A fixed height keeps the geometry steady: thirty rows of 40 pixels are at least 1200
            // high in a window of 400, so there is room to scroll both ways.
            r->setFixedHeight(40);
            return r;
        };
        for (int i = 10; i < 40; ++i)
            rows->addWidget(row(i));
        area->setWidget(content);
        window.resize(300, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWidget* top = content->findChild<QWidget*>("row:20");
        // Row 20 starts 5 pixels above the view's upper edge, so `from` is -5: a row cut by the
        // edge must keep its exact offset, not snap to the edge.
        area->verticalScrollBar()->setValue(top->y() + 5);
        QApplication::processEvents();
        const int from = top->mapTo(area->viewport(), QPoint(0, 0)).y();
        top->setFocus();
        static_cast<QLineEdit*>(top)->setCursorPosition(2);
        {
            // The rows change while `place` lives; the checks come after the block has ended it.
            keep::Place place(&window);
            if (c.addAbove > 0)
                for (int i = 0; i < c.addAbove; ++i)
                    rows->insertWidget(0, row(100 + i));
            // For -2 this deletes rows 10 and 11, the first two; for zero or more above it does
            // not run. The new rows are numbered from 100 and 200, clear of the 10 to 39 already
            // there.
            for (int i = 0; i < -c.addAbove; ++i)
                delete content->findChild<QWidget*>(QString("row:%1").arg(10 + i));
            for (int i = 0; i < c.addBelow; ++i)
                rows->addWidget(row(200 + i));
        }
        test::settle(10);
        EXPECT_EQ(top->mapTo(area->viewport(), QPoint(0, 0)).y(), from);
        EXPECT_EQ(QApplication::focusWidget(), top);
        EXPECT_EQ(static_cast<QLineEdit*>(top)->cursorPosition(), 2);
    }
}

TEST(PlaceFocus, AFocusedRowMadeAgainKeepsTheFocusAndItsCaret)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* holder = new QWidget;
    auto* rows = new QVBoxLayout(holder);
    column->addWidget(holder);
    auto fill = [&] {
        while (QLayoutItem* item = rows->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // deleteLater leaves the old field in the holder until the event loop runs, so it
                // is hidden at once and does not stand beside its successor.
                w->hide();
                w->deleteLater();
            }
            // takeAt hands the layout item to the caller; the widget is not deleted with it.
            delete item;
        }
        for (const char* key : {"a", "b", "c"}) {
            auto* field = new QLineEdit(QString("text of ") + key);
            // The key is the same on each fill, which is what ties the new field to the old one.
            keep::setKey(field, QString("field:") + key);
            rows->addWidget(field);
        }
    };
    fill();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* b = holder->findChildren<QLineEdit*>().at(1);
    b->setFocus();
    // Three characters from index 2 of "text of b" are "xt ", which the new field must have
    // selected too.
    b->setSelection(2, 3);
    keep::around(holder, fill);
    test::settle(10);
    auto* now = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(now);
    // Only the address of b is compared, since its widget may be gone by now. The new field was
    // made while the old one still existed, so the two addresses differ.
    EXPECT_NE(now, b);
    EXPECT_EQ(keep::keyOf(now), "field:b");
    EXPECT_EQ(now->selectionStart(), 2);
    EXPECT_EQ(now->selectedText(), "xt ");
}

/*
 * Drives overlay layers in a real, active window with synthetic mouse, wheel and key events, and
 * checks where cards stand, what closes a layer, where the keyboard focus goes and how results
 * arrive. The fixture puts one line edit beneath the layers and keeps the window's host; tests
 * open layers through that host or through showOverlay. A result is sent as soon as a layer
 * closes, while the layer object itself is deleted later. Animations are off except in the last
 * test, so cards are in place at once.
 */
#include "helpers.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/pressable.h"
#include "platform/time/timing.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>

using namespace kit;
using namespace kit::foundation;

using uitest::Box;

namespace {

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::foundation::setAnimationsEnabled(false);
        _window = std::make_unique<QWidget>();
        // The expected card positions below are worked out from this size.
        _window->resize(1000, 700);
        _below = new QLineEdit(_window.get());
        _below->setObjectName("below");
        _below->setGeometry(10, 10, 200, 30);
        _window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        _window->activateWindow();
        // Keys are sent to QApplication::focusWidget(), which is null unless a window of this
        // application is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
        // Focus starts beneath the layers, so a test can see it leave with the first one and come
        // back after the last.
        _below->setFocus();
        _host = OverlayHost::of(_window.get());
    }
    void TearDown() override
    {
        // Takes down layers still open along with the window; a test may have reset it already,
        // which is harmless. The animation switch and the time scale are global, so they are put
        // back for the next test.
        _window.reset();
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(1.0);
    }

    // A form with two fields and a disabled third.
    struct Form {
        QWidget* widget;
        QLineEdit* first;
        QLineEdit* second;
    };
    static Form form()
    {
        auto* w = new QWidget;
        auto* layout = new QVBoxLayout(w);
        auto* first = new QLineEdit;
        auto* second = new QLineEdit;
        auto* off = new QLineEdit;
        off->setEnabled(false);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(off);
        return {w, first, second};
    }

    std::unique_ptr<QWidget> _window;
    // A child of _window, so it dangles once the window is reset.
    QLineEdit* _below = nullptr;
    OverlayHost* _host = nullptr;
};

TEST_F(OverlayTest, PlacesCardsByKindAndFollowsTheWindow)
{
    EXPECT_EQ(OverlayHost::of(_below), _host);
    Overlay* dialog = _host->open(new Box({400, 200}), OverlayOptions::dialogPage(560));
    Overlay* panel = _host->open(new Box({300, 100}), OverlayOptions::slideOver());
    Overlay* sheet = _host->open(new Box({300, 200}), OverlayOptions::bottomSheet(640));
    // The list runs from the bottom layer to the top, in the order of opening.
    EXPECT_EQ(_host->layers(), (QList<Overlay*>{dialog, panel, sheet}));

    // At 1000 by 700 the dialog stands at (1000 - 560) / 2 = 220 and (700 - 200) / 2 = 250, the
    // 560-wide panel touches the right edge from 440, and the sheet rests on the bottom at 700 -
    // 200 = 500. At 1300 the panel is 480 wide. At 500 it fills the window, and the dialog keeps
    // 16 on each side, which leaves 468.
    struct Case {
        QSize window;
        QRect dialog, panel, sheet;
    } cases[] = {
        // 700 high is not "more than 700": 16 above and below.
        {{1000, 700}, {220, 250, 560, 200}, {440, 0, 560, 700}, {180, 500, 640, 200}},
        {{1000, 800}, {220, 300, 560, 200}, {440, 0, 560, 800}, {180, 600, 640, 200}},
        {{1300, 800}, {370, 300, 560, 200}, {820, 0, 480, 800}, {330, 600, 640, 200}},
        {{500, 800}, {16, 300, 468, 200}, {0, 0, 500, 800}, {0, 600, 500, 200}},
    };
    for (const Case& c : cases) {
        _window->resize(c.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return _window->size() == c.window; }, 2000));
        // The layer itself covers the whole window whatever its kind; only the card inside is
        // placed differently.
        for (Overlay* l : {dialog, panel, sheet})
            EXPECT_EQ(l->geometry(), QRect(QPoint(), c.window));
        EXPECT_EQ(dialog->card()->geometry(), c.dialog) << c.window.width() << "x" << c.window.height();
        EXPECT_EQ(panel->card()->geometry(), c.panel) << c.window.width();
        EXPECT_EQ(sheet->card()->geometry(), c.sheet) << c.window.width();
    }

    // The card follows its content's new size.
    auto* content = static_cast<Box*>(dialog->content());
    // The new hint reaches the card by way of the event loop, so the height is waited for rather
    // than read at once.
    content->setHint({400, 260});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->card()->height() == 260; }, 2000));
}

TEST_F(OverlayTest, OnlyADismissibleBarrierClosesOnATap)
{
    // Nothing under a barrier sees the pointer.
    struct Counter : QObject {
        int events = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Only counts, and returns false so that the events take their normal course.
            const auto t = e->type();
            events += t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::Wheel;
            return false;
        }
    } counter;
    // The window is watched as well, because Qt passes a mouse or wheel event that a widget
    // ignores on to its parents; a barrier that let one through would be counted here.
    _window->installEventFilter(&counter);
    _below->installEventFilter(&counter);

    Overlay* dialog = _host->open(new Box({400, 200}), OverlayOptions::dialogPage(560));
    EXPECT_EQ(dialog->barrier()->objectName(), "dialog.barrier");
    QTest::mouseClick(dialog->barrier(), Qt::LeftButton, {}, QPoint(20, 20)); // over `below`
    QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(dialog->barrier(), &wheel);
    EXPECT_EQ(counter.events, 0);
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_EQ(_host->top(), dialog);

    Overlay* panel = _host->open(new Box({300, 100}), OverlayOptions::slideOver());
    QSignalSpy finished(panel, &Overlay::finished);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel->barrier());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Close");
    // A tap on the dialog's barrier does nothing, so it must not be announced as a button.
    EXPECT_NE(QAccessible::queryAccessibleInterface(dialog->barrier())->role(), QAccessible::Button);

    // A tap on the panel itself is not a tap on the barrier.
    QTest::mouseClick(panel->card(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(panel->isFinished());

    // The panel starts at x 440, so this point is bare barrier.
    QTest::mouseClick(panel->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(finished.count(), 1);
    // A dismissed layer finishes with an empty optional, which sets it apart from an answer.
    EXPECT_EQ(finished.first().at(0).value<std::optional<QVariant>>(), std::nullopt);
    EXPECT_EQ(_host->layers(), QList<Overlay*>{dialog});
    // The layer has left the list but is deleted only later; the QPointer turns null at that
    // moment, where the plain pointer would dangle.
    QPointer<Overlay> gone(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
}

TEST_F(OverlayTest, EscapeClosesTheTopLayerUnlessItRefuses)
{
    Overlay* lower = _host->open(new Box({400, 200}), OverlayOptions::dialogPage(560));
    int asked = 0;
    bool allow = false;
    OverlayOptions refusing = OverlayOptions::slideOver();
    // Both locals are captured by reference, so the test can count the questions and change the
    // answer while the layer is open.
    refusing.canDismiss = [&] {
        ++asked;
        return allow;
    };
    Overlay* upper = _host->open(new Box({300, 100}), refusing);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(_host->top(), upper);
    // A refusal is not remembered: the next attempt, by tap instead of Esc, asks again.
    QTest::mouseClick(upper->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(upper->isFinished());

    allow = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(upper->isFinished());
    EXPECT_EQ(_host->top(), lower);

    // A non-dismissible barrier still lets Esc go back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(lower->isFinished());
    EXPECT_EQ(_host->top(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), _below);
}

TEST_F(OverlayTest, FocusStaysInsideTheTopLayer)
{
    Form f = form();
    Overlay* layer = _host->open(f.widget, OverlayOptions::dialogPage(480));
    // Opening the layer puts the focus in its first field without any Tab.
    EXPECT_EQ(QApplication::focusWidget(), f.first);

    // Each step goes on from where the one before left the focus, so their order matters.
    const struct {
        Qt::KeyboardModifiers modifiers;
        QLineEdit* expected;
    } steps[] = {{Qt::NoModifier, f.second},
                 {Qt::NoModifier, f.first}, // wraps past the disabled field, never below
                 {Qt::ShiftModifier, f.second}};
    for (const auto& s : steps) {
        // QWidget takes Tab with Shift as a step backwards, the same as Key_Backtab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, s.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), s.expected);
    }

    // Focus pushed below comes back to where it was.
    _below->setFocus();
    // No event loop runs in between, so the layer has to take the focus back within the setFocus()
    // call, and to the field that last had it rather than to the first.
    EXPECT_EQ(QApplication::focusWidget(), f.second);

    // A layer above takes focus; closing it gives it back to the one below.
    Form g = form();
    Overlay* upper = _host->open(g.widget, OverlayOptions::slideOver());
    EXPECT_EQ(QApplication::focusWidget(), g.first);
    upper->dismiss();
    // The second field had the focus when the upper layer opened, so it gets it back.
    EXPECT_EQ(QApplication::focusWidget(), f.second);

    // Esc from inside a field reaches the layer.
    QTest::keyClick(f.second, Qt::Key_Escape);
    EXPECT_TRUE(layer->isFinished());
    EXPECT_EQ(QApplication::focusWidget(), _below);
}

// Awaits the bare signal, as callers may.
QCoro::Task<std::optional<QVariant>> viaSignal(Overlay* layer) { co_return co_await qCoro(layer, &Overlay::finished); }

TEST_F(OverlayTest, ACoroutineAwaitsTheResult)
{
    auto* ok = new Pressable;
    ok->setObjectName("ok");
    ok->setFixedSize(100, 40);
    // The layer is looked up when the button is pressed; at this point the button is not in one
    // yet.
    ok->onPressed = [ok] { Overlay::of(ok)->done(42); };
    // The task runs up to its first wait before the call returns, so the layer is already open on
    // the next line.
    auto answered = showOverlay(_window.get(), ok, OverlayOptions::dialogPage(480));
    ASSERT_NE(_host->top(), nullptr);
    EXPECT_EQ(Overlay::of(ok), _host->top());
    EXPECT_FALSE(answered.isReady());
    QTest::mouseClick(ok, Qt::LeftButton);
    // The outer optional says whether the task ended, the inner one is the layer's result and
    // would be empty had it been dismissed.
    EXPECT_EQ(uitest::finish(answered), std::optional<std::optional<QVariant>>(QVariant(42)));

    auto dismissed = showOverlay(_window.get(), new Box({100, 100}), OverlayOptions::slideOver());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    const auto none = uitest::finish(dismissed);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, std::nullopt);

    Overlay* layer = _host->open(new Box({100, 100}), OverlayOptions::dialogPage(480));
    // Waiting must begin before done() is called, since a signal sent with nothing connected is
    // lost.
    auto bare = viaSignal(layer);
    layer->done(QStringLiteral("x"));
    EXPECT_EQ(uitest::finish(bare), std::optional<std::optional<QVariant>>(QVariant("x")));

    // The window takes an unanswered layer down: the waiting coroutine still ends.
    Overlay* orphan = _host->open(new Box({100, 100}), OverlayOptions::dialogPage(480));
    auto lost = awaitResult(orphan);
    // orphan goes with the window and must not be touched after this; only the task is still
    // usable.
    _window.reset();
    const auto result = uitest::finish(lost);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(OverlayTest, TransitionsRunAndEndInPlace)
{
    kit::foundation::setAnimationsEnabled(true);
    platform::time::setScale(0.05);
    Form f = form();
    Overlay* panel = _host->open(f.widget, OverlayOptions::slideOver());
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_EQ(QApplication::focusWidget(), f.first); // usable while it slides in
    // cardRect() is where the card will come to rest, so the two differ while it is moving.
    EXPECT_NE(panel->card()->geometry(), panel->cardRect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isAnimating(); }, 2000));
    EXPECT_EQ(panel->progress(), 1.0);
    // At rest it stands where it would without animation: 1000 - 560 = 440.
    EXPECT_EQ(panel->card()->geometry(), QRect(440, 0, 560, 700));

    QSignalSpy finished(panel, &Overlay::finished);
    QPointer<Overlay> gone(panel);
    panel->done(3);
    EXPECT_EQ(finished.count(), 1); // the result comes at once, the fade follows
    EXPECT_TRUE(panel->isAnimating());
    // A layer stops being the top one when it finishes, although it is still fading on the screen.
    EXPECT_EQ(_host->top(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
}

} // namespace

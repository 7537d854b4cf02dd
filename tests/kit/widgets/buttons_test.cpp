// Buttons: heights and sizes by window, colours by kind and state, the busy action button,
// the link text and icon tiles.
#include "helpers.h"

#include "core/api.h"
#include "support/wait.h"
#include "kit/foundation/keys.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

using kittest::Gate;

// The window starts one pixel short of 900 and then grows to exactly 900, so the two passes over
// the table pin both sides of the width at which buttons change size.
TEST(VeButtonTest, HeightAndLabelByWindowAndKind)
{
    kittest::Window win({899, 800});
    auto* primary = new VeButton({.label = "Save", .onPressed = [] {}, .kind = Btn::primary}, &win.w);
    auto* danger = new VeButton({.label = "Delete", .onPressed = [] {}, .kind = Btn::dangerFill}, &win.w);
    auto* grey = new VeButton({.label = "Cancel", .onPressed = [] {}, .kind = Btn::grey}, &win.w);
    auto* text = new VeButton({.label = "Skip", .onPressed = [] {}, .kind = Btn::text}, &win.w);
    // A height given in the fields wins at both window widths, 40 before and after, while the
    // label size still follows the window from 16 to 15.
    auto* fixed = new VeButton({.label = "Try again", .kind = Btn::grey, .height = 40}, &win.w);
    for (QWidget* b : {(QWidget*)primary, (QWidget*)danger, (QWidget*)grey, (QWidget*)text, (QWidget*)fixed})
        b->show();

    // Weight has a single column because it is read in the narrow pass alone; height and label
    // size have a value for each width.
    struct Row {
        VeButton* b;
        int narrowH, wideH;
        qreal narrowSize, wideSize;
        int weight;
    } rows[] = {
        {primary, 52, 44, 16, 15, 600}, {danger, 52, 44, 16, 15, 600}, {grey, 48, 44, 16, 15, 600},
        {text, 48, 44, 15, 15, 500},    {fixed, 40, 40, 16, 15, 600},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.b->height(), r.narrowH) << r.b->label().toStdString();
        EXPECT_EQ(r.b->labelSize(), r.narrowSize) << r.b->label().toStdString();
        EXPECT_EQ(r.b->labelWeight(), r.weight) << r.b->label().toStdString();
    }
    win.resize({900, 800});
    for (const Row& r : rows) {
        EXPECT_EQ(r.b->height(), r.wideH) << r.b->label().toStdString();
        EXPECT_EQ(r.b->labelSize(), r.wideSize) << r.b->label().toStdString();
    }
    // A button built after the window is already wide learns it when shown.
    auto* late = new VeButton({.label = "Late", .onPressed = [] {}}, &win.w);
    late->show();
    // By the table, 44 is the wide height of a button with no height of its own, while a narrow
    // window would give 52 or 48, so the number shows which width the button went by.
    EXPECT_EQ(late->height(), 44);
}

TEST(VeButtonTest, DisabledAndBusyLooksAndTaps)
{
    kittest::Window win;
    const VeColors& c = VeColors::light();
    int taps = 0;
    auto tap = [&] { ++taps; };
    // A {} in the outline column is an invalid QColor, which stands for a button that draws no
    // outline.
    struct Case {
        VeButtonFields f;
        QColor fill, content, outline;
    } cases[] = {
        {{.label = "A", .onPressed = tap, .kind = Btn::primary}, c.primary, c.onPrimary, {}},
        {{.label = "A", .kind = Btn::primary}, c.disabled, c.onDisabled, {}},
        {{.label = "A", .onPressed = tap, .kind = Btn::primary, .busy = true}, c.disabled, c.onDisabled, {}},
        {{.label = "A", .onPressed = tap, .kind = Btn::grey}, c.surface, c.ink, c.strongLine},
        {{.label = "A", .kind = Btn::outline}, c.surface, c.muted, c.line},
        // text, danger and dangerFill keep their colours when disabled
        {{.label = "A", .kind = Btn::text}, Qt::transparent, c.muted, {}},
        {{.label = "A", .kind = Btn::danger}, c.surface, c.danger, c.strongLine},
        {{.label = "A", .kind = Btn::dangerFill}, QColor(0xB4, 0x23, 0x18), Qt::white, {}},
    };
    for (Case& k : cases) {
        VeButton b(k.f, &win.w);
        b.setGeometry(10, 10, 200, 48);
        b.show();
        EXPECT_EQ(b.fillColour(), k.fill);
        EXPECT_EQ(b.contentColour(), k.content);
        EXPECT_EQ(b.outlineColour(), k.outline);
        // A button is live when it has an action and is not busy. The busy primary case has an
        // action, yet live is false and its taps must stay at 0.
        const bool live = bool(k.f.onPressed) && !k.f.busy;
        EXPECT_EQ(b.looksDisabled(), !live);
        // The cases share one counter, hence the reset. A live button then counts 2, one for the
        // click and one for Space.
        taps = 0;
        QTest::mouseClick(&b, Qt::LeftButton);
        QTest::keyClick(&b, Qt::Key_Space);
        EXPECT_EQ(taps, live ? 2 : 0);
    }
    // A pixel near the centre of a disabled primary button (clear of the label).
    VeButton off({.label = "", .kind = Btn::primary}, &win.w);
    off.setGeometry(0, 0, 120, 48);
    off.show();
    const QImage img = off.grab().toImage();
    // The middle is taken from the image and not from the 120 x 48 geometry, because a grab is
    // measured in device pixels and comes out larger on a scaled screen.
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), c.disabled);

    // The theme is shared by the whole program, so light is put back below for the tests that
    // follow. A failed EXPECT in between does not skip that step.
    theme::apply(veTheme(Brightness::dark));
    VeButton darkDanger({.label = "A", .kind = Btn::dangerFill}, &win.w);
    EXPECT_EQ(darkDanger.fillColour(), QColor(0xD9, 0x2D, 0x20));
    theme::apply(veTheme(Brightness::light));
}

TEST(VeButtonTest, LongLabelStaysOnOneLineWithAnEllipsis)
{
    kittest::Window win;
    VeButton b({.label = "A label far too long to fit in such a narrow button", .onPressed = [] {}, .icon = Icon::add},
               &win.w);
    b.setGeometry(0, 0, 140, 48);
    b.show();
    EXPECT_TRUE(b.shownLabel().endsWith(QChar(0x2026))) << b.shownLabel().toStdString();
    // The geometry asked for a height of 48, but the button holds to the height of its kind.
    EXPECT_EQ(b.height(), 52); // primary on a narrow window
    // Widening brings back the whole label, so the cut has to be worked out from the full text
    // each time and not from what was shown before.
    b.resize(900, 52);
    EXPECT_EQ(b.shownLabel(), b.label());
}

// How a gated action finishes once it is let go: a plain return, an ApiError with its own message,
// or an exception of another type.
enum class Ending { ok, apiError, other };

// Makes an action that stays suspended until the gate opens, so a test can look at the button
// mid-run. The captures live in the lambda object and not in the coroutine frame, and how is read
// after the wait, so whoever runs the action must keep the callable alive until it ends. The gate
// and the counter are raw pointers and must outlive the run too.
kit::Action gatedPress(Gate* gate, Ending how, int* runs)
{
    return [gate, how, runs]() -> QCoro::Task<> {
        // Counted before the wait, so runs tells how many presses started an action, finished or
        // not.
        ++*runs;
        // This waits for the next emission of the signal, so the press has to come before
        // gate.open().
        co_await qCoro(gate, &Gate::opened);
        if (how == Ending::apiError)
            throw ApiError(0, QStringLiteral("No connection."));
        if (how == Ending::other)
            throw std::logic_error("unexpected");
    };
}

TEST(ActionButtonTest, BusyWhileRunningAndClearedHoweverItEnds)
{
    struct Case {
        Ending how;
        QString toast;
    } cases[] = {{Ending::ok, "Done."}, {Ending::apiError, "No connection."}, {Ending::other, "Something went wrong."}};
    for (const Case& c : cases) {
        // Window, gate and counter are new for each ending, so a toast left by the case before
        // cannot be taken for this one's.
        kittest::Window win;
        Gate gate;
        int runs = 0;
        auto* b = new ActionButton({.label = "Approve", .onPressed = gatedPress(&gate, c.how, &runs), .done = "Done."},
                                   &win.w);
        b->setGeometry(10, 10, 200, 52);
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
        // Read straight after the click with no wait, so the button must turn busy before the
        // action first suspends.
        EXPECT_TRUE(b->isBusy());
        EXPECT_TRUE(b->looksDisabled());
        QTest::mouseClick(b, Qt::LeftButton); // ignored while busy
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_EQ(runs, 1);

        // A rebuild with new parameters keeps the busy state.
        b->setFields({.label = "Approve now", .onPressed = gatedPress(&gate, c.how, &runs), .done = "Done."});
        // The first action is still suspended here although its fields were replaced, so the busy
        // state belongs to the run and not to the fields.
        EXPECT_TRUE(b->isBusy());
        EXPECT_EQ(b->label(), "Approve now");

        gate.open();
        ASSERT_TRUE(test::waitUntil([&] { return !b->isBusy(); }, 2000));
        EXPECT_EQ(kittest::toastText(&win.w), c.toast);
        EXPECT_FALSE(b->looksDisabled());
        QTest::mouseClick(b, Qt::LeftButton);
        // The new action shares the counter with the old one, so 2 means that the button accepts
        // presses again after this ending, errors included.
        EXPECT_EQ(runs, 2);
        gate.open();
        // The second run must also end inside the loop body, because the action points to gate and
        // runs, which go out of scope here.
        ASSERT_TRUE(test::waitUntil([&] { return !b->isBusy(); }, 2000));
    }
}

TEST(ActionButtonTest, ARefusedActionBringsTheFirstMessageIntoSightAndFocusesItsField)
{
    struct Case {
        const char* what;
        bool ofAField; // the line names the field it is about
    };
    for (const Case c : {Case{"a line about a field", true}, Case{"a line of its own", false}}) {
        SCOPED_TRACE(c.what);
        kittest::Window win({600, 400});
        auto* scroll = new QScrollArea(&win.w);
        scroll->setGeometry(0, 0, 600, 300);
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        auto* field = new VeField({.label = "Name"});
        column->addWidget(field);
        // With 1200 px above the line and a scroll area 300 px high, the message starts well out
        // of sight; the 600 px below leave room to scroll past it.
        column->addSpacing(1200);
        auto* line = new VText(QString(), TextStyle{});
        column->addWidget(line);
        column->addSpacing(600);
        scroll->setWidget(form);
        scroll->setWidgetResizable(true);
        scroll->show();
        // The action refuses and shows the message below the fold, as a form does.
        auto* send = new ActionButton({.label = "Send",
                                       .onPressed = [line, field, c]() -> QCoro::Task<> {
                                           // The button is given no pointer to the line. The
                                           // property marks the line as showing a message, and the
                                           // focus proxy leads from it to the field it is about; a
                                           // null proxy means there is no such field.
                                           line->setText("Write a name.");
                                           line->setProperty(kit::foundation::kShowsMessage, true);
                                           line->setFocusProxy(c.ofAField ? field : nullptr);
                                           co_return;
                                       }},
                                      &win.w);
        send->setGeometry(10, 320, 200, 52);
        send->show();
        // The button holds the focus before the press, so the second case can tell that the focus
        // was left where it was.
        send->setFocus();
        QTest::mouseClick(send, Qt::LeftButton);
        // The line's rectangle is mapped into the viewport, and the whole of it has to fit.
        // Unscrolled, its top lies beyond 1200 against a viewport of about 300, so this is false.
        const auto inSight = [&] {
            const QRect at(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
            return scroll->viewport()->rect().contains(at);
        };
        EXPECT_TRUE(test::waitUntil(inSight, 2000));
        // Gives a late focus change time to arrive; without the pause the case that expects no
        // change could pass too early.
        QTest::qWait(20);
        if (c.ofAField)
            EXPECT_EQ(QApplication::focusWidget(), field->editor());
        else
            EXPECT_EQ(QApplication::focusWidget(), send) << "a line of its own takes no focus";
    }
}

TEST(ActionButtonTest, WithoutActionDisabledAndClosedMidActionQuiet)
{
    kittest::Window win;
    ActionButton none({.label = "Approve"}, &win.w);
    EXPECT_TRUE(none.looksDisabled());
    EXPECT_FALSE(none.isEnabled());

    Gate gate;
    int runs = 0;
    auto* b = new ActionButton({.label = "Approve", .onPressed = gatedPress(&gate, Ending::ok, &runs), .done = "Done."},
                               &win.w);
    b->setGeometry(10, 10, 200, 52);
    b->show();
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(b->isBusy());
    // Deleting the button also takes it out of its parent, so the window does not delete it again.
    // The window stays open, which means a stray "Done." would have a place to appear.
    delete b; // the screen closes while the action runs
    gate.open();
    // Nothing is expected to happen, so there is no condition to wait for, just a short time in
    // which a wrong toast could show.
    test::settle(20);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(kittest::visibleToasts(&win.w), 0);
}

TEST(SmallControlsTest, LinkTextAndIconTiles)
{
    kittest::Window win;
    int taps = 0;
    LinkText link({.text = "+ Add a file", .onTap = [&] { ++taps; }}, &win.w);
    link.show();
    EXPECT_EQ(link.sizeHint().height(), 21 + 8);
    // A widget that is not in a layout keeps its size until told otherwise; at its size hint the
    // click, which goes to the middle, lands on the link.
    link.resize(link.sizeHint());
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    const VeColors& c = VeColors::light();
    IconTile small({.icon = Icon::folder, .tone = "grey", .size = 36});
    EXPECT_EQ(small.size(), QSize(36, 36));
    EXPECT_EQ(small.radius(), 10);
    // The icon is 0.52 of the tile: 36 x 0.52 = 18.72 here and 40 x 0.52 = 20.8 below.
    EXPECT_DOUBLE_EQ(small.iconSize(), 18.72);
    EXPECT_EQ(small.background(), c.track);
    EXPECT_EQ(small.foreground(), c.ink2);
    IconTile round({.icon = Icon::folder, .tone = "red", .size = 40});
    // Half of 40, so this tile is a full circle, while 10 on the 36 px tile gives a square with
    // rounded corners.
    EXPECT_EQ(round.radius(), 20);
    EXPECT_DOUBLE_EQ(round.iconSize(), 20.8);
    EXPECT_EQ(round.background(), c.tone("red").background);
    EXPECT_EQ(round.foreground(), c.tone("red").foreground);
}

} // namespace

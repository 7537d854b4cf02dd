// The focus ring on every kind of control, in both themes: shown while the keyboard put the
// focus there, never for the pointer, and never the same as hover or press. A control that goes
// busy or disabled while it has the focus keeps it.
#include "kit/widgets/helpers.h"
#include "support/wait.h"

#include "kit/theme.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/pressable.h"
#include "kit/inputs.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/foundation/icons.h"
#include "kit/base.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

namespace {

// Checks focus feedback by giving real widgets the focus for different reasons and then reading
// their state and their painted pixels. The table of controls pairs a builder with a way to reach
// the part that takes the focus, so one test can treat buttons, rows and cards alike. Colours are
// compared with the active theme's focus colour, which means that the theme has to be applied
// before the colour is read. The later tests cover text fields, controls that go busy or disabled
// while focused, and the keys that scroll a page.
struct Control {
    const char* name;
    std::function<QWidget*()> build;                    // the control (or the field holding it)
    std::function<Pressable*(QWidget*)> pressable = {}; // the part that takes the focus
};

QList<Control> controls()
{
    // The cast is unchecked, so this may be used only for entries whose built widget is itself a
    // Pressable.
    auto self = [](QWidget* w) { return static_cast<Pressable*>(w); };
    QList<Control> out;
    for (const auto& [name, kind] : QList<std::pair<const char*, Btn>>{{"button primary", Btn::primary},
                                                                       {"button grey", Btn::grey},
                                                                       {"button outline", Btn::outline},
                                                                       {"button text", Btn::text},
                                                                       {"button danger", Btn::danger},
                                                                       {"button danger fill", Btn::dangerFill}}) {
        // The builder runs after this loop has ended, so it captures its own copy of the kind and
        // not a reference into the list.
        const Btn k = kind;
        out.append({name, [k] { return new VeButton({.label = "New task", .onPressed = [] {}, .kind = k}); }, self});
    }
    out.append({"pill", [] { return new Pill("Company"); }, self});
    out.append({"chosen pill",
                [] {
                    auto* p = new Pill("Company");
                    p->setChosen(true);
                    return p;
                },
                self});
    out.append({"segment", [] { return new Segment("Week"); }, self});
    out.append({"switch", [] { return new Switch(true); }, self});
    out.append({"row", [] { return new VeRow({.title = "Fix the roof", .onTap = [] {}}); }, self});
    out.append({"tick row", [] { return new TickRow({.title = "Cement", .onTap = [] {}}); }, self});
    out.append({"link", [] { return new LinkText({.text = "Pick from the list", .onTap = [] {}}); }, self});
    // The outer widget is not what takes the focus here; the box inside it is.
    out.append({"picker field", [] { return new PickerField({.label = "Project", .value = "Villa", .onTap = [] {}}); },
                [](QWidget* w) { return static_cast<PickerField*>(w)->box(); }});
    out.append({"card", [] { return new VeCard({.child = new QWidget, .onTap = [] {}}); },
                [](QWidget* w) {
                    // Takes a Pressable inside the card if there is one, otherwise the card
                    // itself. The checked cast gives null if neither fits, and the test then stops
                    // at its assertion.
                    return w->findChild<Pressable*>() ? w->findChild<Pressable*>() : dynamic_cast<Pressable*>(w);
                }});
    return out;
}

// Pixels of `c` (within a little, for the edges' smoothing) in a picture of `w`.
int pixelsOf(QWidget* w, const QColor& c)
{
    // Pending events are handled first, so that the picture shows the state just set and not the
    // one before it. A pixel counts when each channel is less than 12 away: for a red of 40, that
    // is 29 to 51.
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 12 && std::abs(p.green() - c.green()) < 12
                && std::abs(p.blue() - c.blue()) < 12)
                ++n;
        }
    return n;
}

// Sends the enter and leave events straight to the widget, so the result does not depend on where
// the real pointer is.
void hover(QWidget* w, bool on)
{
    if (on) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
}

class FocusRing : public ::testing::Test {
protected:
    // The theme applies beyond a single window and the loops below end on dark, so light is put
    // back for whatever runs next.
    void TearDown() override { theme::apply(veTheme(Brightness::light)); }
};

TEST_F(FocusRing, EveryPressableShowsItForTheKeyboardOnly)
{
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        for (const Control& c : controls()) {
            SCOPED_TRACE(std::string(c.name) + (b == Brightness::light ? " light" : " dark"));
            // A new window for every control and theme keeps focus, hover and press states from
            // carrying over.
            kittest::Window win({400, 200});
            theme::apply(veTheme(b));
            const QColor ring = VeContext::c(&win.w).focus;
            ASSERT_TRUE(ring.isValid());
            auto* column = new QVBoxLayout(&win.w);
            QWidget* control = c.build();
            column->addWidget(control);
            column->addStretch(1);
            win.w.activateWindow();
            QApplication::processEvents();
            Pressable* p = c.pressable(control);
            ASSERT_TRUE(p);
            // A control may already hold pixels close to the ring's colour, so later counts are
            // compared with this one and not with zero.
            const int before = pixelsOf(p, ring);

            p->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return p->hasFocus(); }));
            EXPECT_FALSE(p->showsFocusRing()) << "the pointer's focus shows no ring";
            EXPECT_LE(pixelsOf(p, ring), before);

            hover(p, true);
            EXPECT_LE(pixelsOf(p, ring), before) << "hover is not the ring";
            // Down is set while the hover is still on, so the two looks are also checked together.
            p->setDown(true);
            EXPECT_LE(pixelsOf(p, ring), before) << "press is not the ring";
            p->setDown(false);
            hover(p, false);

            // The focus is dropped first, so that taking it again is a real change with Tab as its
            // reason.
            p->clearFocus();
            p->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return p->hasFocus(); }));
            EXPECT_TRUE(p->showsFocusRing());
            // A 2-px ring all round: at least the control's outline twice over.
            const int expected = (p->width() + p->height()) * 2;
            // For a control of 100 by 40 the bound is (100 + 40) * 2 = 280, while a full 2-px band
            // with square corners covers 544. The gap leaves room for rounded corners and smoothed
            // edges.
            EXPECT_GE(pixelsOf(p, ring) - before, expected) << p->width() << "x" << p->height();
        }
    }
}

TEST_F(FocusRing, FieldsShowItForTheKeyboardOnly)
{
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        for (bool error : {false, true}) {
            SCOPED_TRACE(std::string(b == Brightness::light ? "light" : "dark") + (error ? " with an error" : ""));
            kittest::Window win({400, 200});
            theme::apply(veTheme(b));
            const VeColors& c = VeContext::c(&win.w);
            auto* column = new QVBoxLayout(&win.w);
            // This field exists to give Tab a place to start from. It goes into the layout ahead
            // of the tested one.
            auto* other = new VeField({.label = "Name"});
            auto* field = new VeField({.label = "Email"});
            if (error)
                field->setError(QStringLiteral("Enter your email."));
            column->addWidget(other);
            column->addWidget(field);
            win.w.activateWindow();
            QApplication::processEvents();
            field->editor()->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return field->editor()->hasFocus(); }));
            // With the pointer's focus an error keeps its own colour; further down, the keyboard's
            // focus colour takes precedence over it.
            EXPECT_EQ(field->frame()->outlineColour(), error ? c.danger : c.ink);
            // Tab from the other field: the ring.
            other->editor()->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(other->editor(), Qt::Key_Tab);
            ASSERT_TRUE(test::waitUntil([&] { return field->editor()->hasFocus(); }));
            EXPECT_EQ(field->frame()->outlineColour(), c.focus);
            EXPECT_EQ(field->frame()->outlineWidth(), 2);
            // In a frame 300 wide this asks for more than 600 pixels. A 2-px top edge alone gives
            // at most 600, so a single painted edge can't pass.
            EXPECT_GT(pixelsOf(field->frame(), c.focus), field->frame()->width() * 2);
            // A click in it again: the pointer's look.
            QTest::mouseClick(field->editor(), Qt::LeftButton);
            // The editor already had the focus when it was clicked, so the look has to change
            // without the focus moving.
            EXPECT_NE(field->frame()->outlineColour(), c.focus);
        }
    }
}

// A control that turns busy (or disabled) with the focus keeps it: nothing else gets the keys
// meanwhile, and it takes them again once it is back.
TEST_F(FocusRing, ABusyOrDisabledControlKeepsTheFocus)
{
    enum class How { busy, disabled };
    for (How how : {How::busy, How::disabled}) {
        SCOPED_TRACE(how == How::busy ? "busy" : "disabled");
        kittest::Window win({400, 300});
        auto* column = new QVBoxLayout(&win.w);
        int pressed = 0, nextPressed = 0;
        auto* button = new VeButton({.label = "Send me a code", .onPressed = [&] { ++pressed; }});
        // Qt normally passes the focus on when a focused widget is disabled. This second button is
        // where it would go, and its counter shows whether any key reached it.
        auto* next = new VeButton({.label = "Back", .onPressed = [&] { ++nextPressed; }});
        column->addWidget(button);
        column->addWidget(next);
        win.w.activateWindow();
        // Keyboard focus takes effect only in an active window, so the focus steps wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win.w));
        // Once the window has the keyboard: Tab's focus.
        next->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return next->hasFocus(); }));
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return button->hasFocus(); }));
        EXPECT_TRUE(button->showsFocusRing());
        if (how == How::busy)
            button->setBusy(true);
        else
            button->setEnabled(false);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), button) << "the focus stays";
        EXPECT_TRUE(button->showsFocusRing()) << "and so does the ring";
        // The keys go to whatever has the focus, not to the button by name, so a focus that had
        // wandered would show up in the other counter.
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(pressed, 0) << "a busy button takes no keys";
        EXPECT_EQ(nextPressed, 0) << "nor does the next control";
        if (how == How::busy)
            button->setBusy(false);
        else
            button->setEnabled(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Exactly one press: the keys sent while the button was busy or disabled were dropped, not
        // kept for later.
        EXPECT_EQ(pressed, 1);
        EXPECT_TRUE(button->showsFocusRing());
        // Hidden is another matter: the focus moves on.
        button->hide();
        // Only leaving the button is required here; where the focus goes next is left open.
        EXPECT_NE(QApplication::focusWidget(), button);
    }
}

// Page keys scroll the page that holds the focus, when the focused control has no use for them.
TEST_F(FocusRing, PageKeysScrollTheFocusedPage)
{
    kittest::Window win({400, 300});
    auto* column = new QVBoxLayout(&win.w);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* rows = new QVBoxLayout(inner);
    QList<VeRow*> all;
    for (int i = 0; i < 40; ++i) {
        auto* row = new VeRow({.title = QString("Row %1").arg(i), .onTap = [] {}});
        rows->addWidget(row);
        all.append(row);
    }
    auto* field = new VeField({.label = "Note"});
    rows->addWidget(field);
    area->setWidget(inner);
    column->addWidget(area);
    win.w.activateWindow();
    QApplication::processEvents();
    QScrollBar* bar = area->verticalScrollBar();
    // Without something to scroll, the top and the end would be the same position and the key
    // checks would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    all.first()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return all.first()->hasFocus(); }));
    struct Case {
        Qt::Key key;
        std::function<bool(int)> where;
    };
    // The order matters, because each key starts where the last one left the page. Home brings it
    // back to the top, so Page Down must land exactly one page step from zero, and Page Up must
    // undo that.
    const Case cases[] = {
        {Qt::Key_End, [&](int v) { return v == bar->maximum(); }},
        {Qt::Key_Home, [&](int v) { return v == bar->minimum(); }},
        {Qt::Key_PageDown, [&](int v) { return v == bar->pageStep(); }},
        {Qt::Key_PageUp, [&](int v) { return v == 0; }},
    };
    for (const Case& c : cases) {
        // The key goes to the focused row, which has no use for it, and has to reach the scroll
        // area from there.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_TRUE(c.where(bar->value())) << c.key << " " << bar->value();
    }
    // In a text field Home and End move the cursor, not the page.
    field->editor()->setFocus(Qt::TabFocusReason);
    field->setText("some text");
    // Read after the field has taken the focus, since that may itself scroll the page to bring the
    // field into view.
    const int at = bar->value();
    QTest::keyClick(field->editor(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), at);
    EXPECT_EQ(field->lineEdit()->cursorPosition(), 0);
}

} // namespace

/*
 * Exercises the input controls inside a shown window, using synthetic keys, clicks, wheel events
 * and clipboard data, then reads back the text, sizes, colours and accessible state. The common
 * thread is that controls report through callbacks while the screen owns the value: a tap leaves
 * the choice alone until a setter is called. Text fields differ, since their editor and
 * TextController stay in step in both directions. Each control is handed to a kittest::Window,
 * whose layout makes it a child of the window, so it is deleted with it; callbacks and controllers
 * therefore live in locals declared before the window.
 */
#include "kit/inputs.h"

#include "helpers.h"
#include "kit/foundation/text.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace kit;

namespace {

// ---- MessageField

struct KeyCase {
    const char* name;
    QString text;
    int key;
    Qt::KeyboardModifiers mods;
    // The field's sending flag for the case; when true, Enter must neither call onSend nor change
    // the text.
    bool sending;
    // Expected number of onSend calls after the single key press.
    int sends;
    // Expected text after the key, in the editor and in the controller alike. A send leaves it as
    // it was: the field does not clear itself.
    QString after;
};

TEST(MessageFieldKeys, EnterSendsShiftEnterStartsALine)
{
    // Text made only of spaces, tabs or line breaks counts as empty for sending, yet it must
    // survive the key press untrimmed.
    const QString blanks = QStringLiteral("  \t ");
    const KeyCase cases[] = {
        {"empty + Enter", "", Qt::Key_Return, Qt::NoModifier, false, 0, ""},
        {"blanks + Enter", blanks, Qt::Key_Return, Qt::NoModifier, false, 0, blanks},
        {"blank lines + Enter", "\n \n", Qt::Key_Return, Qt::NoModifier, false, 0, "\n \n"},
        {"hi + Enter", "hi", Qt::Key_Return, Qt::NoModifier, false, 1, "hi"},
        {"hi + Enter while sending", "hi", Qt::Key_Return, Qt::NoModifier, true, 0, "hi"},
        {"hi + keypad Enter", "hi", Qt::Key_Enter, Qt::KeypadModifier, false, 1, "hi"},
        {"hi + Ctrl+Enter", "hi", Qt::Key_Return, Qt::ControlModifier, false, 1, "hi"},
        {"hi + Shift+Enter", "hi", Qt::Key_Return, Qt::ShiftModifier, false, 0, "hi\n"},
        {"hi + Shift+keypad Enter", "hi", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, true, 0, "hi\n"},
    };
    for (const KeyCase& c : cases) {
        int sends = 0;
        TextController text(c.text);
        auto* field = new MessageField(
            {.controller = &text, .hint = "Write a note", .onSend = [&] { ++sends; }, .sending = c.sending});
        kittest::Window w(field);
        PlainEditor* editor = field->editor();
        editor->setFocus();
        // Puts the caret after the text, so Shift+Enter on "hi" gives "hi\n" and not a break in
        // front of it.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClick(editor, Qt::Key(c.key), c.mods);
        EXPECT_EQ(sends, c.sends) << c.name;
        EXPECT_EQ(editor->toPlainText(), c.after) << c.name;
        EXPECT_EQ(text.text(), c.after) << c.name;
        // A new line is a new paragraph, never a line separator inside one.
        EXPECT_FALSE(editor->document()->toRawText().contains(QChar(0x2028))) << c.name;
    }
}

// Typing still works while sending is on; only the send is held back. Once setSending(false) lifts
// it, the next Enter calls onSend once, and the exception thrown there must not reach the key
// event or cost the user the text.
TEST(MessageFieldKeys, SendingCanBeLiftedAndAThrowingSendIsContained)
{
    int sends = 0;
    auto* field = new MessageField({.onSend =
                                        [&] {
                                            ++sends;
                                            throw std::runtime_error("send failed");
                                        },
                                    .sending = true});
    kittest::Window w(field);
    QTest::keyClicks(field->editor(), "hello");
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(sends, 0);
    field->setSending(false);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(field->text(), "hello");
}

TEST(MessageFieldLook, GrowsToMaxLinesThenScrollsAndNamesItself)
{
    TextController text;
    auto* field =
        new MessageField({.controller = &text, .hint = "Message Site A", .maxLines = 4, .semanticLabel = "Message"});
    kittest::Window w(field);
    EXPECT_EQ(field->shownLines(), 1);
    EXPECT_EQ(field->editor()->height(), MessageField::kLineHeight);
    text.setText("one\ntwo");
    // Lets posted layout work run before the heights are read, since changing the text may only
    // schedule the resize.
    QCoreApplication::processEvents();
    EXPECT_EQ(field->shownLines(), 2);
    EXPECT_EQ(field->editor()->height(), 2 * MessageField::kLineHeight);
    // Six lines against a maxLines of 4: the editor stops at four line heights and the rest has to
    // be scrolled. The frame adds a fixed 28 px to the editor's height.
    text.setText("1\n2\n3\n4\n5\n6");
    QCoreApplication::processEvents();
    EXPECT_EQ(field->shownLines(), 4);
    EXPECT_EQ(field->editor()->height(), 4 * MessageField::kLineHeight);
    EXPECT_EQ(field->frame()->height(), 4 * MessageField::kLineHeight + 28);
    text.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->shownLines(), 1);

    EXPECT_EQ(field->editor()->accessibleName(), "Message");
    ASSERT_NE(field->keyHint(), nullptr);
    EXPECT_EQ(field->keyHint()->text(), "Enter to send · Shift+Enter for a new line");
    EXPECT_EQ(field->keyHint()->style().size, 12);
    EXPECT_EQ(field->keyHint()->style().lineHeightPx(), 16);
    EXPECT_EQ(field->keyHint()->style().colour, VeColors::light().muted);

    // Without a semanticLabel the hint doubles as the accessible name.
    auto* unnamed = new MessageField({.hint = "Write a comment"});
    kittest::Window w2(unnamed);
    EXPECT_EQ(unnamed->editor()->accessibleName(), "Write a comment");
}

TEST(MessageFieldLook, PastedMarkupArrivesAsPlainText)
{
    auto* field = new MessageField({.hint = "x"});
    kittest::Window w(field);
    // The clipboard takes ownership of the mime data, so it is not deleted here. The HTML and
    // plain versions differ on purpose: only the plain one has a second line, so the result shows
    // which was pasted.
    auto* data = new QMimeData;
    data->setHtml("<b>bold</b><img src=\"file:///etc/hostname\">");
    data->setText("bold\nnext");
    QGuiApplication::clipboard()->setMimeData(data);
    field->editor()->paste();
    EXPECT_EQ(field->text(), "bold\nnext");
    EXPECT_EQ(field->editor()->document()->blockCount(), 2);
    // Every line keeps the field's line height.
    for (QTextBlock b = field->editor()->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.blockFormat().lineHeight(), MessageField::kLineHeight);
}

// ---- VeField

TEST(VeFieldKinds, LinesObscureAndKeyboards)
{
    // One row per field setup: the first members describe the input, the rest what the built field
    // must show. Heights follow 23 px a line, so three lines make 69, and the frame is 28 px
    // taller, 51 or 97.
    struct Case {
        const char* name;
        VeFieldFields fields;
        bool multi;
        int editorHeight;
        KeyboardKind keyboard;
        bool noCapitals;
    };
    const Case cases[] = {
        {"one line", {.label = "Name", .lines = 1}, false, 23, KeyboardKind::text, false},
        {"three lines", {.label = "Note", .lines = 3}, true, 69, KeyboardKind::multiline, false},
        {"obscured three lines",
         {.label = "Password", .lines = 3, .obscure = true},
         false,
         23,
         KeyboardKind::multiline,
         true},
        {"e-mail", {.label = "E-mail", .keyboardType = KeyboardKind::email}, false, 23, KeyboardKind::email, true},
        {"number", {.label = "Amount", .keyboardType = KeyboardKind::number}, false, 23, KeyboardKind::number, false},
    };
    for (const Case& c : cases) {
        auto* field = new VeField(c.fields);
        kittest::Window w(field);
        // Exactly one of the two editors exists, so the other accessor returns null; callers must
        // check before using either.
        EXPECT_EQ(field->plainEdit() != nullptr, c.multi) << c.name;
        EXPECT_EQ(field->lineEdit() != nullptr, !c.multi) << c.name;
        EXPECT_EQ(field->editor()->height(), c.editorHeight) << c.name;
        EXPECT_EQ(field->frame()->height(), c.editorHeight + 28) << c.name;
        EXPECT_EQ(field->keyboard(), c.keyboard) << c.name;
        // Automatic capitals are switched off for obscured and e-mail fields only; the plain text,
        // multiline and number rows keep them.
        EXPECT_EQ(bool(field->editor()->inputMethodHints() & Qt::ImhNoAutoUppercase), c.noCapitals) << c.name;
    }
}

TEST(VeFieldKinds, ObscuredTextHidesBehindBulletsAndStaysOutOfPredictions)
{
    TextController secret("s3cret");
    auto* field = new VeField({.label = "Password", .controller = &secret, .obscure = true});
    kittest::Window w(field);
    QLineEdit* edit = field->lineEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // Asks the edit's own style for the mask character, as QLineEdit does when it paints, because
    // the platform style might choose another one.
    EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), 0x2022);
    const auto hints = edit->inputMethodHints();
    for (Qt::InputMethodHint h :
         {Qt::ImhHiddenText, Qt::ImhSensitiveData, Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase})
        EXPECT_TRUE(hints & h) << int(h);
    // The mask affects display only; text() still returns the real value.
    EXPECT_EQ(edit->text(), "s3cret");
}

TEST(VeFieldState, TheControllerAndTheEditorAgreeAndOnlyEditsReport)
{
    // One line builds a QLineEdit and three lines a PlainEditor, so both kinds of editor must pass
    // the same steps.
    for (int lines : {1, 3}) {
        TextController text("start");
        QStringList changes;
        auto* field =
            new VeField({.label = "Title", .controller = &text, .lines = lines, .onChanged = [&](const QString& t) {
                             changes << t;
                         }});
        kittest::Window w(field);
        EXPECT_EQ(field->text(), "start");
        // A change made through the controller reaches the editor but is not passed to onChanged,
        // so a screen that sets the text is not told about its own change.
        text.setText("from the screen");
        EXPECT_EQ(field->text(), "from the screen");
        EXPECT_TRUE(changes.isEmpty()) << lines;

        QWidget* editor = field->editor();
        editor->setFocus();
        if (field->plainEdit())
            field->plainEdit()->moveCursor(QTextCursor::End);
        else
            field->lineEdit()->end(false);
        QTest::keyClicks(editor, "!");
        EXPECT_EQ(text.text(), "from the screen!") << lines;
        // Looks at the last report only, without fixing how many there were. With an empty list
        // the index is -1 and value() returns an empty string, so the check fails instead of
        // reading out of range.
        EXPECT_EQ(changes.value(changes.size() - 1), "from the screen!") << lines;
    }
}

TEST(VeFieldState, MultiLineShiftEnterIsAParagraph)
{
    TextController text("a");
    auto* field = new VeField({.label = "Note", .controller = &text, .lines = 3});
    kittest::Window w(field);
    field->plainEdit()->moveCursor(QTextCursor::End);
    // Qt's text editors normally turn Shift+Enter into a line separator within the same block. Two
    // blocks and a plain "\n" in the controller show that this editor starts a new paragraph
    // instead.
    QTest::keyClick(field->editor(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field->editor(), Qt::Key_B);
    EXPECT_EQ(text.text(), "a\nb");
    EXPECT_EQ(field->plainEdit()->document()->blockCount(), 2);
}

TEST(VeFieldState, ErrorsOutlinesAndNotes)
{
    const VeColors& c = VeColors::light();
    auto* field = new VeField({.label = "Amount", .note = "In rupees", .prefixText = QStringLiteral("₹ ")});
    kittest::Window w(field);
    FieldFrame* frame = field->frame();
    // Showing the window may already have focused the editor, so the focus is dropped to get the
    // resting outline.
    field->editor()->clearFocus();
    EXPECT_EQ(frame->outlineColour(), c.strongLine);
    EXPECT_EQ(frame->outlineWidth(), 1.5);
    // isVisibleTo asks whether the label would show along with the field, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(field->errorText()->isVisibleTo(field));
    EXPECT_TRUE(field->noteText()->isVisibleTo(field));
    EXPECT_EQ(field->noteText()->style().colour, c.muted);

    field->editor()->setFocus();
    // Focus arrives only once the window is active, which may take a few turns of the event loop,
    // so this waits for it.
    QTRY_VERIFY(field->editor()->hasFocus());
    EXPECT_EQ(frame->outlineColour(), c.ink);
    EXPECT_EQ(frame->outlineWidth(), 2);

    // Four lines of error text: three are shown and the fourth is cut. The colour comes from the
    // error and the width from focus, so the danger outline is 2 px wide now and 1.5 px once the
    // focus goes.
    field->setError(QStringLiteral("one\ntwo\nthree\nfour"));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->outlineColour(), c.danger);
    EXPECT_EQ(frame->outlineWidth(), 2);
    EXPECT_TRUE(field->errorText()->isVisibleTo(field));
    EXPECT_EQ(field->errorText()->visibleLines().size(), 3);
    EXPECT_TRUE(field->errorText()->isTruncated());
    EXPECT_EQ(field->errorText()->style().colour, c.danger);
    EXPECT_EQ(field->errorText()->style().size, 13);

    field->editor()->clearFocus();
    EXPECT_EQ(frame->outlineWidth(), 1.5);
    // An empty optional removes the error, bringing back the resting colour and hiding the error
    // label.
    field->setError(std::nullopt);
    EXPECT_EQ(frame->outlineColour(), c.strongLine);
    EXPECT_FALSE(field->errorText()->isVisibleTo(field));
    // The prefix stands inside the frame, before the text.
    const QRect editorBox = field->editor()->geometry();
    EXPECT_GT(editorBox.left(), 14 + 5);
}

// ---- PickerField, Pills, Seg

TEST(Choices, PickerFieldShowsAPromptMutedAndTaps)
{
    const VeColors& c = VeColors::light();
    // The second argument says whether the value is only a placeholder, which is what makes it
    // muted.
    EXPECT_EQ(PickerField::valueColour(c, true), c.muted);
    EXPECT_EQ(PickerField::valueColour(c, false), c.ink);
    int taps = 0;
    auto* field = new PickerField(
        {.label = "Manager", .value = "Choose the manager", .onTap = [&] { ++taps; }, .placeholder = true});
    kittest::Window w(field);
    EXPECT_EQ(field->valueText()->style().colour, c.muted);
    EXPECT_GE(field->box()->height(), 58);
    QTest::mouseClick(field->box(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // Setting a real value also ends the placeholder state, so the colour moves from muted to ink
    // without a separate call.
    field->setValue("Asha Rao");
    EXPECT_EQ(field->valueText()->text(), "Asha Rao");
    EXPECT_EQ(field->valueText()->style().colour, c.ink);
    EXPECT_FALSE(field->noteText()->isVisibleTo(field));
}

// Reads the checked state as assistive tools see it. A widget without an accessible interface also
// yields false, so only a true result proves that one exists.
bool accessibleChecked(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a && a->state().checked;
}

TEST(Choices, PillsShowEveryChosenValueAndPassTheTappedOne)
{
    QStringList tapped;
    auto* pills = new Pills<QString>({.items = {{"a", "Cement"}, {"b", "Steel"}, {"c", "Sand"}},
                                      .selected = {"a", "c"},
                                      .onTap = [&](const QString& v) { tapped << v; },
                                      .title = "Or pick a common reason"});
    kittest::Window w(pills);
    // These pointers are read again after setSelected, so the test relies on the pills being
    // updated in place and not rebuilt.
    const auto all = pills->pills();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ((QList<bool>{all[0]->isChosen(), all[1]->isChosen(), all[2]->isChosen()}),
              (QList<bool>{true, false, true}));
    EXPECT_TRUE(accessibleChecked(all[0]));
    EXPECT_FALSE(accessibleChecked(all[1]));
    EXPECT_EQ(all[0]->fillColour(), VeColors::light().primary);
    EXPECT_EQ(all[1]->outlineColour(), VeColors::light().strongLine);
    for (Pill* p : all)
        EXPECT_EQ(p->height(), 46);
    // A tap reports; only the screen changes the choice.
    QTest::mouseClick(all[1], Qt::LeftButton);
    EXPECT_EQ(tapped, QStringList{"b"});
    EXPECT_FALSE(all[1]->isChosen());
    pills->setSelected({"b"});
    EXPECT_EQ((QList<bool>{all[0]->isChosen(), all[1]->isChosen(), all[2]->isChosen()}),
              (QList<bool>{false, true, false}));
}

TEST(Choices, SegChoosesByValueAndItsHeightFollowsTheWindow)
{
    const QList<std::pair<bool, QString>> items{{true, "Mine"}, {false, "Everyone"}};
    // An optional keeps "no tap yet" apart from a tapped false, which is a real value of this
    // control.
    std::optional<bool> tapped;
    // One pixel either side of the 900 px window width where segments change from 44 to 36 px
    // high.
    for (const QSize size : {QSize(899, 800), QSize(900, 800)}) {
        auto* seg = new Seg<bool>({.items = items, .value = false, .onTap = [&](const bool& v) { tapped = v; }});
        kittest::Window w(seg, size);
        const bool wide = size.width() >= 900;
        for (Segment* s : seg->segments())
            EXPECT_EQ(s->height(), wide ? 36 : 44) << size.width();
        EXPECT_EQ(seg->height(), wide ? 36 : 44);
        // The value false picks the second item because that item carries false; the match is on
        // the value, not on the position or on being true.
        EXPECT_FALSE(seg->segments()[0]->isChosen());
        EXPECT_TRUE(seg->segments()[1]->isChosen());
        EXPECT_TRUE(accessibleChecked(seg->segments()[1]));
        QTest::mouseClick(seg->segments()[0], Qt::LeftButton);
        EXPECT_EQ(tapped, true);
    }
    // A value that matches nothing chooses nothing.
    auto* none = new Seg<QString>({.items = {{"open", "Open"}, {"done", "Completed"}}, .value = QString("archived")});
    kittest::Window w(none);
    for (Segment* s : none->segments())
        EXPECT_FALSE(s->isChosen());
}

TEST(Choices, SegScrollsSidewaysWithEightPixelsAfterTheLastSegment)
{
    QList<std::pair<int, QString>> items;
    // Twelve long labels cannot fit a 400 px window, so the row has to scroll; the check on the
    // bar's maximum confirms it.
    for (int i = 0; i < 12; ++i)
        items.append({i, QStringLiteral("Segment number %1").arg(i)});
    auto* seg = new Seg<int>({.items = items, .value = 0});
    kittest::Window w(seg, {400, 300});
    Segment* last = seg->segments().last();
    QWidget* row = last->parentWidget();
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A segment at 0 that is
    // 100 wide has right() 99, and a row of 108 then leaves 8.
    EXPECT_EQ(row->width() - (last->geometry().right() + 1), 8);
    QScrollBar* bar = seg->scrollArea()->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // A wheel step of -120 is one notch down. It carries no horizontal part, so any movement of
    // the bar means the vertical step was turned into a sideways scroll.
    QWheelEvent down(QPointF(20, 20), seg->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(seg->scrollArea()->viewport(), &down);
    EXPECT_GT(bar->value(), 0);
    // At the start an upward wheel is left to the page.
    bar->setValue(0);
    QWheelEvent up(QPointF(20, 20), seg->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(seg->scrollArea()->viewport(), &up);
    EXPECT_EQ(bar->value(), 0);
}

// ---- Ticks and switches

TEST(TicksAndSwitches, SwitchRowAsksForTheOppositeWherevereTapped)
{
    std::optional<bool> asked;
    auto* row =
        new SwitchRow({.label = "Purchase order needed", .value = false, .onChanged = [&](bool v) { asked = v; }});
    kittest::Window w(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2)); // on the label
    EXPECT_EQ(asked, true);
    EXPECT_FALSE(row->switchControl()->isOn()); // the screen decides
    // Clears the first answer; otherwise the earlier true would satisfy the next check even if
    // tapping the switch itself did nothing.
    asked.reset();
    QTest::mouseClick(row->switchControl(), Qt::LeftButton);
    EXPECT_EQ(asked, true);
    row->setValue(true);
    EXPECT_TRUE(row->switchControl()->isOn());
    EXPECT_EQ(row->switchControl()->trackColour(), VeColors::light().primary);
    EXPECT_EQ(row->switchControl()->thumbColour(), VeColors::light().onPrimary);
    // The row is on now, so the same tap asks for false: the request is the opposite of the value
    // last set, not of the last request.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
    EXPECT_EQ(asked, false);
    EXPECT_FALSE(row->showsChevron());
}

TEST(TicksAndSwitches, TickRowReportsACheckBox)
{
    int taps = 0;
    auto* row = new TickRow({.title = "Cement bags", .subtitle = "40 kg", .ticked = false, .onTap = [&] { ++taps; }});
    kittest::Window w(row);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_FALSE(a->state().checked);
    EXPECT_FALSE(row->showsChevron());
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(row->isTicked());
    // The interface fetched earlier is read again after this call, so the accessible state must
    // follow the row live. The tick box inside the row has to change along with it.
    row->setTicked(true);
    EXPECT_TRUE(a->state().checked);
    EXPECT_TRUE(row->tickBox()->isTicked());
    EXPECT_EQ(row->tickBox()->size(), QSize(24, 24));
    // Ticked: the box is primary at its centre.
    const QImage img = row->tickBox()->grab().toImage();
    EXPECT_EQ(img.pixelColor(3, 3), VeColors::light().primary);
}

} // namespace

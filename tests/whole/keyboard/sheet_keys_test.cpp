// The kit's questions driven by the keyboard: the first field has the focus, Enter (Ctrl+Enter
// in a multi-line field) presses the main button, Esc closes at once or asks first, and the
// time question's columns.
#include "pieces/sheets/harness.h"
#include "support/wait.h"

#include "pieces/ask_form.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/inputs.h"
#include "kit/sheets.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

using namespace sheettest;

namespace {

// Looked up anew on each call, since a question may open or close between two keys. Each test
// opens a question in its own Window, sends keys to whatever has the focus and then reads the
// answer as text. track() is what makes that possible: it starts the question's task and hides its
// result type behind two functions. The answer may be read only once `done` is true, so the tests
// wait for that first.
QWidget* focused() { return QApplication::focusWidget(); }
// Runs the events at once, because a key may open a question whose first control must have the
// focus before the next key is sent.
void press(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(focused(), k, mods);
    QApplication::processEvents();
}
void keys(const QString& text)
{
    QTest::keyClicks(focused(), text);
    QApplication::processEvents();
}

// A question on screen and what it answered, as text ("none" for no answer).
struct Open {
    std::function<bool()> done;
    std::function<QString()> answer;
};

// Questions answer with a bool, a text or a time. `show` turns each into text, so one table can
// hold them all.
template<class T>
Open track(QCoro::Task<T> task, std::function<QString(const T&)> show)
{
    auto out = test::start(std::move(task));
    // Both functions hold the same result, so it lives as long as either of them. A task that
    // ended in an exception reads "threw" and cannot be mistaken for "none".
    return {[out] { return out->done; },
            [out, show] { return out->ok() ? show(*out->value) : QStringLiteral("threw"); }};
}

QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("none"); }

// One question and how the keyboard should meet it. The two flags pick the keys that the test
// sends.
struct Kind {
    const char* name;
    std::function<Open(QWidget*)> ask;
    bool hasField;       // a text field that has the focus when it opens
    bool multiLine;      // Enter types a line there; Ctrl+Enter presses
    QString typedAnswer; // the answer after typing "abc" and pressing the main action
};

QList<Kind> kinds()
{
    // The confirm and time questions have no text field, so nothing is typed and Enter gives their
    // opening answer: yes, or the 09:05 they were handed. The form answers "true" for having been
    // saved, not with its text.
    return {
        {"confirm",
         [](QWidget* s) {
             return track<bool>(sheets::confirm(s, "Delete", "Delete this note?"),
                                [](const bool& b) { return QString(b ? "true" : "false"); });
         },
         false, false, "true"},
        {"askText (multi-line)",
         [](QWidget* s) {
             return track<std::optional<QString>>(sheets::askText(s, "Hold the task", "Why?", "Put on hold"),
                                                  [](const auto& v) { return opt(v); });
         },
         true, true, "abc"},
        {"askForm with one line",
         [](QWidget* s) {
             QList<pieces::Ask> fields{{.key = "title", .label = "Name"}};
             auto submit = [](QJsonObject) -> QCoro::Task<> { co_return; };
             return track<bool>(pieces::askForm(s, "Save", std::move(fields), submit, "Rename"),
                                [](const bool& b) { return QString(b ? "true" : "false"); });
         },
         true, false, "true"},
        {"the time question",
         [](QWidget* s) {
             return track<std::optional<QTime>>(sheets::pickTime(s, QTime(9, 5)), [](const auto& v) {
                 return v ? v->toString("HH:mm") : QStringLiteral("none");
             });
         },
         false, false, "09:05"},
    };
}

class SheetKeys : public ::testing::Test {
protected:
    void SetUp() override { kit::foundation::setAnimationsEnabled(false); }
};

TEST_F(SheetKeys, FirstFieldHasTheFocusAndEnterPressesTheMainButton)
{
    // Every question is tried at a phone size and at a wide one, so the keys must work the same in
    // both.
    for (QSize size : {QSize(420, 860), QSize(1000, 700)}) {
        for (const Kind& k : kinds()) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(size.width()));
            Window w(size);
            Open q = k.ask(w.screen);
            QApplication::processEvents();
            ASSERT_TRUE(w.top());
            ASSERT_TRUE(focused());
            // A focus left on the screen behind would send the keys there, and the question would
            // never answer.
            EXPECT_TRUE(w.top()->isAncestorOf(focused())) << "the focus is in the question";
            const bool inField = qobject_cast<QLineEdit*>(focused()) || qobject_cast<QTextEdit*>(focused());
            EXPECT_EQ(inField, k.hasField);
            if (k.hasField)
                keys("abc");
            if (k.multiLine) {
                // The plain Return adds a line break and Backspace takes it out again, so the
                // answer is still exactly "abc" when Ctrl+Return sends it.
                press(Qt::Key_Return);
                EXPECT_FALSE(q.done()) << "Enter types a new line in a multi-line field";
                press(Qt::Key_Backspace);
                press(Qt::Key_Return, Qt::ControlModifier);
            } else {
                press(Qt::Key_Return);
            }
            ASSERT_TRUE(test::waitUntil(q.done));
            EXPECT_EQ(q.answer(), k.typedAnswer);
        }
    }
}

// Cancel is focused by hand. If Enter went to the main button regardless, the answer would be
// "true".
TEST_F(SheetKeys, EnterOnAFocusedButtonPressesThatButtonOnly)
{
    Window w;
    Open q = track<bool>(sheets::confirm(w.screen, "Delete", "Delete this note?"),
                         [](const bool& b) { return QString(b ? "true" : "false"); });
    QApplication::processEvents();
    w.find<QWidget>("question.cancel")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil(q.done));
    EXPECT_EQ(q.answer(), "false");
}

// Esc (and a tap beside the question) closes at once when nothing was typed; with typed text
// it asks "Discard what you typed?" first: "Keep editing" keeps the text, "Discard" closes. The
// question opens on "Keep editing", so a second Esc, Space or Enter loses nothing.
TEST_F(SheetKeys, EscapeClosesAtOnceOrAsksFirst)
{
    // What is done once the discard question is up. The three "next" ways are keys sent to its
    // focused button, while keep and discard are clicks on a named one.
    enum class Then { keep, discard, escapeAgain, spaceNext, enterNext };
    struct Case {
        const char* what;
        bool typed;
        bool barrier;
        Then then;
    };
    // When nothing was typed the loop is done before it looks at `then`, so the value in the first
    // two rows has no effect.
    const Case cases[] = {
        {"nothing typed, Esc", false, false, Then::discard},
        {"nothing typed, a tap beside it", false, true, Then::discard},
        {"typed, Esc, keep editing", true, false, Then::keep},
        {"typed, Esc, Esc again keeps editing", true, false, Then::escapeAgain},
        {"typed, Esc, Space keeps editing", true, false, Then::spaceNext},
        {"typed, Esc, Enter keeps editing", true, false, Then::enterNext},
        {"typed, a tap beside it, Space keeps editing", true, true, Then::spaceNext},
        {"typed, Esc, discard", true, false, Then::discard},
        {"typed, a tap beside it, discard", true, true, Then::discard},
    };
    for (QSize size : {QSize(420, 860), QSize(1000, 700)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(size.width()));
            Window w(size);
            Open q = track<std::optional<QString>>(sheets::askText(w.screen, "Hold the task", "Why?", "Put on hold"),
                                                   [](const auto& v) { return opt(v); });
            QApplication::processEvents();
            // Remembered so that the test can tell later whether the top overlay is this sheet or
            // a question over it.
            Overlay* sheet = w.top();
            ASSERT_TRUE(sheet);
            if (c.typed)
                keys("the reason");
            if (c.barrier)
                static_cast<OverlayBarrier*>(sheet->barrier())->tap();
            else
                press(Qt::Key_Escape);
            QApplication::processEvents();
            // Closing without typed text must give no answer at all, which opt() shows as "none",
            // and no second question comes up.
            if (!c.typed) {
                ASSERT_TRUE(test::waitUntil(q.done));
                EXPECT_EQ(q.answer(), "none");
                continue;
            }
            // The question over the sheet.
            ASSERT_NE(w.top(), sheet);
            auto* title = w.find<VText>("question.title");
            ASSERT_TRUE(title);
            EXPECT_EQ(title->text(), "Discard what you typed?");
            // Discard is the main button and "Keep editing" the cancel one. Esc means cancel,
            // which is why a second Esc keeps the text.
            EXPECT_EQ(w.find<VeButton>("question.main")->label(), "Discard");
            EXPECT_EQ(w.find<VeButton>("question.cancel")->label(), "Keep editing");
            EXPECT_FALSE(q.done());
            EXPECT_EQ(focused(), w.find<QWidget>("question.cancel")) << "the focus starts on what keeps the text";
            switch (c.then) {
            case Then::keep: w.click("question.cancel"); break;
            case Then::escapeAgain: press(Qt::Key_Escape); break;
            case Then::spaceNext: press(Qt::Key_Space); break;
            case Then::enterNext: press(Qt::Key_Return); break;
            case Then::discard: w.click("question.main"); break;
            }
            // One click ends both: the question goes and the sheet under it answers with nothing.
            if (c.then == Then::discard) {
                ASSERT_TRUE(test::waitUntil(q.done));
                EXPECT_EQ(q.answer(), "none");
                continue;
            }
            // The very same overlay must be on top again. A sheet built anew with the text copied
            // over would not pass.
            ASSERT_TRUE(test::waitUntil([&] { return w.top() == sheet; }));
            EXPECT_FALSE(q.done());
            auto* field = sheet->findChild<VeField*>("askText.field");
            EXPECT_EQ(field->text(), "the reason");
            // The editor inside the field must have the focus, or the Ctrl+Return below would go
            // elsewhere.
            EXPECT_TRUE(focused() == field->editor()) << "the typing goes on where it was";
            // And the main button still answers with the text.
            press(Qt::Key_Return, Qt::ControlModifier);
            ASSERT_TRUE(test::waitUntil(q.done));
            // An exact match also proves that the Space or Enter which closed the question did not
            // slip into the text.
            EXPECT_EQ(q.answer(), "the reason");
        }
    }
}

// Something chosen (not typed) counts too: a quick answer's pill.
TEST_F(SheetKeys, AChoiceMadeInTheSheetAsksToo)
{
    // Nothing is typed here. The pill alone has to count as a change, or Esc would close the sheet
    // straight away.
    Window w;
    sheets::AskTextOptions options;
    options.quick = {"Waiting for parts"};
    options.mustFill = false;
    Open q = track<std::optional<QString>>(sheets::askText(w.screen, "Hold", "Why?", "Put on hold", options),
                                           [](const auto& v) { return opt(v); });
    QApplication::processEvents();
    Overlay* sheet = w.top();
    sheet->findChild<Pill*>("pill")->click();
    QApplication::processEvents();
    press(Qt::Key_Escape);
    // Only the top overlay is compared, so the title below is needed to show that the newcomer is
    // the discard question.
    EXPECT_NE(w.top(), sheet);
    EXPECT_EQ(w.find<VText>("question.title")->text(), "Discard what you typed?");
    w.click("question.main");
    ASSERT_TRUE(test::waitUntil(q.done));
    EXPECT_EQ(q.answer(), "none");
}

// The time question: a title, hour, minute and AM/PM columns; the keys and the wheel move them.
TEST_F(SheetKeys, TheTimeQuestion)
{
    struct Case {
        const char* what;
        std::function<void(Window&)> act;
        QString answer;
    };
    // Qt counts 120 for one notch of a common wheel, and a negative value means turning towards
    // the user. So 3 steps send -360 and take the minutes from 05 to 08, and -2 steps send +240
    // and take the hour from 9 to 7.
    auto wheel = [](QWidget* w, int steps) {
        QWheelEvent e(QPointF(10, 60), w->mapToGlobal(QPointF(10, 60)), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    // Every case starts at 9:05 AM. Eight Ups bring the hour to 1 and the ninth to 12, still AM,
    // hence 00:05. On the minutes, five Ups reach 00 and the sixth 59 without touching the hour,
    // hence 09:59. Typed digits join up, so "11" is eleven and not 1 twice. A "p" in the third
    // column turns 9 into 21.
    const Case cases[] = {
        {"as it opens", [](Window&) {}, "09:05"},
        {"Down on the hour", [](Window&) { press(Qt::Key_Down); }, "10:05"},
        {"Up past 1 goes round to 12",
         [](Window&) {
             for (int i = 0; i < 9; ++i)
                 press(Qt::Key_Up);
         },
         "00:05"},
        {"typed hour", [](Window&) { keys("4"); }, "04:05"},
        {"typed two-digit hour", [](Window&) { keys("11"); }, "11:05"},
        {"Right to the minutes, typed 45",
         [](Window&) {
             press(Qt::Key_Right);
             keys("45");
         },
         "09:45"},
        {"Tab to the minutes, Up past 00",
         [](Window&) {
             press(Qt::Key_Tab);
             for (int i = 0; i < 6; ++i)
                 press(Qt::Key_Up);
         },
         "09:59"},
        {"AM/PM by a typed p",
         [](Window&) {
             press(Qt::Key_Right);
             press(Qt::Key_Right);
             keys("p");
         },
         "21:05"},
        {"the wheel on the minutes", [wheel](Window& w) { wheel(w.find<QWidget>("timePicker.minute"), 3); }, "09:08"},
        {"the wheel back on the hour", [wheel](Window& w) { wheel(w.find<QWidget>("timePicker.hour"), -2); }, "07:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        Open q = track<std::optional<QTime>>(sheets::pickTime(w.screen, QTime(9, 5)), [](const auto& v) {
            return v ? v->toString("HH:mm") : QStringLiteral("none");
        });
        QApplication::processEvents();
        ASSERT_TRUE(w.find<VText>("timePicker.title"));
        EXPECT_FALSE(w.find<VText>("timePicker.title")->text().isEmpty());
        // The cases that send keys straight away rely on this, since those keys go to the focused
        // column.
        EXPECT_EQ(focused(), w.find<QWidget>("timePicker.hour")) << "the hours have the focus";
        c.act(w);
        // Return has to accept the time from whichever column the case ended in.
        press(Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil(q.done));
        EXPECT_EQ(q.answer(), c.answer);
    }
}

// The digits are drawn whole: each column is as tall as three rows of its largest text.
TEST_F(SheetKeys, TheTimeQuestionsDigitsAreNotClipped)
{
    Window w;
    // The answer is never read here, so the text it would give does not matter.
    Open q =
        track<std::optional<QTime>>(sheets::pickTime(w.screen, QTime(9, 5)), [](const auto&) { return QString(); });
    QApplication::processEvents();
    for (const char* name : {"timePicker.hour", "timePicker.minute", "timePicker.ampm"}) {
        auto* column = w.find<QWidget>(name);
        ASSERT_TRUE(column) << name;
        EXPECT_TRUE(column->isVisible());
        // Three rows are one above the chosen one, the chosen one and one below. All three are
        // measured at size 28 and weight 600, so a column cut for smaller text fails.
        EXPECT_GE(column->height(), 3 * QFontMetrics(ts({.size = 28, .weight = 600}).font()).height()) << name;
        EXPECT_TRUE(
            w.top()->card()->rect().contains(QRect(column->mapTo(w.top()->card(), QPoint(0, 0)), column->size())))
            << name;
    }
    // Closes the question and waits for its task to end while the window still exists.
    press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil(q.done));
}

} // namespace

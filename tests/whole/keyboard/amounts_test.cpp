// The one reader of typed amounts, and a money field of a question refusing what it cannot read
// with a message that says why.
#include "pieces/sheets/harness.h"
#include "support/wait.h"

#include "core/typed_amount.h"
#include "screens/buying/rules.h"
#include "pieces/ask_form.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "kit/inputs.h"

#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

// Checks typed money twice over: first the reader by itself, then a form that depends on it. The
// first table feeds strings to money::readTyped and compares the cleaned text, the parsed amount,
// the problem and the empty flag. The second types some of the same strings into a real form,
// presses Enter and looks at either the answer sent or the message and focus left behind. This
// message is shared by both tables, so the form is held to the reader's exact wording.
const QString figures = "Type the amount in figures, like 1,250.50.";

TEST(TypedAmounts, OneReaderForEveryMoneyField)
{
    struct Case {
        QString typed;
        QString text;  // what is sent
        QString value; // Amount::text(), "-" when none
        QString problem;
    };
    // The cleaned text and the value differ on purpose: "2.0050" is sent as typed but has the
    // value 2.005. Commas are dropped without regard to grouping, so 1,25,000 gives 125000 just as
    // 125,000 would.
    const Case cases[] = {
        {"1,250.50", "1250.50", "1250.5", ""},
        {"\u20B9 1,25,000", "125000", "125000", ""},
        {" 42 ", "42", "42", ""},
        {"0.5", "0.5", "0.5", ""},
        {".75", ".75", "0.75", ""},
        {"1250.", "1250.", "1250", ""},
        {"2.0050", "2.0050", "2.005", ""},
        {"+7", "7", "7", ""},
        {"", "", "-", ""},
        {" , ", "", "-", ""},
        {"12abc", "12abc", "-", figures},
        {"1.2.3", "1.2.3", "-", figures},
        {"-", "-", "-", figures},
        {"1e5", "1e5", "-", figures},
        {"1.23456", "1.23456", "-", "Use at most 4 figures after the point."},
        {"-300", "-300", "-300", "The amount can't be below zero."},
        {"-0", "-0", "0", ""},
        {"99999999999999999999", "99999999999999999999", "-", "That amount is too large."},
        // Fifteen figures before the point at most; leading zeros are none of them.
        {"999,999,999,999,999.9999", "999999999999999.9999", "999999999999999.9999", ""},
        {"000123456789012345", "000123456789012345", "123456789012345", ""},
        {"1000000000000000", "1000000000000000", "-", "That amount is too large."},
    };
    for (const Case& c : cases) {
        const money::Typed t = money::readTyped(c.typed);
        EXPECT_EQ(t.text, c.text) << c.typed.toStdString();
        // A value and a problem can come together: "-300" parses to -300 and is still refused, so
        // having an amount does not mean that the input is acceptable.
        EXPECT_EQ(t.amount ? t.amount->text() : QString("-"), c.value) << c.typed.toStdString();
        EXPECT_EQ(t.problem, c.problem) << c.typed.toStdString();
        // Empty is judged on the cleaned text, not on what was typed: " , " cleans to nothing and
        // counts as empty, with no problem reported.
        EXPECT_EQ(t.empty, c.text.isEmpty()) << c.typed.toStdString();
    }
    // The buying form reads amounts the same way.
    EXPECT_EQ(screens::buying::typedAmount("1,250.50").text(), "1250.5");
    // This helper returns an amount directly, so unreadable text comes out as 0 instead of as a
    // missing value.
    EXPECT_EQ(screens::buying::typedAmount("12abc").text(), "0");
}

TEST(TypedAmounts, AMoneyQuestionSendsThePlainAmountOrSaysWhatIsWrong)
{
    kit::foundation::setAnimationsEnabled(false);
    struct Case {
        QString typed;
        QString sent;    // "-" when nothing is sent
        QString message; // under the field
    };
    const Case cases[] = {
        {"1,250.50", "1250.50", ""},
        {"\u20B9 300", "300", ""},
        {"12abc", "-", figures},
        {"-5", "-", "The amount can't be below zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        sheettest::Window w;
        // Shared ownership lets the submit callback keep its target for as long as the form holds
        // a copy of it. The "-" stays unless submit runs, which tells "never sent" from "sent as
        // empty".
        auto sent = std::make_shared<QString>("-");
        QList<pieces::Ask> fields{{.key = "actual_cost", .label = "Amount on the bill", .kind = pieces::AskKind::money},
                                  {.key = "note", .label = "Note"}};
        // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame;
        // this one uses them before any suspension.
        auto submit = [sent](QJsonObject answers) -> QCoro::Task<> {
            *sent = answers.value("actual_cost").toString();
            co_return;
        };
        auto out = test::start(pieces::askForm(w.screen, "Mark as received", std::move(fields), submit, "Received"));
        QApplication::processEvents();
        auto* amount = w.find<VeField>("askForm.field.actual_cost");
        ASSERT_TRUE(amount);
        EXPECT_EQ(QApplication::focusWidget(), amount->editor()) << "the first field has the focus";
        // The key simulation types ASCII only; the rupee sign arrives as pasted text would.
        if (c.typed.toLatin1() == c.typed.toUtf8())
            QTest::keyClicks(amount->editor(), c.typed);
        else
            amount->setText(c.typed);
        // Enter from the note field: the form's main action.
        auto* note = w.find<VeField>("askForm.field.note");
        // Starting from the note field makes the later focus check count: on a refusal the focus
        // has to travel back to the amount.
        note->editor()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(note->editor(), Qt::Key_Return);
        QApplication::processEvents();
        if (c.message.isEmpty()) {
            ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
            EXPECT_EQ(*sent, c.sent);
            continue;
        }
        // Nothing signals that a send did not happen, so the test allows a moment for a wrong one
        // to show up.
        test::settle(20);
        EXPECT_FALSE(out->done);
        EXPECT_EQ(*sent, "-");
        EXPECT_TRUE(amount->errorText()->isVisible());
        EXPECT_EQ(amount->errorText()->text(), c.message);
        EXPECT_EQ(QApplication::focusWidget(), amount->editor()) << "the refused field takes the focus";
        // A refused form stays open with its task still waiting. Cancelling it lets the task
        // finish while the window it uses still exists.
        leave(w, sheettest::Way::cancel);
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    }
}

} // namespace

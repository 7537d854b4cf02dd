// The rule tables of the quotation and money screens, one table of cases each.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "screens/money/rules.h"
#include "screens/quotations/rules.h"

using namespace kit;
using namespace kit::foundation;

using screens::quotations::Button;

namespace {

// SkipEmptyParts turns "" into an empty list, so a case with no allowed actions passes no names at
// all. Without it the split would give one empty name.
QStringList words(const char* spaced) { return QString::fromLatin1(spaced).split(' ', Qt::SkipEmptyParts); }

// The clock is handed to the rules as an argument, which keeps the expected lines the same on
// whatever day the tests run.
const QDateTime kNow = QDateTime(QDate(2026, 3, 4), QTime(10, 0));

} // namespace

TEST(QuotationRules, StatusChipsAndSegments)
{
    // The last row is a status without words of its own: its raw name becomes the label and the
    // tone is grey, so an unknown status still gets a chip.
    const QList<std::tuple<QString, QString, QString>> chips = {
        {"preparing", "Preparing", "grey"},
        {"sent", "Sent to client", "blue"},
        {"rework", "Client wants changes", "amber"},
        {"approved", "Approved", "green"},
        {"rejected", "Rejected", "red"},
        {"on_hold", "on_hold", "grey"},
    };
    // The parentheses around the Chip are needed: the preprocessor does not group by braces, so
    // the comma inside them would otherwise split the macro's arguments.
    for (const auto& [status, label, tone] : chips)
        EXPECT_EQ(screens::quotations::statusChip(status), (screens::quotations::Chip{label, tone}))
            << status.toStdString();

    // "open" asks by state, while the other two ask by one exact status. A value that is none of
    // the three falls back to the open segment, in its query as in its empty text.
    const QList<std::tuple<QString, QString, QString>> segments = {
        {"open", "state=open", "No open quotation."},
        {"approved", "status=approved", "Nothing here."},
        {"rejected", "status=rejected", "Nothing here."},
        {"anything", "state=open", "No open quotation."},
    };
    for (const auto& [value, query, empty] : segments) {
        EXPECT_EQ(screens::quotations::queryFor(value), query) << value.toStdString();
        EXPECT_EQ(screens::quotations::emptyText(value), empty) << value.toStdString();
    }
}

TEST(QuotationRules, WhatIsNextAndRevisionWords)
{
    struct Case {
        QString status;
        qint64 files, tasks;
        QString line;
    };
    // Parts are joined in a fixed order: status words, open tasks, missing PDF. The PDF part
    // belongs to "preparing" with no files; "rework" and "approved" also have 0 files here and say
    // nothing of it. Zero tasks leave their part out, 1 reads "1 task open" and 3 reads "3 tasks
    // open".
    const QList<Case> cases = {
        {"preparing", 0, 0, "preparing · no PDF yet"},
        {"preparing", 1, 0, "preparing"},
        {"preparing", 0, 1, "preparing · 1 task open · no PDF yet"},
        {"rework", 0, 3, "client wants changes · 3 tasks open"},
        {"approved", 0, 0, "approved"},
    };
    for (const Case& c : cases) {
        // A fresh card for each case, so nothing carries over from the row before. None of the
        // expected lines shows a date, although the clock is passed in.
        api::models::QuotationCard q;
        q.status = c.status;
        q.fileCount = c.files;
        q.openTasks = c.tasks;
        EXPECT_EQ(screens::quotations::nextLine(q, kNow), c.line) << c.line.toStdString();
    }
    // Numbers 0 and 1 both give no words; the wording starts with the second revision.
    EXPECT_EQ(screens::quotations::revisionWords(1), "");
    EXPECT_EQ(screens::quotations::revisionWords(0), "");
    EXPECT_EQ(screens::quotations::revisionWords(2), "revision 2");
}

TEST(QuotationRules, FooterByStatusAndAllowedActions)
{
    using B = screens::quotations::FootButton;
    const B start{Button::start, "Start the project"};
    const B send{Button::send, "Sent to the client"};
    const B sendAgain{Button::send, "Sent to the client again"};
    const B approve{Button::approve, "Client approved"};
    const B rework{Button::rework, "Client wants changes"};
    // Differs from `rework` only in the last value, false. It takes the place of `rework` in the
    // footer of a sent quotation when "rework" is not among the allowed actions.
    const B reworkOff{Button::rework, "Client wants changes", false};
    const B reject{Button::reject, "Client rejected"};
    const B reopen{Button::reopen, "Open it again"};
    const QString note = "After approval you can start the project from here.";
    struct Case {
        QString status;
        const char* allowed;
        QList<B> buttons;
        bool note = false;
    };
    // Status and allowed actions decide together. An allowed action can still bring no button:
    // "reject" is dropped in "rework" and in "preparing", and "reopen" is dropped in "approved". A
    // sent quotation that allows "approve reject" keeps three buttons, the middle one switched
    // off. With only "edit" allowed it has neither buttons nor note.
    const QList<Case> cases = {
        {"preparing", "", {}},
        {"preparing", "edit delete add_file", {}},
        {"preparing", "send", {send}},
        {"rework", "send reject", {sendAgain}},
        {"sent", "approve rework reject", {approve, rework, reject}, true},
        {"sent", "approve reject", {approve, reworkOff, reject}, true},
        {"sent", "edit", {}},
        {"rework", "approve", {}},
        {"preparing", "reject", {}},
        // "rework" alone brings the pair, "Client rejected" included.
        {"preparing", "rework", {rework, reject}},
        {"approved", "start_project reopen", {start}},
        {"rejected", "reopen delete", {reopen}},
    };
    for (const Case& c : cases) {
        const screens::quotations::Footer f = screens::quotations::footerFor(c.status, words(c.allowed));
        EXPECT_EQ(f.buttons, c.buttons) << c.status.toStdString() << " / " << c.allowed;
        // The note is optional, so a footer without one must hold nullopt; an empty text would
        // fail here.
        EXPECT_EQ(f.note, c.note ? std::optional<QString>(note) : std::nullopt)
            << c.status.toStdString() << " / " << c.allowed;
    }
}

TEST(QuotationRules, TheSegmentAStepsReplyMovesTo)
{
    // A status that is text always yields a segment, with "open" for those other than approved and
    // rejected. A number as status, an object without one, an array and null all yield nullopt,
    // which names no segment to move to.
    const QList<std::pair<QJsonValue, std::optional<QString>>> cases = {
        {QJsonObject{{"status", "approved"}}, "approved"},
        {QJsonObject{{"status", "rejected"}}, "rejected"},
        {QJsonObject{{"status", "sent"}}, "open"},
        {QJsonObject{{"status", "whatever"}}, "open"},
        {QJsonObject{{"status", 3}}, std::nullopt},
        {QJsonObject{{"id", "q1"}}, std::nullopt},
        {QJsonArray{}, std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
    };
    for (const auto& [reply, segment] : cases)
        EXPECT_EQ(screens::quotations::segmentAfter(reply), segment);
}

TEST(MoneyRules, PoChipsByPlace)
{
    using screens::money::PoChip;
    const PoChip received{"Received", "green", Icon::check};
    const PoChip notReceived{"PO not received", "red", Icon::warning};
    struct Case {
        QString state;
        PoChip card, table;
        std::optional<PoChip> narrow;
    };
    // An empty or unknown state is treated as not received on the card and in the table, but the
    // narrow chip appears for exactly "waiting". "not_needed" has an icon on the card and none
    // given for the table.
    const QList<Case> cases = {
        {"received", received, received, std::nullopt},
        {"not_needed", {"Not needed", "grey", Icon::remove}, {"Not needed", "grey"}, std::nullopt},
        {"waiting", {"Not received", "red", Icon::warning}, notReceived, notReceived},
        {"", {"Not received", "red", Icon::warning}, notReceived, std::nullopt},
        {"late", {"Not received", "red", Icon::warning}, notReceived, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::money::poCardChip(c.state), c.card) << c.state.toStdString();
        EXPECT_EQ(screens::money::overviewTableChip(c.state), c.table) << c.state.toStdString();
        EXPECT_EQ(screens::money::overviewCardChip(c.state), c.narrow) << c.state.toStdString();
    }
}

TEST(MoneyRules, AmountTexts)
{
    // The state is looked at first: "not_needed" hides even a value of 125000. After that zero,
    // empty and unreadable values all read "No PO yet", also when the PO is received. A real
    // amount is grouped the Indian way, so 1250000 becomes ₹12,50,000.
    const QList<std::tuple<QString, QString, QString>> poValues = {
        {"not_needed", "125000", "No PO needed"}, {"waiting", "0.00", "No PO yet"},      {"received", "", "No PO yet"},
        {"received", "lots", "No PO yet"},        {"received", "1250000", "₹12,50,000"},
    };
    for (const auto& [state, value, shown] : poValues)
        EXPECT_EQ(screens::money::poValueText(state, value), shown)
            << state.toStdString() << " " << value.toStdString();

    // Two amounts are added, and an empty or unreadable one counts as 0: "x" and 250 give ₹250.
    // Decimals show only when there are some, so 1200.50 + 300 gives ₹1,500.50 and nothing at all
    // gives ₹0.
    const QList<std::tuple<QString, QString, QString>> spent = {
        {"1200.50", "300", "₹1,500.50"},
        {"", "", "₹0"},
        {"0.10", "0.20", "₹0.30"},
        {"x", "250", "₹250"},
    };
    for (const auto& [s, e, shown] : spent)
        EXPECT_EQ(screens::money::spentText(s, e), shown) << s.toStdString() << " + " << e.toStdString();

    // Text that is no number counts as zero, but 0.01 does not: the amount is not rounded before
    // the check.
    EXPECT_TRUE(screens::money::readsAsZero("0.00"));
    EXPECT_TRUE(screens::money::readsAsZero("n/a"));
    EXPECT_FALSE(screens::money::readsAsZero("0.01"));
    // A margin of exactly 0 is not a loss.
    EXPECT_TRUE(screens::money::marginIsLoss("-12500.00"));
    EXPECT_FALSE(screens::money::marginIsLoss("0"));
    EXPECT_EQ(screens::money::quotationRowTitle(107), "Quotation Q-107 · PDF");
    EXPECT_EQ(screens::money::quotationRowTitle(std::nullopt), "Quotation Q- · PDF");
}

TEST(MoneyRules, PaymentWhen)
{
    struct Case {
        bool received;
        std::optional<QDate> receivedOn, due;
        QString line;
    };
    // The received flag chooses which date may be shown. In the second row the payment is received
    // but has only a due date, so the line is a bare "Received" and the due date is not borrowed.
    const QList<Case> cases = {
        {true, QDate(2026, 2, 10), std::nullopt, "Received Tue 10 Feb"},
        {true, std::nullopt, QDate(2026, 2, 10), "Received"},
        {false, std::nullopt, QDate(2026, 5, 1), "Expected by Fri 1 May"},
        {false, std::nullopt, std::nullopt, "Not received yet"},
    };
    for (const Case& c : cases) {
        api::models::Payment p;
        p.isReceived = c.received;
        p.receivedOn = c.receivedOn;
        p.dueDate = c.due;
        EXPECT_EQ(screens::money::paymentWhen(p, kNow), c.line) << c.line.toStdString();
    }
}

TEST(MoneyRules, ColumnsAndThePoFormsBody)
{
    // The limit is inclusive: 860 already gives two columns. An unknown width counts as wide.
    EXPECT_FALSE(screens::money::twoColumns(859));
    EXPECT_TRUE(screens::money::twoColumns(860));
    EXPECT_TRUE(screens::money::twoColumns(std::nullopt));

    // Switched off, the hidden fields are not among the answers: only the inverse goes.
    EXPECT_EQ(screens::money::poBody(QJsonObject{{"po_needed", false}}), (QJsonObject{{"po_not_needed", true}}));
    // Switched on, the other answers go through unchanged next to the inverted flag, and a null
    // date stays in the body as null instead of being left out.
    EXPECT_EQ(
        screens::money::poBody(QJsonObject{
            {"po_needed", true}, {"po_number", "PO-7"}, {"po_value", "1200"}, {"po_date", QJsonValue::Null}}),
        (QJsonObject{
            {"po_not_needed", false}, {"po_number", "PO-7"}, {"po_value", "1200"}, {"po_date", QJsonValue::Null}}));
}

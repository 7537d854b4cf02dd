/*
 * Checks how finance and expense records are read from JSON. The shape test compares each record
 * with its list of keys, starting from an object with the nested records and dates given to it.
 * The value tests then read one nearly empty sheet as a row and as a detail to show where they
 * differ, and look at a summary whose counters are missing. Amounts are expected as text
 * throughout the value tests.
 */
#include "api/models/money.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

namespace {

// The keys a row and a detail have in common; the detail's list is built by adding its own to this
// one.
const QStringList moneyLineKeys = {"project",       "po_state",      "po_not_needed", "po_number",   "po_value",
                                   "po_date",       "received",      "expected",      "outstanding", "overdue_amount",
                                   "next_due_date", "spent",         "committed",     "expenses",    "expenses_waiting",
                                   "margin",        "payment_status"};

// The project is an empty object: the key is there, but nothing inside it is needed for these
// tests.
QJsonObject sheet() { return {{"project", QJsonObject()}}; }

} // namespace

TEST(RecordShapes, Money)
{
    expectShape(shape<FinanceRow>("FinanceRow", sheet(), moneyLineKeys));
    expectShape(shape<FinanceProject>("FinanceProject", {}, {"id", "name", "client", "color", "status"}));
    expectShape(shape<FinanceDetail>(
        "FinanceDetail", sheet(),
        moneyLineKeys + QStringList{"can_edit", "po_file", "quotation_number", "quotation_file", "notes", "payments"}));
    expectShape(shape<Payment>("Payment", {{"created_at", instant()}},
                               {"id", "label", "amount", "due_date", "received_on", "is_received", "reference", "note",
                                "recorded_by", "created_at"}));
    // "count" is itself a record, so an object is supplied for it; its own keys are checked
    // separately by the next shape.
    expectShape(shape<FinanceSummary>("FinanceSummary", {{"count", QJsonObject()}},
                                      {"po_value", "received", "outstanding", "overdue_amount", "spent", "committed",
                                       "expenses", "expenses_waiting", "margin", "po_waiting", "count"}));
    expectShape(
        shape<FinanceStatusCounts>("FinanceStatusCounts", {}, {"no_order", "pending", "part_paid", "overdue", "paid"}));
    expectShape(shape<Expense>(
        "Expense", {{"user", user()}, {"spent_on", day()}, {"created_at", instant()}, {"updated_at", instant()}},
        {"id", "org", "number", "user", "project", "spent_on", "amount", "description", "status", "paid_on", "paid_by",
         "paid_how", "decided_at", "decision_note", "receipts", "allowed_actions", "created_at", "updated_at"}));
    expectShape(shape<ExpenseReceipt>("ExpenseReceipt", {{"file", file()}, {"created_at", instant()}},
                                      {"id", "file", "created_at"}));
    expectShape(shape<ExpenseSummary>(
        "ExpenseSummary", {{"date_from", day()}, {"date_to", day()}},
        {"date_from", "date_to", "my_waiting", "my_paid", "waiting", "waiting_count", "paid", "people"}));
    expectShape(shape<PersonTotal>("PersonTotal", {{"user", user()}}, {"user", "waiting", "waiting_count", "paid"}));
}

// The sheet reads five of the line's keys with stricter kinds: missing gives a value there.
TEST(MoneyRecords, SheetIsStricterThanLine)
{
    // The row and the detail below are read from the same input, so the contrast between them lies
    // in the reading alone.
    const FinanceRow row = FinanceRow::fromJson(sheet());
    EXPECT_FALSE(row.poNotNeeded.has_value() || row.poNumber.has_value() || row.committed.has_value()
                 || row.expensesWaiting.has_value() || row.margin.has_value());

    const FinanceDetail detail = FinanceDetail::fromJson(sheet());
    // These comparisons would fail on a field without a value, since an empty std::optional is
    // equal to neither false nor an empty text.
    EXPECT_EQ(detail.poNotNeeded, false);
    EXPECT_EQ(detail.poNumber, QString());
    EXPECT_EQ(detail.committed, QString());
    EXPECT_EQ(detail.expensesWaiting, QString());
    EXPECT_EQ(detail.margin, QString());
    EXPECT_FALSE(detail.quotationNumber.has_value()); // no value, not 0

    // The number arrives as 7.0 and must read as 7. The margin stays text, so the minus sign and
    // the final zero of "-1234.50" are kept, which a floating-point number would not do for the
    // zero.
    const FinanceDetail given =
        FinanceDetail::fromJson(with(with(sheet(), "quotation_number", 7.0), "margin", "-1234.50"));
    EXPECT_EQ(given.quotationNumber, 7);
    EXPECT_EQ(given.margin, QStringLiteral("-1234.50"));
}

TEST(MoneyRecords, SummaryCountersMayBeAbsent)
{
    // The counters are copied out, so they outlive the temporary summary. An empty "count" object
    // leaves all five without a value, which lets a reader tell an unknown counter from one that
    // is 0.
    const FinanceStatusCounts c = FinanceSummary::fromJson({{"count", QJsonObject()}}).count;
    EXPECT_FALSE(c.noOrder.has_value() || c.pending.has_value() || c.partPaid.has_value() || c.overdue.has_value()
                 || c.paid.has_value());
}

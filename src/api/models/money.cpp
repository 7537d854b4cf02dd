/*
 * Reads project money, client payments and expense claims from JSON. The list line and the full
 * sheet of a project share one template for their common keys, and the sheet then adds its own.
 * Amounts are passed through as text, with no arithmetic or conversion to a floating-point number,
 * so totals such as outstanding or margin are taken as read and never recomputed from their parts.
 */
#include "api/models/money.h"

namespace api::models {

namespace {

// The keys a money line and a money sheet share, in order. Each kind follows from the field's
// type, so the sheet's stricter fields get the stricter kinds.
template<class X>
void readMoneyLine(const Reader& r, X& x)
{
    // The template is compiled once for FinanceRow and once for FinanceDetail, so a field named
    // here must exist in both structs or the build fails. The same statement can read two kinds:
    // po_not_needed goes into an optional bool for the row, where no value differs from false, and
    // into a plain bool for the sheet. Changing a field's type in either struct therefore changes
    // how its key is read, without an edit here.
    r("project", x.project);
    r("po_state", x.poState);
    r("po_not_needed", x.poNotNeeded);
    r("po_number", x.poNumber);
    r("po_value", x.poValue);
    r("po_date", x.poDate);
    r("received", x.received);
    r("expected", x.expected);
    r("outstanding", x.outstanding);
    r("overdue_amount", x.overdueAmount);
    r("next_due_date", x.nextDueDate);
    r("spent", x.spent);
    r("committed", x.committed);
    r("expenses", x.expenses);
    r("expenses_waiting", x.expensesWaiting);
    r("margin", x.margin);
    r("payment_status", x.paymentStatus);
}

} // namespace

FinanceProject FinanceProject::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FinanceProject x;
    r("id", x.id);
    r("name", x.name);
    r("client", x.client);
    r("color", x.color);
    r("status", x.status);
    return x;
}

FinanceRow FinanceRow::fromJson(const QJsonObject& o)
{
    FinanceRow x;
    // The temporary reader lives until the end of this statement, which covers the whole call that
    // borrows it by reference.
    readMoneyLine(Reader(o), x);
    return x;
}

Payment Payment::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Payment x;
    r("id", x.id);
    r("label", x.label);
    r("amount", x.amount);
    r("due_date", x.dueDate);
    r("received_on", x.receivedOn);
    // The flag is read on its own and not worked out from receivedOn, so neither field can stand
    // in for the other without a check.
    r("is_received", x.isReceived);
    r("reference", x.reference);
    r("note", x.note);
    r("recorded_by", x.recordedBy);
    r("created_at", x.createdAt);
    return x;
}

FinanceDetail FinanceDetail::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FinanceDetail x;
    // One reader serves both the shared keys and the sheet's own keys below, since they sit side
    // by side in the same object.
    readMoneyLine(r, x);
    r("can_edit", x.canEdit);
    r("po_file", x.poFile);
    r("quotation_number", x.quotationNumber);
    r("quotation_file", x.quotationFile);
    r("notes", x.notes);
    r("payments", x.payments);
    return x;
}

FinanceStatusCounts FinanceStatusCounts::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FinanceStatusCounts x;
    r("no_order", x.noOrder);
    r("pending", x.pending);
    r("part_paid", x.partPaid);
    r("overdue", x.overdue);
    r("paid", x.paid);
    return x;
}

FinanceSummary FinanceSummary::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FinanceSummary x;
    // These totals are read separately from readMoneyLine because a summary has no project or
    // order fields, which that template would need in order to compile.
    r("po_value", x.poValue);
    r("received", x.received);
    r("outstanding", x.outstanding);
    r("overdue_amount", x.overdueAmount);
    r("spent", x.spent);
    r("committed", x.committed);
    r("expenses", x.expenses);
    r("expenses_waiting", x.expensesWaiting);
    r("margin", x.margin);
    r("po_waiting", x.poWaiting);
    // Here the key leads to a nested record of five counters, not to a single number.
    r("count", x.count);
    return x;
}

ExpenseReceipt ExpenseReceipt::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ExpenseReceipt x;
    r("id", x.id);
    r("file", x.file);
    r("created_at", x.createdAt);
    return x;
}

Expense Expense::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Expense x;
    r("id", x.id);
    r("org", x.org);
    r("number", x.number);
    r("user", x.user);
    r("project", x.project);
    r("spent_on", x.spentOn);
    r("amount", x.amount);
    r("description", x.description);
    r("status", x.status);
    r("paid_on", x.paidOn);
    r("paid_by", x.paidBy);
    r("paid_how", x.paidHow);
    r("decided_at", x.decidedAt);
    r("decision_note", x.decisionNote);
    r("receipts", x.receipts);
    // The actions are kept as a list of texts beside the status; nothing here derives one from the
    // other.
    r("allowed_actions", x.allowedActions);
    r("created_at", x.createdAt);
    r("updated_at", x.updatedAt);
    return x;
}

PersonTotal PersonTotal::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PersonTotal x;
    r("user", x.user);
    r("waiting", x.waiting);
    // A number of claims, whereas waiting above is an amount in decimal text.
    r("waiting_count", x.waitingCount);
    r("paid", x.paid);
    return x;
}

ExpenseSummary ExpenseSummary::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ExpenseSummary x;
    r("date_from", x.dateFrom);
    r("date_to", x.dateTo);
    r("my_waiting", x.myWaiting);
    r("my_paid", x.myPaid);
    r("waiting", x.waiting);
    r("waiting_count", x.waitingCount);
    r("paid", x.paid);
    r("people", x.people);
    return x;
}

} // namespace api::models

#pragma once
// The money: the organisation's expenses and their sums, its projects' finance and its sums,
// and one project's finance by the project's identifier.
#include "data/reads/common.h"
#include "api/models/money.h"

namespace data::reads {

// By a query text without the leading "?" that may be empty.
extern const FetchedFamily<QList<api::models::Expense>> expensesProvider;
extern const Fetched<api::models::ExpenseSummary> expenseSummaryProvider;
extern const Fetched<QList<api::models::FinanceRow>> financeListProvider;
extern const Fetched<api::models::FinanceSummary> financeSummaryProvider;
extern const FetchedFamily<api::models::FinanceDetail> financeProvider;

} // namespace data::reads

// The expenses and their sums, the projects' finance and its sums, and one project's finance.
#include "data/reads/money.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace models;

const FetchedFamily<QList<Expense>> expensesProvider =
    rx::asyncFamily<QList<Expense>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"expenses"});
        return getPaged<Expense>(api, orgRoot(ref) + "/expenses/?" + query + u'&' + pageSuffix);
    });

const Fetched<ExpenseSummary> expenseSummaryProvider =
    rx::asyncProvider<ExpenseSummary>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"expenses"});
        return getOne<ExpenseSummary>(api, orgRoot(ref) + "/expenses/summary/");
    });

const Fetched<QList<FinanceRow>> financeListProvider =
    rx::asyncProvider<QList<FinanceRow>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"projects", "purchases", "expenses"});
        return getPaged<FinanceRow>(api, orgRoot(ref) + "/finance/", pageOf100);
    });

const Fetched<FinanceSummary> financeSummaryProvider =
    rx::asyncProvider<FinanceSummary>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"projects", "purchases", "expenses"});
        return getOne<FinanceSummary>(api, orgRoot(ref) + "/finance/summary/");
    });

const FetchedFamily<FinanceDetail> financeProvider =
    rx::asyncFamily<FinanceDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id, "expenses"}, "project:" + id);
        return getOne<FinanceDetail>(api, under("/projects/", id, "finance/"));
    });

} // namespace data::reads

// The expenses and their sums, the projects' finance and its sums, and one project's finance.
#include "data/reads/money.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace api::models;

// Fetches the expenses and the finance figures: four organisation-wide requests built on orgRoot,
// and one project's finance by its id. Lists and sums are separate requests that follow the same
// topics, so they refresh together; a bump of "expenses" reaches all five. Only the single
// project's finance also watches a live topic.
const FetchedFamily<QList<Expense>> expensesProvider = platform::state::asyncFamily<QList<Expense>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"expenses"});
        // The text goes in as it is, so it must already be encoded: "a=1" gives
        // "?a=1&page_size=100", and an empty text gives "?&page_size=100".
        return getPaged<Expense>(api, orgRoot(ref) + "/expenses/?" + query + u'&' + pageSuffix);
    });

const Fetched<ExpenseSummary> expenseSummaryProvider =
    platform::state::asyncProvider<ExpenseSummary>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"expenses"});
        return getOne<ExpenseSummary>(api, orgRoot(ref) + "/expenses/summary/");
    });

const Fetched<QList<FinanceRow>> financeListProvider =
    platform::state::asyncProvider<QList<FinanceRow>>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"projects", "purchases", "expenses"});
        return getPaged<FinanceRow>(api, orgRoot(ref) + "/finance/", pageOf100);
    });

const Fetched<FinanceSummary> financeSummaryProvider =
    platform::state::asyncProvider<FinanceSummary>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"projects", "purchases", "expenses"});
        return getOne<FinanceSummary>(api, orgRoot(ref) + "/finance/summary/");
    });

const FetchedFamily<FinanceDetail> financeProvider = platform::state::asyncFamily<FinanceDetail, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        // A change to this project must bump the project's own topic to show here; "projects" and
        // "purchases", which the list above follows, are not followed.
        auto api = prepare(ref, {"project:" + id, "expenses"}, "project:" + id);
        return getOne<FinanceDetail>(api, under("/projects/", id, "finance/"));
    });

} // namespace data::reads

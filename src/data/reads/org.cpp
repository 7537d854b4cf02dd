// The organisation-wide lists and sums: projects, buying, quotations, expenses, finance.
#include "data/reads/fetch.h"

using namespace models;
using namespace reads;

const FetchedFamily<QList<Project>> projectsProvider =
    rx::asyncFamily<QList<Project>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& status) {
        auto api = prepare(ref, {"projects", "tasks"});
        return getPaged<Project>(api, orgRoot(ref) + "/projects/", {{"status", status}, {"page_size", 100}});
    });

const FetchedFamily<QList<PurchaseCard>> purchasesProvider =
    rx::asyncFamily<QList<PurchaseCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"purchases"});
        return getPaged<PurchaseCard>(api, orgRoot(ref) + "/purchases/?" + query + u'&' + pageSuffix);
    });

const FetchedFamily<QList<QuotationCard>> quotationsProvider =
    rx::asyncFamily<QList<QuotationCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"quotations", "projects"});
        return getPaged<QuotationCard>(api, orgRoot(ref) + "/quotations/?" + query + u'&' + pageSuffix);
    });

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

const Fetched<Project> generalProjectProvider = rx::asyncProvider<Project>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks"});
    return getOne<Project>(api, orgRoot(ref) + "/general-project/");
});

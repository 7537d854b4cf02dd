// The quotations: the organisation's list, and one by its identifier.
#include "data/reads/quotations.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace api::models;

// Fetches the organisation's quotations by a query text, and one quotation by its id. Both refresh
// on "projects"; beyond that the list follows "quotations" and the single one its own topic. Only
// the list is built on orgRoot, so only it needs a chosen organisation.
const FetchedFamily<QList<QuotationCard>> quotationsProvider =
    platform::state::asyncFamily<QList<QuotationCard>, QString>(
        platform::state::autoDispose, [](platform::state::Ref& ref, const QString& query) {
            auto api = prepare(ref, {"quotations", "projects"});
            // The text is joined in unescaped, so it must arrive encoded and without a page size
            // of its own.
            return getPaged<QuotationCard>(api, orgRoot(ref) + "/quotations/?" + query + u'&' + pageSuffix);
        });

const FetchedFamily<QuotationDetail> quotationProvider = platform::state::asyncFamily<QuotationDetail, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"quotation:" + id, "projects"});
        return getOne<QuotationDetail>(api, under("/quotations/", id));
    });

} // namespace data::reads

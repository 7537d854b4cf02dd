// The quotations: the organisation's list, and one by its identifier.
#include "data/reads/quotations.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace models;

const FetchedFamily<QList<QuotationCard>> quotationsProvider =
    rx::asyncFamily<QList<QuotationCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"quotations", "projects"});
        return getPaged<QuotationCard>(api, orgRoot(ref) + "/quotations/?" + query + u'&' + pageSuffix);
    });

const FetchedFamily<QuotationDetail> quotationProvider =
    rx::asyncFamily<QuotationDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"quotation:" + id, "projects"});
        return getOne<QuotationDetail>(api, under("/quotations/", id));
    });

} // namespace data::reads

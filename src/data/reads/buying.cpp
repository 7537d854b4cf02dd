// The requests to buy: the organisation's list, and one request and its history.
#include "data/reads/buying.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace models;

const FetchedFamily<QList<PurchaseCard>> purchasesProvider =
    rx::asyncFamily<QList<PurchaseCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"purchases"});
        return getPaged<PurchaseCard>(api, orgRoot(ref) + "/purchases/?" + query + u'&' + pageSuffix);
    });

const FetchedFamily<PurchaseDetail> purchaseProvider =
    rx::asyncFamily<PurchaseDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"purchase:" + id});
        return getOne<PurchaseDetail>(api, under("/purchases/", id));
    });

const FetchedFamily<QList<PurchaseEvent>> purchaseEventsProvider =
    rx::asyncFamily<QList<PurchaseEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"purchase:" + id});
        return getMany<PurchaseEvent>(api, under("/purchases/", id, "events/"));
    });

} // namespace data::reads

// The requests to buy: the organisation's list, and one request and its history.
#include "data/reads/buying.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace api::models;

const FetchedFamily<QList<PurchaseCard>> purchasesProvider = platform::state::asyncFamily<QList<PurchaseCard>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"purchases"});
        // The query goes in as it is, so its values must already be percent-encoded. An empty one
        // leaves "?&" before the page suffix, while "state=open" gives "?state=open&".
        return getPaged<PurchaseCard>(api, orgRoot(ref) + "/purchases/?" + query + u'&' + pageSuffix);
    });

const FetchedFamily<PurchaseDetail> purchaseProvider = platform::state::asyncFamily<PurchaseDetail, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        // The topic carries the id, so a change to one request need not refetch the others; the
        // list goes by "purchases" instead, and a write that affects both must announce both.
        auto api = prepare(ref, {"purchase:" + id});
        return getOne<PurchaseDetail>(api, under("/purchases/", id));
    });

const FetchedFamily<QList<PurchaseEvent>> purchaseEventsProvider =
    platform::state::asyncFamily<QList<PurchaseEvent>, QString>(
        platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
            // The same topic as the request itself, so one announcement refreshes the record and
            // its history together.
            auto api = prepare(ref, {"purchase:" + id});
            return getMany<PurchaseEvent>(api, under("/purchases/", id, "events/"));
        });

} // namespace data::reads

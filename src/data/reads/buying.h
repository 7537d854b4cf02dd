#pragma once
// The requests to buy: the organisation's list, and one request and its history by its
// identifier.
#include "data/reads/common.h"
#include "api/models/buying.h"

namespace data::reads {

// By a query text without the leading "?" that may be empty ("mine=true", "state=open", ...).
extern const FetchedFamily<QList<api::models::PurchaseCard>> purchasesProvider;
extern const FetchedFamily<api::models::PurchaseDetail> purchaseProvider;
extern const FetchedFamily<QList<api::models::PurchaseEvent>> purchaseEventsProvider;

} // namespace data::reads

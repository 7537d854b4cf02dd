#pragma once
// The quotations: the organisation's list, and one by its identifier.
#include "data/reads/common.h"
#include "api/models/buying.h"

namespace data::reads {

// By a query text without the leading "?" that may be empty.
extern const FetchedFamily<QList<api::models::QuotationCard>> quotationsProvider;
extern const FetchedFamily<api::models::QuotationDetail> quotationProvider;

} // namespace data::reads

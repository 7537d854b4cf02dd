#pragma once
// The short lower-case line beside a quotation: what is being prepared and by when, what the
// client asked for, when it went out and whether to follow up, or how it ended. A detail is a
// card, so both lists and the quotation's own page use it.
#include <QDateTime>
#include <QString>

#include <optional>

#include "api/models/buying.h"

namespace screens::quotations {

// "prepare by Wed 5 Mar", "changes due ...", "sent yesterday, follow up today", "approved",
// "rejected" (also for any status outside the first four).
QString quotationLine(const api::models::QuotationCard& quotation, const std::optional<QDateTime>& now = std::nullopt);

} // namespace screens::quotations

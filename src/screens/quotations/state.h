#pragma once
// What the quotation list and the quotation screen share: the list's segment ("open" at first,
// "approved" or "rejected") and the quotation its full-width pane shows (none at first). Both
// fall back to their defaults once no list watches them; a quotation's steps set them.
#include <QString>

#include <optional>

#include "platform/state/state.h"

namespace screens::quotations {

extern const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _quotationFilter;
extern const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _openQuotation;

} // namespace screens::quotations

#pragma once
// The end of a run's services, before their container goes.
#include "platform/state/state.h"

namespace core {

// Stops the live connection, closes the Api (each request under way ends now as no answer,
// while what it comes back to still exists) and ends the update check and download, their
// network threads joined. Makes nothing that is not made yet. The caller destroys the
// container next; widgets that wait for a reply go first.
void closeServices(platform::state::Container& container);

} // namespace core

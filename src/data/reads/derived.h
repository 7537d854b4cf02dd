#pragma once
// The values made from other providers or from the application itself: they send no request
// of their own.
#include "data/reads/common.h"

namespace data::reads {

// The first name of the organisation's first owner in the members list's order, for texts
// such as "Sent to " + name; "the CEO" while the list has no value or names no owner.
extern const platform::state::Provider<QString> ceoNameProvider;
// Completes at once and sends nothing; whoever watches it is told of every bump of "tasks"
// (and "all").
extern const Fetched<Nothing> alarmSyncProvider;
// The application's own version as updates::currentVersion gives it, read once and kept while
// watched.
extern const Fetched<QString> appVersionProvider;

} // namespace data::reads

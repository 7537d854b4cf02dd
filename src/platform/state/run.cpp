/*
 * Keeps one global, non-owning container pointer that nested scopes swap.
 */
#include "platform/state/run.h"

namespace platform::state {

namespace {
Container* g_run = nullptr;
}

Container* runContainer() { return g_run; }

ContainerScope::ContainerScope(Container& container) : _previous(g_run) { g_run = &container; }

// Scopes must end in reverse order of construction.
ContainerScope::~ContainerScope() { g_run = _previous; }

} // namespace platform::state

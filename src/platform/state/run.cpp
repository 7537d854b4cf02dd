#include "platform/state/run.h"

namespace rx {

namespace {
Container* g_run = nullptr;
}

Container* runContainer() { return g_run; }

void setRunContainer(Container* container) { g_run = container; }

} // namespace rx

#include "platform/state/run.h"

#include <stdexcept>

namespace rx {

namespace {
Container* g_run = nullptr;
}

Container* runContainer() { return g_run; }

void setRunContainer(Container* container) { g_run = container; }

} // namespace rx

namespace app {

rx::Container& container()
{
    if (!rx::runContainer())
        throw std::logic_error("no container is installed: make a VelmoApp or an app::ContainerScope");
    return *rx::runContainer();
}

bool hasContainer() { return rx::runContainer() != nullptr; }

ContainerScope::ContainerScope(rx::Container& container) : _previous(rx::runContainer())
{
    rx::setRunContainer(&container);
}

ContainerScope::~ContainerScope() { rx::setRunContainer(_previous); }

} // namespace app

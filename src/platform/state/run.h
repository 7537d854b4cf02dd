#pragma once
// The container of the run, for code below the root that is made where no lookup could find
// one (the kit's self-watching pieces). The root's app::ContainerScope installs it.
namespace rx {

class Container;

// Null when none is installed.
Container* runContainer();
void setRunContainer(Container* container);

} // namespace rx

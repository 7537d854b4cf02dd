#pragma once
// The container of the run, for code below the root that is made where no lookup could find
// one (the kit's self-watching pieces, the screens the router builds). The root's
// platform::state::ContainerScope installs it. Widgets link to it through scaffold::link (scaffold/rebuilding.h).
namespace platform::state {

class Container;

// The container of the run: main's, or a test's. Null when none is installed.
Container* runContainer();

// Makes `container` the container of the run while it lives; the one before comes back after.
// The root (VelmoApp) holds one; a test of a single screen makes its own.
class ContainerScope {
public:
    explicit ContainerScope(Container& container);
    ~ContainerScope();
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

private:
    Container* _previous;
};

} // namespace platform::state

#pragma once
// The container of the run, for code below the root that is made where no lookup could find
// one (the kit's self-watching pieces, the screens the router builds). The root's
// app::ContainerScope installs it.
namespace rx {

class Container;

// Null when none is installed.
Container* runContainer();
void setRunContainer(Container* container);

} // namespace rx

namespace app {

// The container of the run: main's, or a test's. Components take it from here when they are
// made; the router builds screens before they stand in the window, where no lookup up the
// tree could find it. Throws std::logic_error when none is installed.
rx::Container& container();
bool hasContainer();

// Makes `container` the container of the run while it lives; the one before comes back after.
// The root (VelmoApp) holds one; a test of a single screen makes its own.
class ContainerScope {
public:
    explicit ContainerScope(rx::Container& container);
    ~ContainerScope();
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

private:
    rx::Container* _previous;
};

} // namespace app

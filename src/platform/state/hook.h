#pragma once
// How every component's rebuild is run, for the UI layer to put around it (ConsumerRef calls
// it; the kit installs it).
#include <QObject>

#include <functional>

namespace platform::state {

// `ready` may hold a rebuild back (return false): nothing runs and the component's watches
// stay as they are until `wake` is called, which asks for one rebuild then; meanwhile further
// changes ask nothing more. `around` runs the rebuild (it must call it exactly once). Either
// may be empty. One hook for the process; a later call replaces it.
struct RebuildHook {
    std::function<bool(QObject* owner, std::function<void()> wake)> ready;
    std::function<void(QObject* owner, const std::function<void()>& rebuild)> around;
};
void setRebuildHook(RebuildHook hook);

} // namespace platform::state

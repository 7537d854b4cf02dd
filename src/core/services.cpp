#include "core/services.h"

#include "core/api.h"
#include "core/realtime.h"
#include "core/updates.h"

namespace core {

void closeServices(platform::state::Container& container)
{
    // No reconnection is scheduled by a request that ends below.
    if (container.holds(realtimeProvider))
        container.read(realtimeProvider)->stop();
    if (container.holds(apiProvider))
        container.read(apiProvider)->close();
    updates::close();
}

} // namespace core

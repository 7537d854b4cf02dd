// A frame of the live connection through the Realtime into the sync hub: the connection is
// open and past the server's "ready", the frame arrives, the hub gathers and bumps its topics.
#include "fuzz.h"
#include "live_parts.h"

#include <memory>
#include <optional>

#include "core/api.h"
#include "core/realtime.h"
#include "core/sync.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"

using namespace core;

namespace {

using fuzz::HeldTokens;
using fuzz::OpenSocket;
using fuzz::settle;

std::shared_ptr<Realtime> g_live;
std::shared_ptr<OpenSocket> g_socket;
std::unique_ptr<platform::state::Container> g_container;
std::shared_ptr<SyncHub> g_hub;
std::optional<platform::state::Subscription> g_events;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    platform::time::setScale(0.0); // the gathering window and every delay: the next turn
    auto api = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:9"), std::make_shared<HeldTokens>());
    QCoro::waitFor(api->load());
    g_live = std::make_shared<Realtime>(api, [](const QUrl&) -> std::shared_ptr<LiveSocket> {
        g_socket = std::make_shared<OpenSocket>();
        return g_socket;
    });
    g_container = std::make_unique<platform::state::Container>(
        std::vector<platform::state::Override>{realtimeProvider.overrideWithValue(g_live)});
    g_hub = g_container->read(syncHubProvider);
    g_events.emplace(g_container->listen(liveEventsProvider, [](const platform::state::Async<LiveEvent>&) {}));
    for (const char* topic : {"task:t1", "project:p1"})
        g_live->subscribe(QString::fromLatin1(topic));
    fuzz::endWithoutTearDown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::connectLive(*g_live, g_socket);
    if (g_socket)
        g_socket->hear(fuzz::text(data, size));
    settle();
    return 0;
}

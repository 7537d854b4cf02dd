// A frame of the live connection through the Realtime into the sync hub: the connection is
// open and past the server's "ready", the frame arrives, the hub gathers and bumps its topics.
#include "fuzz.h"

#include <memory>
#include <optional>

#include "core/api.h"
#include "core/realtime.h"
#include "core/sync.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"

namespace {

class HeldTokens final : public TokenStore {
public:
    QCoro::Task<std::optional<TokenPair>> read() override { co_return TokenPair{"a1", "r1"}; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

// Open at once; what the client says is dropped.
class OpenSocket final : public LiveSocket {
public:
    QCoro::Task<> ready() override { co_return; }
    void send(const QString&) override {}
    void close() override { _closed = true; }
    std::optional<int> closeCode() const override { return std::nullopt; }
    void hear(const QString& text) { emit frame(text, true); }
    bool closed() const { return _closed; }

private:
    bool _closed = false;
};

std::shared_ptr<Realtime> g_live;
std::shared_ptr<OpenSocket> g_socket;
std::unique_ptr<rx::Container> g_container;
std::shared_ptr<SyncHub> g_hub;
std::optional<rx::Subscription> g_events;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A connection past "ready", made anew when a frame ended the last one.
void connectLive()
{
    if (g_live->connected() && g_socket && !g_socket->closed())
        return;
    g_live->start();
    for (int i = 0; i < 20 && !(g_socket && !g_socket->closed()); ++i)
        settle();
    if (g_socket)
        g_socket->hear(QStringLiteral(R"({"type":"ready"})"));
    settle();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    timing::setScale(0.0); // the gathering window and every delay: the next turn
    auto api = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:9"), std::make_shared<HeldTokens>());
    QCoro::waitFor(api->load());
    g_live = std::make_shared<Realtime>(api, [](const QUrl&) -> std::shared_ptr<LiveSocket> {
        g_socket = std::make_shared<OpenSocket>();
        return g_socket;
    });
    g_container = std::make_unique<rx::Container>(std::vector<rx::Override>{realtimeProvider.overrideWithValue(g_live)});
    g_hub = g_container->read(syncHubProvider);
    g_events.emplace(g_container->listen(liveEventsProvider, [](const rx::Async<LiveEvent>&) {}));
    for (const char* topic : {"task:t1", "project:p1"})
        g_live->subscribe(QString::fromLatin1(topic));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    connectLive();
    if (g_socket)
        g_socket->hear(fuzz::text(data, size));
    settle();
    return 0;
}

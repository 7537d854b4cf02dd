// A burst of change notices inside one gathering window while many fetching providers watch
// their topics: how many re-runs follow (each affected provider once) and what the burst costs.
// The notices come as the server sends them: text frames over the real WebSocket client from
// the tests' loopback server (on a thread of its own), read as JSON into live events and handed
// to the hub. Costs are the main thread's CPU time.
//
//   bench_sync_bench [notices=1000] [providers=200]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "bench.h"
#include "core/api.h"
#include "support/memory_token_store.h"
#include "threaded_server.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/realtime.h"
#include "core/sync.h"
#include "platform/state/state.h"

using namespace core;

namespace {

constexpr int kTaskTopics = 49; // with "tasks": 50 topics in the burst

std::map<int, int> runs; // provider -> runs of its body
std::map<int, QStringList> follows;

// Provider i follows two task topics (a detail and a list, say), every fifth one only topics
// that the burst never touches.
QStringList topicsOf(int i)
{
    if (i % 5 == 4)
        return {QStringLiteral("purchases"), QStringLiteral("quotation:%1").arg(i)};
    QStringList t{QStringLiteral("task:%1").arg(i % kTaskTopics),
                  QStringLiteral("task:%1").arg((i * 7 + 3) % kTaskTopics)};
    if (i % 4 == 0)
        t << QStringLiteral("tasks");
    return t;
}

const auto fetchProvider =
    platform::state::family<int, int>(platform::state::autoDispose, [](platform::state::Ref& ref, int i) {
        SyncRef::refreshOn(ref, follows[i]);
        return ++runs[i];
    });

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int notices = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int providers = argc > 2 ? std::atoi(argv[2]) : 200;
    const clockid_t mainClock = threadClock();

    ThreadedServer server;
    platform::state::Container c({serverProvider.overrideWithValue(server.base()),
                                  tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(
                                      std::make_shared<test::MemoryTokenStore>("a1", "r1")))});
    bench::loadApi(*c.read(apiProvider));
    const auto hub = c.read(syncHubProvider);
    const auto live = c.read(realtimeProvider);
    live->start();
    QElapsedTimer up;
    up.start();
    while (!live->connected() && up.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 5);
    if (!live->connected()) {
        std::printf("the live connection did not open\n");
        return 1;
    }
    int heard = 0;
    const std::uint64_t counting = hub->addListener([&](const LiveEvent& e) {
        if (e.type == QLatin1String("task.changed"))
            ++heard;
    });

    QSet<QString> burstTopics{QStringLiteral("tasks")};
    for (int k = 0; k < kTaskTopics; ++k)
        burstTopics.insert(QStringLiteral("task:%1").arg(k));

    int affected = 0;
    for (int i = 0; i < providers; ++i) {
        follows[i] = topicsOf(i);
        for (const QString& t : follows[i])
            if (burstTopics.contains(t)) {
                ++affected;
                break;
            }
    }
    // One screen that shows them all and watches them again on every rebuild.
    std::unique_ptr<platform::state::ConsumerRef> screen;
    auto watchAll = [&] {
        for (int i = 0; i < providers; ++i)
            screen->watch(fetchProvider(i));
    };
    screen = std::make_unique<platform::state::ConsumerRef>(c, nullptr, watchAll);
    watchAll();

    // The flush starts when the first counter moves.
    QElapsedTimer clock;
    qint64 flushStart = -1;
    auto firstBump = c.listen(tickProvider(QStringLiteral("tasks")), [&](int) {
        if (flushStart < 0)
            flushStart = clock.nsecsElapsed();
    });

    QStringList frames;
    for (int n = 0; n < notices; ++n)
        frames << QStringLiteral(R"({"type":"task.changed","data":{"task_id":"%1","project_id":null}})")
                      .arg(n % kTaskTopics);
    const double cpuStart = cpuMs(mainClock);
    clock.start();
    server.post([frames](test::TestServer& s) {
        for (const QString& f : frames)
            s.send(f);
    });
    QElapsedTimer bound;
    bound.start();
    // Waits that sleep between events: the main thread's clock counts the work, not the wait.
    QTimer wake;
    wake.start(50);
    while (heard < notices && bound.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const qint64 announced = clock.nsecsElapsed();
    const double announcedCpu = cpuMs(mainClock) - cpuStart;

    auto reruns = [&] {
        int total = 0;
        for (const auto& [i, n] : runs)
            total += n - 1;
        return total;
    };
    // Until the window has closed and the re-runs are done (bounded).
    const double flushCpuStart = cpuMs(mainClock);
    bound.restart();
    while ((flushStart < 0 || reruns() < affected) && bound.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const qint64 done = clock.nsecsElapsed();
    const double flushCpu = cpuMs(mainClock) - flushCpuStart;
    // Anything that would still come (a second run of some provider) comes now.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        app.processEvents(QEventLoop::AllEvents, 10);

    int maxRuns = 0, minRunsAffected = INT_MAX, extra = 0;
    for (int i = 0; i < providers; ++i) {
        const int again = runs[i] - 1;
        bool hit = false;
        for (const QString& t : follows[i])
            hit = hit || burstTopics.contains(t);
        if (hit)
            minRunsAffected = std::min(minRunsAffected, again);
        else
            extra += again;
        maxRuns = std::max(maxRuns, again);
    }

    std::printf("sync hub burst: %d change notices over %d topics through the WebSocket, %d providers watching; "
                "%d notices arrived\n",
                notices, int(burstTopics.size()), providers, heard);
    std::printf("  affected providers          %d\n", affected);
    std::printf("  re-runs (requests)          %d\n", reruns());
    std::printf("  re-runs per affected one    min %d, max %d\n", minRunsAffected == INT_MAX ? 0 : minRunsAffected,
                maxRuns);
    std::printf("  re-runs of unaffected ones  %d\n", extra);
    int bumped = 0, bumpedTwice = 0;
    for (const QString& t : burstTopics) {
        const int n = c.read(tickProvider(t));
        bumped += n >= 1;
        bumpedTwice += n > 1;
    }
    std::printf("  counters bumped             %d (more than once: %d)\n", bumped, bumpedTwice);
    std::printf("  receiving the burst         %.3f ms of the main thread (socket, JSON, hub: %.2f us per notice); "
                "%.3f ms from the send to the last one\n",
                announcedCpu, announcedCpu * 1e3 / std::max(1, notices), announced / 1e6);
    if (flushStart >= 0) {
        std::printf("  flush and re-runs           %.3f ms of the main thread\n", flushCpu);
        std::printf("  processing in all           %.3f ms of the main thread (the 80 ms window not counted)\n",
                    announcedCpu + flushCpu);
        std::printf("  first notice to last re-run %.3f ms\n", done / 1e6);
    } else {
        std::printf("  the gathering window never closed\n");
    }
    firstBump.close();
    hub->removeListener(counting);
    live->stop();
    const bool ok = flushStart >= 0 && reruns() == affected && extra == 0 && maxRuns <= 1 && bumpedTwice == 0;
    std::printf("%s\n", ok ? "each affected provider ran exactly once" : "UNEXPECTED re-run count");
    return ok ? 0 : 1;
}

// 1,000 watched asynchronous providers follow one counter topic. One bump must re-run each of
// them exactly once, within one 16 ms frame for trivial bodies. Prints; checks nothing else.
#include "platform/state/state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kInstances = 1000;
constexpr int kRounds = 50;
// Counts body starts over all instances and is never reset, so every expected count is a running
// total.
int g_runs = 0;

const auto counterProvider = platform::state::notifierFamily<platform::state::StateNotifier<int>, QString>(
    platform::state::keepAlive,
    [](platform::state::Ref&, QString) { return std::make_shared<platform::state::StateNotifier<int>>(0); });

const auto itemProvider = platform::state::asyncFamily<int, int>(
    platform::state::autoDispose, [](platform::state::Ref& ref, int i) -> QCoro::Task<int> {
        // Counted before the watch, so a run shows up here as soon as its body starts.
        ++g_runs;
        co_return i + ref.watch(counterProvider("tasks"));
    });

// Bumps the counter and drives the event loop until every instance has run again.
double bumpAndWait(platform::state::Container& container, int expectedRuns)
{
    QElapsedTimer timer;
    timer.start();
    auto counter = container.read(counterProvider("tasks").notifier);
    counter->setState(counter->state() + 1);
    // The limit is on turns of the loop, not on time: if some instance never re-runs, the wait
    // still ends and the shortfall shows in the caller's count.
    for (int spins = 0; g_runs < expectedRuns && spins < 1000; ++spins)
        QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);

    platform::state::Container container;
    QObject screen;
    int rebuilds = 0;
    // The callback watches all the items again on each rebuild, as the list below does for the
    // first time.
    platform::state::ConsumerRef ref(container, &screen, [&] {
        ++rebuilds;
        for (int i = 0; i < kInstances; ++i)
            ref.watch(itemProvider(i));
    });
    for (int i = 0; i < kInstances; ++i)
        ref.watch(itemProvider(i));
    // Read before the event loop has turned, so it holds just the bodies started by the watch
    // calls themselves.
    const int initialRuns = g_runs;

    const double first = bumpAndWait(container, initialRuns + kInstances);
    const int reruns = g_runs - initialRuns;
    bool settled = true;
    // The counter went from 0 to 1, so instance 7 must now hold 7 + 1 = 8; a value still loading
    // counts as not settled.
    for (int i = 0; i < kInstances; ++i) {
        const auto value = container.read(itemProvider(i));
        settled = settled && value.hasValue() && !value.isLoading() && value.value() == i + 1;
    }
    std::printf("instances: %d, initial runs: %d\n", kInstances, initialRuns);
    std::printf("one bump: %d re-runs (expected %d), %d rebuild(s), all settled: %s\n", reruns, kInstances, rebuilds,
                settled ? "yes" : "no");
    std::printf("one bump: mark and re-run all: %.3f ms (frame budget 16 ms)\n", first);

    std::vector<double> times;
    // The target is worked out afresh each round from the runs so far.
    for (int round = 0; round < kRounds; ++round)
        times.push_back(bumpAndWait(container, g_runs + kInstances));
    // Sorted for min and max at the ends; with 50 rounds the median is element 25, the upper of
    // the middle two.
    std::sort(times.begin(), times.end());
    std::printf("%d more bumps: min %.3f ms, median %.3f ms, max %.3f ms; re-runs per bump: %.1f\n", kRounds,
                times.front(), times[times.size() / 2], times.back(), double(g_runs - initialRuns - reruns) / kRounds);
    // Only the first bump decides the exit code; the timings do not.
    return reruns == kInstances && settled ? 0 : 1;
}

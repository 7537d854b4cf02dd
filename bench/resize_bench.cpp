// Every route of the tour against the demo in this process, signed in as the owner, its content
// loaded at 1280 by 720, then the window taken across the breakpoints: 1280 -> 1000 (the full
// width), 1000 -> 420 (wide to phone) and 420 -> 1280 (both at once). For each crossing, the
// main thread's time from the resize until the client is idle again (its own layout, the screens
// moved into their new forms, paint). Target: within 100 ms for any screen. Prints each screen's
// three figures and the worst; checks nothing. Routes named as arguments are walked alone
// (e.g. `bench_resize_bench /quotations`).
//
// Under callgrind (`valgrind --tool=callgrind --collect-atstart=no bench_resize_bench ...`) only
// the crossings are counted, each dumped on its own as "<route> <crossing>": instruction counts
// and calls per crossing, steady however busy the machine is. The waits stretch there.
#include "bench.h"
#include "platform/time/timing.h"
#include "whole/tour/demo_app.h"
#include "whole/tour/stops.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

using namespace core;

namespace {

constexpr double kTargetMs = 100;

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Counts the events the application delivers, but for the waits' own ticks.
class EventCount : public QObject {
public:
    explicit EventCount(QObject* tick) : _tick(tick) { qApp->installEventFilter(this); }
    ~EventCount() override { qApp->removeEventFilter(this); }
    qint64 n = 0;

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (watched != _tick)
            ++n;
        return false;
    }

private:
    QObject* _tick;
};

// Runs the event loop for `ms` of wall time, asleep whenever nothing waits; gives the main
// thread's time spent in it. Under valgrind, which runs the code some fifty times slower, until
// no event came for two seconds (a minute at most).
double busyFor(int ms)
{
    const double from = threadMs();
    QEventLoop loop;
    if (!RUNNING_ON_VALGRIND) {
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return threadMs() - from;
    }
    QTimer tick;
    EventCount events(&tick);
    qint64 seen = -1;
    int quiet = 0;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        quiet = events.n == seen ? quiet + 1 : 0;
        seen = events.n;
        if (quiet >= 10 || ++ticks >= 300)
            loop.quit();
    });
    tick.start(200);
    loop.exec();
    return threadMs() - from;
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessNamed();
    qputenv("VELMO_TEST", "1");
    QApplication app(argc, argv);
    bench::prepareWidgets();
    // Under valgrind the program's own timeouts keep their length.
    platform::time::setScale(RUNNING_ON_VALGRIND ? 1.0 : 0.02);
    const int wait = RUNNING_ON_VALGRIND ? 300'000 : 3000;

    tour::DemoApp run;
    QString why;
    const auto signedIn = [&] {
        if (RUNNING_ON_VALGRIND)
            test::waitUntil([&] { return run.window()->findChild<QWidget*>(QStringLiteral("signIn.submit")); }, wait);
        if (run.signIn(QStringLiteral("anita@brightline.example")))
            return true;
        return RUNNING_ON_VALGRIND
            && test::waitUntil(
                   [&] {
                       return run.router()->location() == QLatin1String("/home")
                           && run.box().read(realtimeProvider)->connected();
                   },
                   wait);
    };
    if (!run.start({1280, 720}, &why) || !signedIn()) {
        std::printf("resize: could not start against the demo: %s\n", qPrintable(why));
        return 1;
    }
    struct Crossing {
        QSize to;
        const char* name;
    };
    const Crossing crossings[] = {{{1000, 720}, "1280->1000"}, {{420, 860}, "1000->420"}, {{1280, 720}, "420->1280"}};
    std::printf("resize: the main thread's time per crossing, ms (target %.0f; what the same 300 ms cost just "
                "before, idle, taken off)\n",
                kTargetMs);
    std::printf("%-44s %10s %10s %10s\n", "route", crossings[0].name, crossings[1].name, crossings[2].name);
    double worst = 0;
    QString worstAt;
    const QStringList only = app.arguments().mid(1);
    for (const tour::Stop& stop : tour::stops) {
        const QString path = QString::fromLatin1(stop.path);
        if (!only.isEmpty() && !only.contains(path))
            continue;
        run.router()->go(path);
        test::waitUntil([&] { return run.router()->location() == path; }, wait);
        run.settle(RUNNING_ON_VALGRIND ? wait : 5000);
        busyFor(100);
        std::printf("%-44s", stop.path);
        for (const Crossing& c : crossings) {
            const double idle = busyFor(300);
            const double from = threadMs();
            CALLGRIND_TOGGLE_COLLECT;
            run.window()->resize(c.to);
            busyFor(300);
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(qPrintable(path + QStringLiteral(" ") + QString::fromLatin1(c.name)));
            const double ms = std::max(0.0, threadMs() - from - idle);
            std::printf(" %10.1f", ms);
            if (ms > worst) {
                worst = ms;
                worstAt = path + QStringLiteral(" ") + QString::fromLatin1(c.name);
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("resize: worst %.1f ms (%s): %s\n", worst, qPrintable(worstAt),
                worst <= kTargetMs ? "within the target" : "OVER the target");
    return 0;
}

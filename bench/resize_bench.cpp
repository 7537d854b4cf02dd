// Every route of the tour against the demo in this process, signed in as the owner, its content
// loaded at 1280 by 720, then the window taken across the breakpoints: 1280 -> 1000 (the full
// width), 1000 -> 420 (wide to phone) and 420 -> 1280 (both at once). For each crossing, the
// main thread's time from the resize until the client is idle again (its own layout, the screens
// moved into their new forms, paint). Target: within 100 ms for any screen. Prints each screen's
// three figures and the worst; checks nothing. Routes named as arguments are walked alone
// (e.g. `bench_resize_bench /quotations`).
#include "bench.h"
#include "platform/time/timing.h"
#include "whole/tour/demo_app.h"
#include "whole/tour/stops.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr double kTargetMs = 100;

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the event loop for `ms` of wall time, asleep whenever nothing waits; gives the main
// thread's time spent in it.
double busyFor(int ms)
{
    const double from = threadMs();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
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
    timing::setScale(0.02);

    tour::DemoApp run;
    QString why;
    if (!run.start({1280, 720}, &why) || !run.signIn(QStringLiteral("anita@brightline.example"))) {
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
        test::waitUntil([&] { return run.router()->location() == path; }, 3000);
        run.settle();
        busyFor(100);
        std::printf("%-44s", stop.path);
        for (const Crossing& c : crossings) {
            const double idle = busyFor(300);
            const double from = threadMs();
            run.window()->resize(c.to);
            busyFor(300);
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

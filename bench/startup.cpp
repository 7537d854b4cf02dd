// Start-up time: from starting the program to its first painted frame, for velmo and for the
// minimal Qt Widgets program, in the same run. Uses the current display, else offscreen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double medianMs(const QString& program, int runs)
{
    auto env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("DISPLAY") && !env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELMO_EXIT_AFTER_FIRST_FRAME", "1");
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(program, {});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s did not draw its first frame\n", qPrintable(program));
            return -1;
        }
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const int runs = 15;
    medianMs(dir + "/../velmo", 2); // warm the file cache
    medianMs(dir + "/minimal_window", 2);
    const double velmo = medianMs(dir + "/../velmo", runs);
    const double minimal = medianMs(dir + "/minimal_window", runs);
    std::printf("start to first frame, median of %d: velmo %.1f ms, minimal Qt program %.1f ms, ratio %.2f (target <= 1.5)\n",
                runs, velmo, minimal, minimal > 0 ? velmo / minimal : 0.0);
    return velmo > 0 && minimal > 0 ? 0 : 1;
}

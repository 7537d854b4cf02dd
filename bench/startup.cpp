// Start-up: from starting a program to its first painted frame, median of 15 runs in turn, for
// velmo and for three Qt Widgets yardsticks: a window with a label, a line edit and a button (the
// text window: it sets up the font database and shapes text, as any real first page does), the
// same window shown only once the secure store answered a read of one absent key (the keyed text
// window: what any page that depends on the store waits for) and an empty window. Once for the
// very first frame ("/starting", judged against the text window), once for the sign-in page's
// first frame (judged against the keyed text window, its ratio to the text window beside it);
// each time the peak memory above the text window and the CPU time of the run (all threads;
// steadier than the wall clock on a shared machine). Uses the current display, else offscreen.
// Both pages come from one round-robin of the five programs.
// Run it inside a throw-away keyring (scripts/bench.sh does): a child that waits longer than
// 20 s for its frame is stopped.
//
// The host's VELMO_EXIT_AFTER_FIRST_FRAME ends velmo at its very first frame, which shows
// "/starting" while the stored tokens are read. For the sign-in page this program starts
// itself again as a stand-in for the host ("--signin-child"): it opens the window through the
// engine's C interface exactly as the host does (same library, same application library, same
// window), watches the frames from inside, and quits after the first frame painted of a page
// other than the starting one. Like the host it carries none of the application's code itself
// (only the toolkit, to watch the frames), so that it loads no more than the host does. The
// parent times each child from spawn to the mark it writes once that frame is drawn (a byte on
// the pipe named by VELMO_FRAME_FD; the tear-down after it is not the frame's), and takes its
// peak resident memory and CPU time (tear-down included) from wait4, the same way for the
// yardsticks.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../src/platform/engine/velmo_engine.h"
#include "minimal/first_frame.h"

extern char** environ;

namespace {

// ---- The child: the host's start through the engine, ending at the sign-in page's frame.

std::string programFolder()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/'));
}

long residentKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The page a painted widget belongs to: the nearest of its ancestors named "...Screen".
QString pageOf(QObject* o)
{
    for (; o; o = o->parent())
        if (o->objectName().endsWith(QLatin1String("Screen")))
            return o->objectName();
    return {};
}

// Where the router shows a page, for the pages a start can end at.
QString routeOf(const QString& page)
{
    if (page == QLatin1String("SignInScreen"))
        return QStringLiteral("/signin");
    if (page == QLatin1String("OfflineScreen"))
        return QStringLiteral("/offline");
    return page;
}

// Quits after the first frame painted of a page past the starting one.
class SignInFrame : public QObject {
public:
    void (*quit)() = nullptr;
    QString shown;
    long rssKb = -1;
    // In-process probes, from the child's start: the starting page's first paint and the next
    // page's, as this thread sees them (steadier under load than the wall clock of the spawn).
    QElapsedTimer sinceStart;
    double startingMs = -1, pageMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || !shown.isEmpty() || !watched->isWidgetType())
            return false;
        const QString page = pageOf(watched);
        if (page == QLatin1String("StartingScreen") && startingMs < 0)
            startingMs = double(sinceStart.nsecsElapsed()) / 1e6;
        if (page.isEmpty() || page == QLatin1String("StartingScreen"))
            return false;
        shown = routeOf(page);
        pageMs = double(sinceStart.nsecsElapsed()) / 1e6;
        // Once this frame has been drawn.
        QTimer::singleShot(0, this, [this] {
            markFirstFrame();
            rssKb = residentKb();
            quit();
        });
        return false;
    }
};

template<class F>
F symbol(void* lib, const char* name)
{
    return reinterpret_cast<F>(dlsym(lib, name));
}

int signInChild()
{
    SignInFrame frame;
    frame.sinceStart.start();
    const std::string build = programFolder() + "/..";
    void* engine = dlopen((build + "/libvelmo_engine.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!engine) {
        std::fprintf(stderr, "no engine: %s\n", dlerror());
        return 2;
    }
    auto open = symbol<decltype(&velmo_toplevel_open)>(engine, "velmo_toplevel_open");
    auto quitWhenClosed =
        symbol<decltype(&velmo_toplevel_set_quit_when_closed)>(engine, "velmo_toplevel_set_quit_when_closed");
    auto show = symbol<decltype(&velmo_toplevel_show)>(engine, "velmo_toplevel_show");
    auto runLoop = symbol<decltype(&velmo_engine_run_loop)>(engine, "velmo_engine_run_loop");
    auto quit = symbol<decltype(&velmo_engine_quit)>(engine, "velmo_engine_quit");
    auto destroy = symbol<decltype(&velmo_toplevel_destroy)>(engine, "velmo_toplevel_destroy");
    if (!open || !quitWhenClosed || !show || !runLoop || !quit || !destroy)
        return 2;

    const std::string data = build + "/data";
    const std::string assets = data + "/assets", icu = data + "/icudtl.dat", lib = data + "/app.so";
    velmo_project project{};
    project.struct_size = sizeof project;
    project.assets_path = assets.c_str();
    project.icu_data_path = icu.c_str();
    project.app_library_path = lib.c_str();
    project.argc = 0;
    project.argv = nullptr;

    velmo_toplevel* top = open("Velmo", 10, 10, 1280, 720, &project);
    if (!top)
        return 1;
    frame.quit = quit;
    QCoreApplication::instance()->installEventFilter(&frame);
    quitWhenClosed(top, 1);
    show(top);
    runLoop();
    QCoreApplication::instance()->removeEventFilter(&frame);
    std::printf("%s %ld %.2f %.2f\n", qPrintable(frame.shown.isEmpty() ? "-" : frame.shown), frame.rssKb,
                frame.startingMs, frame.pageMs);
    std::fflush(stdout);
    destroy(top);
    return frame.shown.isEmpty() ? 1 : 0;
}

// ---- The parent.

// A child that has not reached its frame by then never will (a store asking to be unlocked,
// say): it is stopped and the run reported as failed.
constexpr int kChildLimitMs = 20000;

// Waits for the child to end, at most `ms`; false when it is still running.
bool exitsWithin(pid_t pid, int ms)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, ms);
        close(fd);
        return n > 0;
    }
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > ms)
            return false;
        usleep(200);
    }
}

struct Run {
    bool timedOut = false;
    double ms = -1;
    long peakKb = -1;  // the child's peak resident set, from wait4
    double cpuMs = -1; // the child's own CPU time, user and system, from wait4
    std::string out;
};

Run spawnAndWait(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const auto& kv : extraEnv)
        env.push_back(kv);
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    for (auto& kv : env)
        envp.push_back(kv.data());
    envp.push_back(nullptr);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child writes one byte here once its frame is drawn.
    int mark[2] = {-1, -1};
    if (pipe2(mark, O_CLOEXEC) != 0 || fcntl(mark[1], F_SETFD, 0) != 0)
        return Run{};
    env.push_back("VELMO_FRAME_FD=" + std::to_string(mark[1]));
    envp.clear();
    for (auto& kv : env)
        envp.push_back(kv.data());
    envp.push_back(nullptr);

    char outPath[] = "/tmp/velmo-bench-XXXXXX";
    const int outFd = mkstemp(outPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0); // the platform's remarks

    Run run;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(mark[1]);
    if (spawned == 0) {
        int status = 0;
        rusage usage{};
        pollfd p{mark[0], POLLIN, 0};
        char byte = 0;
        const bool marked = poll(&p, 1, kChildLimitMs) > 0 && read(mark[0], &byte, 1) == 1;
        clock_gettime(CLOCK_MONOTONIC, &end);
        if (!exitsWithin(pid, kChildLimitMs)) {
            kill(pid, SIGKILL);
            run.timedOut = true;
        }
        if (wait4(pid, &status, 0, &usage) == pid && !run.timedOut) {
            if (marked && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                run.ms = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
                run.peakKb = usage.ru_maxrss;
                run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                    + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            }
        }
    }
    close(mark[0]);
    if (outFd >= 0) {
        char buf[512];
        lseek(outFd, 0, SEEK_SET);
        const ssize_t n = read(outFd, buf, sizeof buf - 1);
        if (n > 0)
            run.out.assign(buf, size_t(n));
        close(outFd);
        unlink(outPath);
    }
    return run;
}

// A loopback address where nothing listens: a session with stored tokens ends offline there.
std::string refusingServer()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 9;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        close(fd);
    return "http://127.0.0.1:" + std::to_string(port);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs each program `runs` times in turn (after two warming rounds) and gives its medians.
struct Figures {
    double ms = -1;
    double peakMb = -1;
    double rssMb = -1;                   // at the frame, when the program says
    double cpuMs = -1;                   // CPU time of the whole run, all threads
    double startingMs = -1, pageMs = -1; // the child's own probes, when it has them
    std::string shown;
};

std::vector<Figures> measureInTurn(const std::vector<std::pair<std::string, std::vector<std::string>>>& programs,
                                   const std::vector<std::string>& env, int runs)
{
    std::vector<std::vector<double>> ms(programs.size()), peak(programs.size()), rss(programs.size()),
        starting(programs.size()), page(programs.size()), cpu(programs.size());
    std::vector<Figures> out(programs.size());
    for (int round = -2; round < runs; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            const Run r = spawnAndWait(programs[i].first, programs[i].second, env);
            if (r.ms < 0) {
                std::printf("%s did not reach its frame%s\n", programs[i].first.c_str(),
                            r.timedOut ? " within 20 s: stopped" : "");
                return {};
            }
            if (round < 0)
                continue;
            ms[i].push_back(r.ms);
            peak[i].push_back(double(r.peakKb) / 1024);
            cpu[i].push_back(r.cpuMs);
            char where[256] = {0};
            long kb = -1;
            double startingAt = -1, pageAt = -1;
            const int got = std::sscanf(r.out.c_str(), "%255s %ld %lf %lf", where, &kb, &startingAt, &pageAt);
            if (got >= 2) {
                out[i].shown = where;
                rss[i].push_back(double(kb) / 1024);
            }
            if (got == 4 && startingAt >= 0 && pageAt >= startingAt) {
                starting[i].push_back(startingAt);
                page[i].push_back(pageAt);
            }
        }
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        out[i].ms = median(ms[i]);
        out[i].peakMb = median(peak[i]);
        out[i].rssMb = median(rss[i]);
        out[i].cpuMs = median(cpu[i]);
        out[i].startingMs = median(starting[i]);
        out[i].pageMs = median(page[i]);
    }
    return out;
}

// `target`: the ratio to `yardstick` (the text window, or the keyed one) the page's first frame
// should stay within; the ratio to the text window is printed in any case.
void report(const char* page, double target, const Figures& app, const Figures& text, const Figures& keyed,
            const Figures& empty, bool againstKeyed, int runs)
{
    std::printf("first frame of %s, median of %d: velmo %.1f ms, text window %.1f ms, keyed text window %.1f ms, "
                "empty window %.1f ms\n",
                page, runs, app.ms, text.ms, keyed.ms, empty.ms);
    const double toText = text.ms > 0 ? app.ms / text.ms : 0.0;
    const double toKeyed = keyed.ms > 0 ? app.ms / keyed.ms : 0.0;
    if (againstKeyed)
        std::printf("  ratio to the keyed text window %.2f (target <= %.1f); to the text window %.2f; to the empty "
                    "window %.2f\n",
                    toKeyed, target, toText, empty.ms > 0 ? app.ms / empty.ms : 0.0);
    else
        std::printf("  ratio to the text window %.2f (target <= %.1f); to the keyed text window %.2f; to the empty "
                    "window %.2f\n",
                    toText, target, toKeyed, empty.ms > 0 ? app.ms / empty.ms : 0.0);
    std::printf("  peak memory: velmo %.1f MB, text window %.1f MB, keyed text window %.1f MB, empty window %.1f MB; "
                "above the text window %.1f MB (target <= 15)",
                app.peakMb, text.peakMb, keyed.peakMb, empty.peakMb, app.peakMb - text.peakMb);
    if (app.rssMb > 0)
        std::printf("; resident at the frame %.1f MB", app.rssMb);
    std::printf("\n");
    // Steadier than the wall clock on a busy machine; it also counts the work of other threads.
    std::printf("  CPU time: velmo %.1f ms, text window %.1f ms, keyed text window %.1f ms; ratio %.2f and %.2f\n",
                app.cpuMs, text.cpuMs, keyed.cpuMs, text.cpuMs > 0 ? app.cpuMs / text.cpuMs : 0.0,
                keyed.cpuMs > 0 ? app.cpuMs / keyed.cpuMs : 0.0);
    if (app.pageMs > 0)
        std::printf(
            "  inside the process: the starting page painted at %.1f ms, this page at %.1f ms (%.1f ms later)\n",
            app.startingMs, app.pageMs, app.pageMs - app.startingMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--signin-child") == 0)
        return signInChild();

    const std::string dir = programFolder();
    std::vector<std::string> env{"VELMO_SERVER=" + refusingServer(), "VELMO_EXIT_AFTER_FIRST_FRAME=1"};
    if (!getenv("DISPLAY") && !getenv("QT_QPA_PLATFORM"))
        env.push_back("QT_QPA_PLATFORM=offscreen");
    const int runs = 15;
    const std::string text = dir + "/text_window", keyed = dir + "/keyed_text_window", empty = dir + "/minimal_window";

    // In one round-robin, so that both pages are judged against the same yardsticks. The
    // host's VELMO_EXIT_AFTER_FIRST_FRAME ends velmo at its very first frame: "/starting".
    const auto figures = measureInTurn(
        {{dir + "/../velmo", {}}, {dir + "/bench_startup", {"--signin-child"}}, {text, {}}, {keyed, {}}, {empty, {}}},
        env, runs);
    if (figures.size() != 5)
        return 1;
    report("/starting", 1.1, figures[0], figures[2], figures[3], figures[4], false, runs);
    report(figures[1].shown.c_str(), 1.1, figures[1], figures[2], figures[3], figures[4], true, runs);
    if (figures[1].shown != "/signin")
        std::printf("note: the run ended at %s, not /signin (tokens in the secure store?)\n", figures[1].shown.c_str());
    return 0;
}

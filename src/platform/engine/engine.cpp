// The engine over Qt: owns the QApplication, loads the application library and hosts its root
// widget in one top-level window.
#include "velmo_engine.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using AppStart = void* (*)(int, const char* const*);
using AppStop = void (*)();
// Loads the application library. With `qtMade`, it waits for that to be set first: loading
// libraries is one at a time in a process, and Qt's own start loads its platform's.
void* loadApplication(const char* path, std::atomic_flag* qtMade = nullptr)
{
    if (qtMade)
        qtMade->wait(false);
    // Functions bind at their first call: a start calls few of the library's thousand imports,
    // and each one bound at load is a symbol lookup on the way to the first frame.
    return dlopen(path, RTLD_LAZY | RTLD_LOCAL); // kept loaded for good
}

std::unique_ptr<QApplication> g_app;
int g_views = 0;
std::jthread g_fontList; // ends before the QApplication goes

// The system's font list is read once per process, by the first text laid out: here, on a
// thread of its own while the application library loads.
void readFontList()
{
    g_fontList = std::jthread([] { (void)QFontDatabase::families(); });
}

void joinFontList()
{
    if (g_fontList.joinable())
        g_fontList.join();
}

// Sets the flag and wakes its waiter, once, however the scope is left.
struct SetOnExit {
    std::atomic_flag& flag;
    void set()
    {
        if (!flag.test_and_set())
            flag.notify_all();
    }
    ~SetOnExit() { set(); }
};

// Qt ends the process when the X server cannot be reached; look for the server first so that
// a missing display is an ordinary failure. Only its socket is tried, never an X connection: a
// connection of our own that closes before Qt's can make a server with no other client reset,
// and Qt's connection then waits for it.
bool canReach(const sockaddr* address, socklen_t length)
{
    const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, address, length) == 0;
    close(fd);
    return ok;
}

bool displayReachable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true; // offscreen, minimal, wayland: Qt reports these itself
    // DISPLAY is [host]:number[.screen]; "unix" or no host is this machine's socket.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.left(colon);
    bool numbered = false;
    const int number = display.mid(colon + 1).split('.').value(0).toInt(&numbered);
    if (!numbered || number < 0)
        return false;
    if (host.isEmpty() || host == "unix" || host.startsWith('/')) {
        const QByteArray path = host.startsWith('/') ? display : "/tmp/.X11-unix/X" + QByteArray::number(number);
        for (const bool abstract : {true, false}) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const qsizetype offset = abstract ? 1 : 0; // the abstract name starts with a zero byte
            if (path.size() + offset >= qsizetype(sizeof address.sun_path))
                continue;
            memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
            const auto length =
                socklen_t(offsetof(sockaddr_un, sun_path) + size_t(offset + path.size()) + (abstract ? 0 : 1));
            if (canReach(reinterpret_cast<const sockaddr*>(&address), length))
                return true;
        }
        if (!host.isEmpty())
            return false;
    }
    // A server over TCP listens on 6000 + the display number.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.isEmpty() || host == "unix" ? QByteArray("localhost") : host;
    if (getaddrinfo(name.constData(), QByteArray::number(6000 + number).constData(), &hints, &found) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next)
        ok = canReach(a->ai_addr, a->ai_addrlen);
    freeaddrinfo(found);
    return ok;
}

// The signals that end a program from outside (a service manager, the session's end, Ctrl+C,
// a closed terminal) close its windows as their close buttons do, from the loop, so that all
// that closing does is done. The handler only writes a byte to a pipe the loop listens to; a
// second signal ends the program at once.
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_signalled = 0;
QSocketNotifier* g_signalNotifier = nullptr; // the QApplication's child
std::vector<QWidget*> g_topWindows;

extern "C" void onEndingSignal(int number)
{
    if (g_signalled) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    g_signalled = 1;
    const int saved = errno;
    const char byte = char(number);
    (void)!write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void closeTopWindows()
{
    char bytes[16];
    while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {}
    for (QWidget* w : std::vector<QWidget*>(g_topWindows))
        w->close();
}

// For the QApplication the engine made: the program's own, not a test's that hosts the engine.
void closeOnEndingSignals()
{
    if (g_signalNotifier || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(g_signalNotifier, &QSocketNotifier::activated, g_signalNotifier, &closeTopWindows);
    struct sigaction action {};
    action.sa_handler = &onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : endingSignals)
        sigaction(number, &action, nullptr);
}

// Once the QApplication goes: nothing is left to close, and a signal ends the program as usual.
void endSignalHandling()
{
    if (!g_signalNotifier)
        return;
    for (const int number : endingSignals)
        std::signal(number, SIG_DFL);
    g_signalNotifier = nullptr; // deleted with the QApplication
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
    g_signalled = 0;
}

class TopWindow : public QWidget {
public:
    TopWindow() { g_topWindows.push_back(this); }
    ~TopWindow() override { std::erase(g_topWindows, this); }

    velmo_frame_callback frameCallback = nullptr;
    void* frameData = nullptr;
    bool framed = false;
    bool quitWhenClosed = false;

protected:
    bool event(QEvent* e) override
    {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint && !framed) {
            framed = true;
            // Queued so that the callback runs after the frame reached the screen.
            QTimer::singleShot(0, this, [this] {
                if (frameCallback)
                    frameCallback(frameData);
            });
        }
        return r;
    }

public:
    // Made, sized and painted once, never shown, while the application library loads: most of
    // a first paint into a new window is the first touch of its memory and of the painter.
    void prepareFirstPaint()
    {
        create();
        QBackingStore* store = backingStore();
        if (!store)
            return;
        store->resize(size());
        const QRect all = rect();
        store->beginPaint(QRegion(all));
        if (QPaintDevice* device = store->paintDevice()) {
            QPainter p(device);
            p.fillRect(all, palette().window());
        }
        store->endPaint();
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        QWidget::closeEvent(e);
        if (quitWhenClosed)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

} // namespace

struct velmo_toplevel {
    std::unique_ptr<TopWindow> window;
    AppStop stop = nullptr;
};

extern "C" {

velmo_toplevel* velmo_toplevel_open(const char* title, int x, int y, int width, int height,
                                    const velmo_project* project)
{
    try {
        if (!project || project->struct_size < sizeof(velmo_project) || !project->app_library_path)
            return nullptr;
        void* lib = nullptr;
        std::unique_ptr<TopWindow> window;
        if (!QCoreApplication::instance()) {
            if (!displayReachable())
                return nullptr;
            // The library loads once Qt has started, while this thread makes the window ready
            // for its first paint and the font list is read.
            std::atomic_flag qtMade;
            std::jthread loader(
                [&lib, &qtMade, path = project->app_library_path] { lib = loadApplication(path, &qtMade); });
            SetOnExit qtStarted{qtMade}; // before the loader is joined, whatever happens
            // Qt sees no outside arguments: those belong to the application.
            static int qtArgc = 1;
            static char name[] = "velmo";
            static char* qtArgv[] = {name, nullptr};
            g_app = std::make_unique<QApplication>(qtArgc, qtArgv);
            // Before the library loads: a thread is not made while another thread loads one.
            readFontList();
            qtStarted.set();
            closeOnEndingSignals();
            window = std::make_unique<TopWindow>();
            window->setGeometry(x, y, width, height);
            window->prepareFirstPaint();
            loader.join();
            // Added, never in place of Qt's own: the TLS backend and the image formats load
            // from there later, on first use.
            const QString libDir = QFileInfo(QString::fromUtf8(project->app_library_path)).absolutePath();
            QCoreApplication::addLibraryPath(QFileInfo(libDir).absolutePath());
            QCoreApplication::addLibraryPath(libDir);
        } else {
            lib = loadApplication(project->app_library_path);
        }
        if (!lib)
            return nullptr;
        auto start = reinterpret_cast<AppStart>(dlsym(lib, "velmo_app_start"));
        if (!start)
            return nullptr;
        auto top = std::make_unique<velmo_toplevel>();
        top->stop = reinterpret_cast<AppStop>(dlsym(lib, "velmo_app_stop"));
        top->window = window ? std::move(window) : std::make_unique<TopWindow>();
        top->window->setWindowTitle(QString::fromUtf8(title ? title : ""));
        auto* root = static_cast<QWidget*>(start(project->argc, project->argv));
        if (!root)
            return nullptr;
        auto* layout = new QVBoxLayout(top->window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        top->window->setGeometry(x, y, width, height);
        ++g_views;
        return top.release();
    } catch (...) {
        return nullptr;
    }
}

void velmo_toplevel_set_next_frame_callback(velmo_toplevel* top, velmo_frame_callback cb, void* user_data)
{
    if (!top)
        return;
    top->window->frameCallback = cb;
    top->window->frameData = user_data;
}

void velmo_toplevel_set_quit_when_closed(velmo_toplevel* top, int quit)
{
    if (top)
        top->window->quitWhenClosed = quit != 0;
}

void velmo_toplevel_show(velmo_toplevel* top)
{
    if (!top)
        return;
    top->window->ensurePolished();
    if (auto* l = top->window->layout())
        l->activate();
    top->window->show();
}

int velmo_engine_run_loop(void)
{
    if (!QCoreApplication::instance())
        return 0;
    try {
        QApplication::exec();
    } catch (...) {}
    return 0;
}

void velmo_engine_quit(void)
{
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void velmo_toplevel_destroy(velmo_toplevel* top)
{
    if (!top)
        return;
    if (top->stop)
        top->stop();
    top->window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete top;
    if (--g_views == 0) {
        joinFontList();
        if (g_app)
            endSignalHandling();
        g_app.reset(); // only when the engine made it
    }
}

} // extern "C"

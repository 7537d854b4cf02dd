// A chat room of 2,000 messages in the pane, offscreen, after the program's own start: the
// tests' loopback server (on a thread of its own) signs the run in, the start puts the home page
// up and does what it does once that page is painted, and then the pane opens. Measured: from
// the room's messages at hand to the first painted frame, for the first chat pane of the run
// and for later ones, "Older messages" putting 100 more in front (with the reader's place kept),
// and a scroll from the newest to the oldest, one frame per half view. Target: every frame
// within 16 ms. Receiving and decoding the replies is timed apart, from the server's answer to
// the room's state holding them. Run it inside a throw-away keyring (scripts/bench.sh does): the
// start reads its tokens from the secure store. Prints; checks nothing.
#include "app.h"
#include "bench.h"
#include "core/api.h"
#include "core/session.h"
#include "data/chat.h"
#include "scaffold/warm_up.h"
#include "platform/state/run.h"
#include "screens/chat.h"
#include "threaded_server.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/pressable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace core;
using namespace data;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

namespace {

constexpr int kRoom = 2000;
constexpr int kOlder = 100;
constexpr int kShort = 30; // a short room beside it: the first frame must not grow with the length

QJsonObject message(int n)
{
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-qint64(kRoom + kOlder - n) * 420);
    const bool mine = n % 3 == 0;
    return {
        {"id", QString("m%1").arg(n)},
        {"org", "o1"},
        {"project", "p1"},
        {"author",
         QJsonObject{{"id", mine ? "u1" : QString("u%1").arg(2 + n % 4)},
                     {"email", "x@y.z"},
                     {"full_name", mine ? "Zia Rao" : QString("Person %1").arg(n % 4)}}},
        {"body", QString("Message %1 about the site, the drawings and what comes next.").arg(n).repeated(1 + n % 3)},
        {"created_at", at.toString(Qt::ISODate)},
        {"changeable_until", at.addSecs(7200).toString(Qt::ISODate)}};
}

// Newest first, as the server sends them.
QJsonObject page(int newest, int oldest, bool hasMore)
{
    QJsonArray results;
    for (int n = newest; n >= oldest; --n)
        results.append(message(n));
    return {{"results", results}, {"has_more", hasMore}};
}

qint64 nowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// When the server last answered, on its own thread.
std::atomic<qint64> g_lastReplyNs{0};

test::Reply stamped(const QJsonObject& body)
{
    g_lastReplyNs = nowNs();
    return test::Reply::json(body);
}

void script(test::TestServer& s)
{
    const QString stamp = "2024-03-01T09:00:00Z";
    s.on("GET", "/api/v1/me/",
         test::Reply::json(
             QJsonObject{{"id", "u1"}, {"email", "u1@x.example"}, {"full_name", "Zia Rao"}, {"created_at", stamp}}));
    s.on("GET", "/api/v1/orgs/",
         test::Reply::json(
             QJsonArray{QJsonObject{{"id", "o1"}, {"name", "Acme"}, {"my_role", "owner"}, {"created_at", stamp}}}));
    s.on("GET", "/api/v1/orgs/my-join-requests/", test::Reply::json(QJsonArray{}));
    const QJsonObject room = page(kRoom + kOlder, kOlder + 1, true);
    const QJsonObject older = page(kOlder, 1, false);
    s.on("GET", "/api/v1/projects/p1/chat/messages/",
         [room, older](const test::Request& r) { return stamped(r.query("before") ? older : room); });
    const QJsonObject shortRoom = page(kShort, 1, false);
    s.on("GET", "/api/v1/projects/p2/chat/messages/", [shortRoom](const test::Request&) { return stamped(shortRoom); });
}

QCoro::Task<> storeTokens(SecureTokenStore* store, bool* done, bool* ok)
{
    try {
        co_await store->write("a1", "r1");
        *ok = true;
    } catch (const std::exception& e) {
        std::printf("the secure store refused the bench's tokens (%s)\n", e.what());
    }
    *done = true;
}

QCoro::Task<> clearTokens(SecureTokenStore* store, bool* done)
{
    try {
        co_await store->clear();
    } catch (const std::exception&) {
        // a throw-away keyring goes with the run anyway
    }
    *done = true;
}

// Runs what is pending and paints the window through its backing store, as a frame does; its
// wall-clock ms.
double frame(QWidget* w)
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    w->repaint();
    return t.nsecsElapsed() / 1e6;
}

// The UI thread's own CPU time: what the frame costs it, less the time the machine's load takes
// away (the wall-clock figure is the one judged).
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template<class F>
bool waitFor(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessNamed();
    // The run's own settings file and secure-store entry, never the person's.
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    const QString service = QString("velmo-chat-bench-%1").arg(QCoreApplication::applicationPid());
    qputenv("VELMO_STORE_SERVICE", service.toUtf8());
    QApplication app(argc, argv);
    kit::foundation::setAnimationsEnabled(false);

    ThreadedServer live;
    live.call([](test::TestServer& s) { script(s); });
    qputenv("VELMO_SERVER", live.base().toUtf8());

    // Signed in before the start, as on any day but the first: the start reads these.
    SecureTokenStore store(service);
    bool stored = false;
    bool storedOk = false;
    storeTokens(&store, &stored, &storedOk);
    waitFor([&] { return stored; });
    if (!storedOk) {
        std::printf("no secure store to sign in with: run this inside a keyring (scripts/bench.sh)\n");
        return 1;
    }

    // 0. The program's own start, as the host makes it: the root in a window, its first page
    // (home) painted, and what the start does once that page is up.
    QWidget* root = app::main();
    QWidget main;
    main.resize(420, 800);
    auto* mainColumn = new QVBoxLayout(&main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->addWidget(root);
    QElapsedTimer sinceStart;
    sinceStart.start();
    main.show();
    platform::state::Container& box = *platform::state::runContainer();
    const bool home = waitFor([&] { return box.read(sessionProvider).status == SessionStatus::ready; }, 20000);
    // The longest turn of the loop from then to the warm-up's end, the home page's own build
    // included: what a key press could wait for.
    double longestTurn = 0;
    QElapsedTimer turn;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestTurn = std::max(longestTurn, turn.nsecsElapsed() / 1e6);
        turn.start();
    });
    turn.start();
    ticker.start(0);
    const bool warmed = waitFor([] { return warm_up::done(); }, 20000);
    ticker.stop();
    std::printf("start: %s, the start's warm-up %s %.0f ms after the window was shown; longest turn of the loop "
                "from signed in to its end (home's build included) %.1f ms\n",
                home ? "signed in, home shown" : "NOT signed in", warmed ? "done" : "NOT done",
                double(sinceStart.elapsed()), longestTurn);

    // The room's state, watched from here: the moment it holds a page is stamped.
    QElapsedTimer atHand;
    double decodedMs = -1;
    qsizetype held = 0;
    platform::state::Subscription watch = box.listen(chatProvider("p1"), [&](const ChatState& state) {
        if (state.messages.size() == held)
            return;
        held = state.messages.size();
        decodedMs = double(nowNs() - g_lastReplyNs) / 1e6;
        atHand.start();
    });
    waitFor([&] { return held == kRoom; });
    std::printf(
        "room of %d messages: server's answer to the room's state holding them (receive, decode, convert) %.1f ms\n",
        kRoom, decodedMs);
    bool shortHeld = false;
    platform::state::Subscription watchShort =
        box.listen(chatProvider("p2"), [&](const ChatState& state) { shortHeld = !state.messages.isEmpty(); });
    waitFor([&] { return shortHeld; });

    QWidget window;
    window.resize(420, 800);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.show();
    QCoreApplication::processEvents();

    // 1. The first frame, the messages at hand: the pane's own work. The first chat pane of the
    // run pays what no page before it used; the second is what opening a room costs later.
    auto open = [&](const char* room, int length, const char* which) {
        const double cpuAtStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        auto* pane = new screens::chat::ChatPane(room, "Site", 300);
        column->addWidget(pane);
        waitFor([&] { return pane->messageList() && pane->madeCount() > 0; });
        QScrollBar* bar = pane->messageList()->verticalScrollBar();
        // ...until the list's length has settled.
        for (int last = -1, same = 0; same < 2 && timer.elapsed() < 10000;) {
            QCoreApplication::processEvents();
            same = bar->maximum() == last ? same + 1 : 0;
            last = bar->maximum();
        }
        const double built = timer.nsecsElapsed() / 1e6;
        const double first = built + frame(&window);
        const double cpu = threadCpuMs() - cpuAtStart;
        std::printf(
            "room of %4d messages, at hand, %s: first frame %.1f ms (target <= 16; %.1f ms of it the UI thread's "
            "own CPU time; %.1f ms to made, %d bubbles made, %s)\n",
            length, which, first, cpu, built, pane->madeCount(),
            bar->value() == bar->maximum() ? "at the newest" : "NOT at the newest");
        return pane;
    };
    delete open("p1", kRoom, "first pane of the run");
    delete open("p2", kShort, "a later pane");
    screens::chat::ChatPane* pane = open("p1", kRoom, "a later pane");
    QScrollBar* bar = pane->messageList()->verticalScrollBar();

    // 2. A scroll from the newest to the oldest, half a view per frame; bubbles are made on the way.
    const QString oldest = QString("m%1").arg(kOlder + 1);
    std::vector<double> frames;
    const int stepPx = pane->messageList()->viewport()->height() / 2;
    for (int guard = 0; guard < 100000; ++guard) {
        const bool top = bar->value() == 0 && pane->messageWidget(oldest);
        if (top)
            break;
        QElapsedTimer t;
        t.start();
        bar->setValue(std::max(0, bar->value() - stepPx));
        frame(&window);
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double worst = sorted.empty() ? 0 : sorted.back();
    const double p95 = sorted.empty() ? 0 : sorted[size_t(0.95 * double(sorted.size() - 1))];
    const auto over = std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.0; });
    std::printf("scroll through %d messages: %zu frames, median %.2f ms, p95 %.2f ms, worst %.2f ms, %lld over 16 ms; "
                "%d bubbles made at the top (target: none over 16 ms)\n",
                kRoom, frames.size(), sorted.empty() ? 0 : sorted[sorted.size() / 2], p95, worst,
                static_cast<long long>(over), pane->madeCount());

    // 3. "Older messages": 100 more in front, the message in view stays where it was.
    auto* older = pane->findChild<QWidget*>("chat.older");
    QWidget* anchor = pane->messageWidget(oldest);
    const int before = anchor ? anchor->mapTo(pane->messageList()->viewport(), QPoint()).y() : -1;
    if (older && older->isVisible())
        static_cast<Pressable*>(older)->click();
    waitFor([&] { return held == kRoom + kOlder; });
    const double olderDecoded = decodedMs;
    waitFor([&] { return pane->messageWidget(QString("m%1").arg(kOlder)) != nullptr; });
    frame(&window);
    const double olderFrame = atHand.nsecsElapsed() / 1e6;
    anchor = pane->messageWidget(oldest);
    const int after = anchor ? anchor->mapTo(pane->messageList()->viewport(), QPoint()).y() : -1;
    std::printf(
        "older %d: at hand to painted frame %.1f ms (server write to state %.1f ms); message %s at %d px before, "
        "%d px after\n",
        kOlder, olderFrame, olderDecoded, qPrintable(oldest), before, after);

    watch.close();
    watchShort.close();
    delete pane;
    app::stop();
    bool cleared = false;
    clearTokens(&store, &cleared);
    waitFor([&] { return cleared; });
    return 0;
}

// Live messages into the open room: the wide Chat tab at full width (room list, the open room
// of 2,000 messages, the room's information panel), offscreen, signed in against the tests'
// loopback server on a thread of its own. The server sends one "chat.message" every 50 ms over
// the real WebSocket (20 a second) from another person; each arrives through the real client,
// JSON and all. Measured: the main thread's CPU time per message (the median over the 50 ms
// between two messages, which holds all the work one message causes, painting included), the
// share of a core the flood takes, and the requests the client sends per message. Targets:
// within 4 ms per message, under 15 % of a core, at most one request per message and none that
// fetches the rooms or the badges again. Prints; checks nothing.
#include "bench.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/realtime.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/mine.h"
#include "platform/router/router.h"
#include "screens/chat.h"
#include "support/memory_token_store.h"
#include "threaded_server.h"
#include "kit/foundation/animation.h"
#include "api/models/tasks.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "platform/state/async.h"
#include "velmo_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace core;
using namespace data::reads;
using namespace kit;

namespace {

constexpr int kRoom = 2000;
constexpr int kLive = 100;
constexpr int kGapMs = 50; // 20 a second

const QString kMessages = "/api/v1/projects/p1/chat/messages/";
const QString kRead = "/api/v1/projects/p1/chat/read/";
const QString kRooms = "/api/v1/me/chat/rooms/";
const QString kBadges = "/api/v1/me/badges/";

QJsonObject person(const QString& id, const QString& name)
{
    return {{"id", id}, {"email", id + "@x.example"}, {"full_name", name}};
}

QJsonObject message(int n)
{
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-qint64(kRoom - n) * 300);
    const bool mine = n % 3 == 0;
    return {
        {"id", QString("m%1").arg(n)},
        {"org", "o1"},
        {"project", "p1"},
        {"author",
         mine ? person("u1", "Zia Rao") : person(QString("u%1").arg(2 + n % 4), QString("Person %1").arg(n % 4))},
        {"body", QString("Message %1 about the site, the drawings and what comes next.").arg(n).repeated(1 + n % 3)},
        {"created_at", at.toString(Qt::ISODate)},
        {"changeable_until", at.addSecs(7200).toString(Qt::ISODate)}};
}

QJsonObject page()
{
    QJsonArray results;
    for (int n = kRoom; n >= 1; --n)
        results.append(message(n));
    return {{"results", results}, {"has_more", true}};
}

QJsonObject liveMessage(int n)
{
    QJsonObject m = message(n);
    m.insert("author", person("u2", "Ravi Kumar"));
    m.insert("created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return {{"type", "chat.message"}, {"data", QJsonObject{{"project_id", "p1"}, {"org_id", "o1"}, {"message", m}}}};
}

// Both wait in an event loop that sleeps between events, so that the main thread's CPU clock
// counts the client's work, not the waiting.
template<class F>
bool waitFor(F done, int ms = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Counts {
    int reads = 0, rooms = 0, badges = 0, all = 0;
};

Counts counts(ThreadedServer& live)
{
    return live.call([](test::TestServer& s) {
        return Counts{s.count("POST", kRead), s.count("GET", kRooms), s.count("GET", kBadges),
                      int(s.requests().size())};
    });
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::prepareWidgets();
    const clockid_t mainClock = threadClock();

    ThreadedServer live;
    const QJsonObject room = page();
    live.call([&](test::TestServer& s) {
        s.on("GET", kMessages, test::Reply::json(room));
        s.on("POST", kRead, test::Reply::json(QJsonObject{}));
        const QJsonObject org{{"org", "o1"}, {"title", "Acme"}, {"unread", 0}};
        const QJsonObject p1{{"org", "o1"},
                             {"project", QJsonObject{{"id", "p1"}, {"name", "Roof works"}, {"color", "#4F7CAC"}}},
                             {"title", "Roof works"},
                             {"unread", 3},
                             {"last_message", message(kRoom)}};
        const QJsonObject p2{{"org", "o1"},
                             {"project", QJsonObject{{"id", "p2"}, {"name", "Kitchen"}, {"color", "#AC4F7C"}}},
                             {"title", "Kitchen"},
                             {"unread", 2}};
        s.on("GET", kRooms, test::Reply::json(QJsonArray{p1, org, p2})); // the first one opens
        s.on("GET", kBadges, test::Reply::json(QJsonObject{{"chat", 5}}));
        // The session the side bar shows.
        const QString stamp = "2024-03-01T09:00:00Z";
        s.on("GET", "/api/v1/me/",
             test::Reply::json(QJsonObject{
                 {"id", "u1"}, {"email", "u1@x.example"}, {"full_name", "Zia Rao"}, {"created_at", stamp}}));
        s.on("GET", "/api/v1/orgs/",
             test::Reply::json(
                 QJsonArray{QJsonObject{{"id", "o1"}, {"name", "Acme"}, {"my_role", "owner"}, {"created_at", stamp}}}));
        s.on("GET", "/api/v1/orgs/my-join-requests/", test::Reply::json(QJsonArray{}));
    });

    QTemporaryDir dir;
    platform::state::Container box(std::vector<platform::state::Override>{
        serverProvider.overrideWithValue(live.base()),
        tokenStoreProvider.overrideWithValue(
            std::shared_ptr<TokenStore>(std::make_shared<test::MemoryTokenStore>("a1", "r1"))),
        orgIdProvider.overrideWithValue(QString("o1")),
        myIdProvider.overrideWithValue(QString("u1")),
        prefsProvider.overrideWithValue(Prefs::openFile(dir.filePath("prefs.ini"))),
    });
    platform::state::ContainerScope scope(box);
    bench::loadApi(*box.read(apiProvider));
    box.read(realtimeProvider)->start();
    waitFor([&] { return box.read(realtimeProvider)->connected(); });

    // What a shell shows beside the tab: the badge counts.
    platform::state::Subscription badges =
        box.listen(badgesProvider, [](const platform::state::Async<api::models::Badges>&) {});

    platform::router::RouterConfig config{
        .routes = {platform::router::Route{
            .path = "/chat",
            .builder = [](const platform::router::RouteState&) { return new screens::chat::ChatRoomsScreen; }}},
        .initialLocation = "/chat",
        .presenter = std::make_shared<WidePresenter>()};
    auto router = std::make_shared<platform::router::Router>(std::move(config));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(router->root());
    window.resize(1280, 800);
    window.show();

    screens::chat::ChatPane* pane = nullptr;
    const bool opened = waitFor([&] {
        pane = window.findChild<screens::chat::ChatPane*>();
        return pane && pane->madeCount() > 0 && window.findChild<QWidget*>("chat.roomInfo");
    });
    if (!opened || !waitFor([&] { return counts(live).reads >= 1; })) {
        std::printf("the room did not open (%s)\n",
                    !pane                        ? "no pane"
                        : pane->madeCount() == 0 ? "no message shown"
                        : opened                 ? "no read mark"
                                                 : "no room panel");
        return 1;
    }
    pause(500); // the opening settles: its mark, the list, the panel
    const Counts before = counts(live);

    // 20 a second; the main thread's CPU clock read at each send.
    std::vector<double> perMessage;
    double lastCpu = cpuMs(mainClock);
    const double startCpu = lastCpu;
    QElapsedTimer wall;
    wall.start();
    int sent = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = cpuMs(mainClock);
        if (sent > 0)
            perMessage.push_back(now - lastCpu);
        lastCpu = now;
        if (sent == kLive) {
            tick.stop();
            return;
        }
        const QJsonObject notice = liveMessage(kRoom + 1 + sent++);
        live.post([notice](test::TestServer& s) { s.send(notice); });
    });
    // A loop that sleeps between events: a polling wait would count its own spinning.
    QEventLoop flood;
    QObject::connect(
        &tick, &QTimer::timeout, &flood,
        [&] {
            if (!tick.isActive())
                flood.quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(60000, &flood, &QEventLoop::quit);
    tick.start(kGapMs);
    flood.exec();
    const double floodMs = double(wall.nsecsElapsed()) / 1e6;
    const double floodCpu = cpuMs(mainClock) - startCpu;
    const bool allThere = waitFor([&] { return pane->messageWidget(QString("m%1").arg(kRoom + kLive)) != nullptr; });
    pause(2500); // the last read mark comes at the end of its pause
    const Counts after = counts(live);

    std::sort(perMessage.begin(), perMessage.end());
    const auto at = [&](double q) {
        return perMessage.empty() ? 0.0 : perMessage[size_t(q * double(perMessage.size() - 1))];
    };
    std::printf(
        "live messages into the open room of %d (wide tab at 1280x800: rooms, pane, room info; %d messages, one every %d ms)%s\n",
        kRoom, kLive, kGapMs, allThere ? "" : "; NOT all shown");
    std::printf("  main thread per message: median %.2f ms (target <= 4), p90 %.2f ms, worst %.2f ms\n", at(0.5),
                at(0.9), at(1.0));
    std::printf("  flood of 20 a second: %.1f %% of a core on the main thread (target < 15 %%)\n",
                100.0 * floodCpu / floodMs);
    const int requests = after.all - before.all;
    std::printf(
        "  requests per message: %.2f in all (target <= 1): read marks %d, room list fetched %d, badges fetched %d "
        "(target 0 and 0)\n",
        double(requests) / kLive, after.reads - before.reads, after.rooms - before.rooms, after.badges - before.badges);
    badges.close();
    return 0;
}

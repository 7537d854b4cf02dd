// The sync hub: the gathering window, the event-to-topics table, pop-ups, listeners, and the
// road from a live frame on the test server's WebSocket to a provider fetching again.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <map>

#include "core/alarms.h"
#include "core/api.h"
#include "core/realtime.h"
#include "core/sync.h"
#include "platform/notify/notifier.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/theme.h"

using namespace core;

namespace {

// Drives the sync hub through a real state container, with a test server behind the realtime
// connection. A test hands the hub topics or events directly, or sends a frame over the server's
// socket; the hub gathers topics for a short window, then raises the tick of each, and providers
// that follow those topics run again. This map counts the runs per topic string and outlives a
// single test, so the fixture clears it each time. Flushes come later than the call that causes
// them, so tests wait for a condition first and often settle a little longer to catch a run too
// many.
std::map<QString, int> runs;

// A fetching provider stand-in: follows the topics of its argument (comma-separated) and
// counts its runs. "-" follows nothing.
const auto watcherProvider =
    platform::state::family<int, QString>(platform::state::autoDispose, [](platform::state::Ref& ref, QString topics) {
        // "-" still counts its run below but registers no topic, which makes it the control case:
        // a resync must leave its count at 1.
        if (topics != "-")
            SyncRef::refreshOn(ref, topics.split(',', Qt::SkipEmptyParts));
        // The first watch gives 1, so a count of 2 in a test means exactly one refresh since then.
        return ++runs[topics];
    });

// Keeps the notices in memory so a test can compare their title, body and payload.
class RecordingNotifier : public platform::notify::Notifier {
public:
    QCoro::Task<bool> init() override { co_return true; }
    QCoro::Task<void> show(platform::notify::Notice notice) override
    {
        shown.append(notice);
        co_return;
    }
    QList<platform::notify::Notice> shown;
};

class Hub : public ::testing::Test {
protected:
    // Built from the bottom up: the api, the realtime connection on it, the container, then the
    // hub read from that container. A failed ASSERT here ends the set-up, and the test body is not
    // run.
    void SetUp() override
    {
        platform::time::setScale(0.25); // an 80 ms window -> 20 ms
        runs.clear();
        _api = std::make_shared<Api>(_server.base(), std::make_shared<test::MemoryTokenStore>("a1", "r1"));
        ASSERT_TRUE(test::run(_api->load()).ok());
        _rt = std::make_shared<Realtime>(_api);
        // The override goes in as the container is made, before the hub is read, so the hub
        // listens to the same _rt that the tests start and emit on.
        _c = std::make_unique<platform::state::Container>(
            std::vector<platform::state::Override>{realtimeProvider.overrideWithValue(_rt)});
        _hub = _c->read(syncHubProvider);
        // A component: every rebuild watches again what it shows.
        _view = std::make_unique<platform::state::ConsumerRef>(*_c, nullptr, [this] {
            for (const QString& topics : _watched)
                _view->watch(watcherProvider(topics));
        });
    }

    // Users go before what they use: the view refers to the container, and the container's
    // override holds _rt. After a set-up that stopped early some pointers are null, and resetting
    // those does nothing. The time scale is shared by the whole process, so it goes back to 1.0
    // for the tests that follow.
    void TearDown() override
    {
        _view.reset();
        _hub.reset();
        _c.reset();
        _rt.reset();
        platform::time::setScale(1.0);
    }

    // Reads the tick without watching it from the view, so asking does not add to the run counts.
    int tick(const QString& topic) { return _c->read(tickProvider(topic)); }
    // The topic string is remembered for later rebuilds and watched at once, so the provider's
    // first run happens here, before anything is announced.
    void watch(const QString& topics)
    {
        _watched << topics;
        _view->watch(watcherProvider(topics));
    }

    // Declared first and therefore destroyed last, after the api that points at its address.
    test::TestServer _server;
    std::shared_ptr<Api> _api;
    std::shared_ptr<Realtime> _rt;
    std::unique_ptr<platform::state::Container> _c;
    std::shared_ptr<SyncHub> _hub;
    std::unique_ptr<platform::state::ConsumerRef> _view;
    QStringList _watched;
};

LiveEvent ev(const QString& type, const QJsonObject& data = {}) { return LiveEvent{type, data}; }

} // namespace

TEST_F(Hub, OneFlushBumpsEachGatheredTopicOnceAndRunsEachProviderOnce)
{
    watch("tasks,project:7");
    watch("project:7");
    watch("purchases");
    // Both calls fall into one window, so "tasks" is announced twice but its tick rises once.
    _hub->changed({"tasks"});
    _hub->changed({"tasks", "project:7"});
    ASSERT_TRUE(test::waitUntil([&] { return tick("tasks") == 1; }));
    // The wait above ends at the first bump. 40 ms is twice the 20 ms window, long enough for a
    // wrong second flush to show up in the counts.
    test::settle(40);
    EXPECT_EQ(tick("tasks"), 1);
    EXPECT_EQ(tick("project:7"), 1);
    EXPECT_EQ(runs["tasks,project:7"], 2); // watches both bumped topics: one run more
    EXPECT_EQ(runs["project:7"], 2);
    EXPECT_EQ(runs["purchases"], 1);
}

TEST_F(Hub, TheWindowRunsFromTheFirstAnnouncement)
{
    // Announcing more often than the window lasts: a window restarted by each announcement
    // would never close while they go on.
    int announced = 0;
    // Each turn waits about 2 ms against a 20 ms window, so the flush is due after roughly ten
    // turns. If every call restarted the window, the tick would stay 0 until the limit of 300
    // stops the loop and fails the last check.
    while (tick("quotations") == 0 && announced < 300) {
        _hub->changed({"quotations"});
        ++announced;
        test::settle(2);
    }
    EXPECT_EQ(tick("quotations"), 1);
    EXPECT_LT(announced, 300);
}

TEST_F(Hub, AnExpectedEchoAnnouncesNothingOnceAndOnlyWhileItIsFresh)
{
    watch("chat");
    // The expectation is held by event type, not by topic: "chat.changed" also announces "chat",
    // yet it neither is swallowed nor uses the expectation up.
    _hub->expectEcho("chat.read");
    _hub->onEvent(ev("chat.changed")); // another type: announced
    ASSERT_TRUE(test::waitUntil([&] { return tick("chat") == 1; }));
    _hub->onEvent(ev("chat.read")); // the echo: nothing
    test::settle(40);
    EXPECT_EQ(tick("chat"), 1);
    _hub->onEvent(ev("chat.read")); // the next one is news again
    ASSERT_TRUE(test::waitUntil([&] { return tick("chat") == 2; }));

    // An echo that does not come in time is no longer waited for.
    platform::time::setScale(0.005);
    _hub->expectEcho("chat.read");
    // 10000 ms at scale 0.005 is 50 ms, and the extra 50 ms carries the wait past the end of the
    // expectation.
    test::settle(platform::time::msInt(10000) + 50);
    _hub->onEvent(ev("chat.read"));
    EXPECT_TRUE(test::waitUntil([&] { return tick("chat") == 3; }));
    // One run from the first watch and one for each of the three bumps; the swallowed echo added
    // none.
    EXPECT_TRUE(test::waitUntil([&] { return runs["chat"] == 4; }));
}

TEST_F(Hub, AllReachesEveryProviderThatFollowsTopics)
{
    watch("purchases");
    watch("-");
    // "resync" stands for the topic "all", so "purchases" is refreshed without being named.
    _hub->onEvent(ev("resync"));
    ASSERT_TRUE(test::waitUntil([&] { return runs["purchases"] == 2; }));
    test::settle(40);
    EXPECT_EQ(runs["purchases"], 2);
    EXPECT_EQ(runs["-"], 1);
}

TEST_F(Hub, DisposeDropsPendingTopicsAndStopsListening)
{
    // The window is still open when dispose() comes, so "tasks" is pending at that moment.
    _hub->changed({"tasks"});
    _hub->dispose();
    // Emitted on the realtime object instead of passed to onEvent(), because it is the hub's
    // subscription that must be gone. The 60 ms after it cover three windows.
    emit _rt->events(ev("project.changed", {{"project_id", "p1"}}));
    test::settle(60);
    EXPECT_EQ(tick("tasks"), 0);
    EXPECT_EQ(tick("projects"), 0);
}

TEST(SyncTopics, EveryEventTypeAnnouncesItsTopics)
{
    // Holds every id at once, so a row shows which of them its type uses: "purchase.changed" takes
    // the purchase and the project and ignores the task, quotation and user.
    const QJsonObject ids{
        {"task_id", "t1"}, {"project_id", "p1"}, {"purchase_id", "b1"}, {"quotation_id", "q1"}, {"user_id", "u1"}};
    // An id counts only as non-empty text: an empty task_id and a project_id of 7 leave just
    // "tasks". The order within a row matters, since QStringList compares element by element.
    const struct {
        const char* type;
        QJsonObject data;
        QStringList topics;
    } cases[] = {
        {"resync", {}, {"all"}},
        {"task.changed", ids, {"tasks", "task:t1", "project:p1"}},
        {"task.changed", {{"task_id", "t1"}}, {"tasks", "task:t1"}},
        {"task.changed", {{"task_id", ""}, {"project_id", 7}}, {"tasks"}},
        {"task.deleted", ids, {"tasks", "task:t1", "project:p1"}},
        {"comment.added", {{"project_id", "p1"}}, {"tasks", "project:p1"}},
        {"project.changed", ids, {"projects", "project:p1"}},
        {"project.changed", {}, {"projects"}},
        {"purchase.changed", ids, {"purchases", "purchase:b1", "project:p1"}},
        {"purchase.changed", {{"project_id", "p1"}}, {"purchases", "project:p1"}},
        {"quotation.changed", ids, {"quotations", "quotation:q1"}},
        {"expense.changed", ids, {"expenses"}},
        {"notification.new", ids, {"inbox"}},
        {"notifications.read", {}, {"inbox"}},
        {"chat.message", ids, {}}, // the chat follower applies it to the rooms and the badge
        {"chat.changed", {}, {"chat"}},
        {"chat.read", {}, {"chat"}},
        {"membership.changed", ids, {"org"}},
        {"meeting.changed", ids, {}},
        {"ready", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncHub::topicsFor(ev(c.type, c.data)), c.topics)
            << c.type << " " << ev(c.type, c.data).toString().toStdString();
}

TEST_F(Hub, ListenersHearEveryEventAfterItsTopicsWereAnnounced)
{
    // The list and both ids are captured by reference, so the first listener sees the value that
    // second receives further down, before any event is sent.
    QStringList heard;
    std::uint64_t second = 0;
    std::uint64_t late = 0;
    _hub->addListener([&](const LiveEvent& e) {
        heard << "first:" + e.type;
        if (e.type == "chat.read") {
            // Changes the set of listeners while the hub is going through it. The removed one must
            // not be called even for this event, the added one must wait for the next, and the
            // third must not be skipped.
            _hub->removeListener(second);
            late = _hub->addListener([&](const LiveEvent& e2) { heard << "late:" + e2.type; });
        }
    });
    second = _hub->addListener([&](const LiveEvent& e) { heard << "second:" + e.type; });
    _hub->addListener([&](const LiveEvent& e) { heard << "third:" + e.type; });

    _hub->onEvent(ev("meeting.changed")); // announces nothing, still heard
    _hub->onEvent(ev("resync"));
    _hub->onEvent(ev("chat.read"));
    _hub->onEvent(ev("task.changed"));
    EXPECT_EQ(heard,
              (QStringList{"first:meeting.changed", "second:meeting.changed", "third:meeting.changed", "first:resync",
                           "second:resync", "third:resync",
                           // second was removed during this event: no call after that
                           "first:chat.read", "third:chat.read",
                           // late was added during the previous one
                           "first:task.changed", "third:task.changed", "late:task.changed"}));
    _hub->removeListener(late);
}

TEST_F(Hub, AListenerThatThrowsDoesNotStopTheOthers)
{
    int after = 0;
    // Registered first, so the counter below reaches 1 only if the hub catches the exception and
    // goes on to the next listener.
    _hub->addListener([](const LiveEvent&) { throw std::runtime_error("listener failed"); });
    _hub->addListener([&](const LiveEvent&) { ++after; });
    _hub->onEvent(ev("chat.read"));
    EXPECT_EQ(after, 1);
}

TEST_F(Hub, PopsUpOnlyANoticeThatAsksForIt)
{
    auto notifier = std::make_shared<RecordingNotifier>();
    // Pop-ups now end in the recorder, and support is forced on so the outcome does not depend on
    // the machine. Both settings reach beyond this test and are put back at its end.
    resetAlarms(notifier);
    setPopupsSupported(true);
    const QJsonObject task{
        {"title", "Tiles arrived"}, {"body", "At the site gate"}, {"target_type", "task"}, {"target_id", "t9"}};
    // Only a JSON true asks for a pop-up; the text "true" and the number 1 do not. The payload is
    // filled only for a task target whose id is text, so the id 9 gives an empty one, while a
    // title of 5 and a body of true are still turned into text.
    const struct {
        const char* name;
        QJsonObject data;
        bool shown;
        const char* title;
        const char* body;
        const char* payload;
    } cases[] = {
        {"task notice", {{"pop", true}, {"notification", task}}, true, "Tiles arrived", "At the site gate", "t9"},
        {"pop false", {{"pop", false}, {"notification", task}}, false, "", "", ""},
        {"pop missing", {{"notification", task}}, false, "", "", ""},
        {"pop as text", {{"pop", "true"}, {"notification", task}}, false, "", "", ""},
        {"pop as 1", {{"pop", 1}, {"notification", task}}, false, "", "", ""},
        {"notification not an object", {{"pop", true}, {"notification", "Tiles arrived"}}, false, "", "", ""},
        {"project target",
         {{"pop", true},
          {"notification", QJsonObject{{"title", "Plan"}, {"target_type", "project"}, {"target_id", "p1"}}}},
         true,
         "Plan",
         "",
         ""},
        {"numeric target id",
         {{"pop", true},
          {"notification", QJsonObject{{"title", 5}, {"body", true}, {"target_type", "task"}, {"target_id", 9}}}},
         true,
         "5",
         "true",
         ""},
        {"nothing in it", {{"pop", true}, {"notification", QJsonObject{}}}, true, "", "", ""},
    };
    for (const auto& c : cases) {
        notifier->shown.clear();
        const int inbox = tick("inbox");
        _hub->onEvent(ev("notification.new", c.data));
        // Each one announces "inbox", popped up or not (how many gathered bumps that makes
        // depends on the machine's pace, so each case waits for its own).
        ASSERT_TRUE(test::waitUntil([&] { return tick("inbox") > inbox; })) << c.name;
        if (!c.shown) {
            // The "inbox" bump has already arrived; this leaves a moment for a pop-up that should
            // not come.
            test::settle(5);
            EXPECT_TRUE(notifier->shown.isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(test::waitUntil([&] { return notifier->shown.size() == 1; })) << c.name;
        EXPECT_EQ(notifier->shown[0].title, c.title) << c.name;
        EXPECT_EQ(notifier->shown[0].body, c.body) << c.name;
        EXPECT_EQ(notifier->shown[0].payload, c.payload) << c.name;
    }
    setPopupsSupported(std::nullopt);
    resetAlarms();
}

TEST_F(Hub, ALiveFrameMakesTheProvidersOfItsTopicsFetchAgain)
{
    // Plays the server's side of the handshake: an "auth" frame is answered with "ready" on the
    // same connection. That "ready" must not reach the listeners, as the two lists further down
    // show.
    _server.onFrame([](test::TestServer& s, int index, const QString& frame) {
        if (QJsonDocument::fromJson(frame.toUtf8()).object().value("type") == "auth")
            s.send(QJsonObject{{"type", "ready"}}, index);
    });
    QStringList streamed;
    auto sub =
        _c->listen(liveEventsProvider, [&](const platform::state::Async<LiveEvent>& e) { streamed << e.value().type; });
    QStringList heard;
    _hub->addListener([&](const LiveEvent& e) { heard << e.type; });
    watch("task:t1");
    watch("project:p1");
    watch("purchases");

    _rt->start();
    ASSERT_TRUE(test::waitUntil([&] { return _rt->connected(); }));
    const QJsonObject notice{{"type", "task.changed"}, {"data", QJsonObject{{"task_id", "t1"}, {"project_id", "p1"}}}};
    _server.send(notice);
    _server.send(notice); // a burst of the same notice: still one run each
    // Both frames are gathered in one window, so each count goes from 1 to 2 and not to 3.
    ASSERT_TRUE(test::waitUntil([&] { return runs["task:t1"] == 2 && runs["project:p1"] == 2; }));
    test::settle(40);
    EXPECT_EQ(runs["task:t1"], 2);
    EXPECT_EQ(runs["project:p1"], 2);
    EXPECT_EQ(runs["purchases"], 1);
    EXPECT_EQ(tick("tasks"), 1);
    EXPECT_EQ(heard, (QStringList{"task.changed", "task.changed"}));
    EXPECT_EQ(streamed, (QStringList{"task.changed", "task.changed"})); // equal events each count

    // Back after a loss: the resync reaches every provider that follows topics.
    _server.drop();
    // The client has to connect again by itself first, hence the longer limit. No resync was heard
    // after the first connection, only after this loss.
    ASSERT_TRUE(test::waitUntil([&] { return runs["purchases"] == 2; }, 5000));
    EXPECT_EQ(heard.last(), "resync");
    // Stopped before the test returns, because the callbacks write to local lists that end with
    // it.
    _rt->stop();
    sub.close();
}

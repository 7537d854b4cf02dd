// From a change notice on the server's WebSocket to the requests it causes, through the real
// parts: Realtime -> SyncHub -> tick counters -> providers -> Api -> the loopback server.
#include "data/providers/fixture.h"
#include "data/reads/buying.h"
#include "data/reads/mine.h"
#include "data/reads/org.h"
#include "data/reads/people.h"
#include "data/reads/project.h"
#include "data/reads/quotations.h"
#include "data/reads/tasks.h"

#include <map>

using namespace core;
using namespace data::reads;

using namespace providertest;
using test::Reply;

namespace {

// One provider under test. The two functions hide the provider's own type, so that providers of
// different types can stand in one list.
struct Watched {
    QString path; // after "/api/v1"
    std::function<void(platform::state::ConsumerRef&)> watch;
    std::function<bool(platform::state::Container&)> loading;
};

template<class P>
Watched watched(QString path, const P& provider)
{
    // Both functions hold a copy of this view, so what is watched and what is asked for its
    // loading state are the same.
    const auto view = viewOf(provider);
    return {std::move(path), [view](platform::state::ConsumerRef& c) { c.watch(view); },
            [view](platform::state::Container& c) { return c.read(view).isLoading(); }};
}

QJsonObject notice(const QString& type, const QJsonObject& data = {}) { return {{"type", type}, {"data", data}}; }

// Watches twelve providers at once as a screen would, lets them load, and then lets each test
// compare the requests counted before and after a cause.
class LiveToRequests : public Fixture {
protected:
    // The hub's 80 ms window becomes 20 ms; the first reconnection comes after 250 ms.
    LiveToRequests() : Fixture(0.25) {}

    void SetUp() override
    {
        Fixture::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp, so the failure is checked here
        // before _box is used.
        if (HasFatalFailure())
            return;
        // The result is dropped: the read is made for its effect, before anything is watched.
        _box->read(syncHubProvider);

        QJsonObject work{{"summary", QJsonObject()}};
        for (const char* k :
             {"todo", "in_progress", "on_hold", "waiting_approval", "to_approve", "assigned_by_me", "declined"})
            work.insert(k, QJsonObject());
        const QJsonObject page{{"results", QJsonArray()}};
        const std::pair<const char*, QJsonValue> replies[] = {
            {"/tasks/t1/", taskJson()},
            {"/tasks/t1/comments/", page},
            {"/projects/p1/", projectJson()},
            {"/projects/p2/steps/", QJsonArray()},
            {"/orgs/o1/projects/", page},
            {"/orgs/o1/purchases/", page},
            {"/purchases/u1/", stamped({{"requested_by", QJsonObject()}})},
            {"/quotations/q1/", stamped({{"created_by", QJsonObject()}})},
            {"/orgs/o1/members/", QJsonArray()},
            {"/me/notifications/", QJsonObject()},
            {"/me/notification-settings/", QJsonObject()},
            {"/me/work/", work},
        };
        // The replies must be in place before watchAll below, which sets off the first requests.
        for (const auto& [path, reply] : replies)
            _server.on("GET", QString("/api/v1") + path, Reply::json(reply));

        // Each path must be the one its provider really asks for: counts() looks the requests up
        // by it, and a wrong path would stay at zero.
        _screens = {
            watched("/tasks/t1/", taskProvider("t1")),
            watched("/tasks/t1/comments/", taskCommentsProvider("t1")),
            watched("/projects/p1/", projectProvider("p1")),
            watched("/projects/p2/steps/", stepsProvider("p2")),
            watched("/orgs/o1/projects/", projectsProvider("active")),
            watched("/orgs/o1/purchases/", purchasesProvider("")),
            watched("/purchases/u1/", purchaseProvider("u1")),
            watched("/quotations/q1/", quotationProvider("q1")),
            watched("/orgs/o1/members/", membersProvider),
            watched("/me/notifications/", inboxProvider),
            watched("/me/notification-settings/", notificationSettingsProvider),
            watched("/me/work/", myWorkProvider),
        };
        // The callback needs the ConsumerRef that is still being constructed, so it reaches it
        // through a shared slot that is filled right after.
        auto self = std::make_shared<platform::state::ConsumerRef*>();
        _screen = std::make_unique<platform::state::ConsumerRef>(*_box, nullptr, [self, this] { watchAll(**self); });
        *self = _screen.get();
        watchAll(*_screen);
        // Twelve requests, then no provider loading: the tests start from rest, so a late first
        // load is not taken for a refetch.
        ASSERT_TRUE(_server.waitForRequests(int(_screens.size())));
        ASSERT_TRUE(quiet());
    }

    void TearDown() override
    {
        // The screen's ConsumerRef was built on *_box, so it goes before the base tears down.
        _screen.reset();
        Fixture::TearDown();
    }

    void watchAll(platform::state::ConsumerRef& c)
    {
        for (const Watched& w : _screens)
            w.watch(c);
    }

    std::map<QString, int> counts() const
    {
        std::map<QString, int> out;
        for (const Watched& w : _screens)
            out[w.path] = _server.count("GET", "/api/v1" + w.path);
        return out;
    }

    // Waits until no watched provider is loading; false when the wait runs out. It reads the views
    // and does not watch them, so asking adds no listener.
    bool quiet()
    {
        return test::waitUntil([&] {
            for (const Watched& w : _screens)
                if (w.loading(*_box))
                    return false;
            return true;
        });
    }

    // After `cause`, exactly the providers of `refetched` sent one new request each.
    void expectRefetch(const std::function<void()>& cause, const QStringList& refetched)
    {
        const auto before = counts();
        cause();
        // A listed path that stood at 1 must reach 2, and one that is not listed must stay at 1.
        // Starting from a copy of all counts makes an unwanted request fail as well as a lacking
        // one.
        std::map<QString, int> want = before;
        for (const QString& p : refetched)
            ++want[p];
        // The counts may match for a moment on the way to a second, unwanted request, so they are
        // compared again after the pause below.
        EXPECT_TRUE(test::waitUntil([&] { return counts() == want; }));
        ASSERT_TRUE(quiet());
        test::settle(100); // five gathering windows: anything more would be here by now
        // Compared path by path this time, so that a failure names the provider that asked too
        // often or not at all.
        for (const Watched& w : _screens)
            EXPECT_EQ(counts()[w.path], want[w.path]) << w.path.toStdString();
    }

    std::vector<Watched> _screens;
    std::unique_ptr<platform::state::ConsumerRef> _screen;
};

TEST_F(LiveToRequests, EachNoticeRefetchesExactlyTheProvidersOfItsTopics)
{
    // The providers with live topics hold them on the WebSocket.
    EXPECT_TRUE(test::waitUntil([&] {
        return topicFrames() == QStringList{"subscribe task:t1", "subscribe project:p2"};
    }));

    struct Case {
        const char* name;
        QList<QJsonObject> frames; // sent together
        QStringList refetched;
    };
    // The two lists that both task cases expect besides the task's and the project's own requests.
    const QStringList byTasks{"/orgs/o1/projects/", "/me/work/"};
    const Case cases[] = {
        {"a task of a project changed",
         {notice("task.changed", {{"task_id", "t1"}, {"project_id", "p1"}})},
         QStringList{"/tasks/t1/", "/tasks/t1/comments/", "/projects/p1/"} + byTasks},
        {"a burst about one task costs one request each",
         {notice("task.changed", {{"task_id", "t1"}}),
          notice("comment.added", {{"task_id", "t1"}, {"project_id", "p1"}}),
          notice("task.changed", {{"task_id", "t1"}, {"project_id", "p1"}})},
         QStringList{"/tasks/t1/", "/tasks/t1/comments/", "/projects/p1/"} + byTasks},
        {"a purchase of another project",
         {notice("purchase.changed", {{"purchase_id", "u1"}, {"project_id", "p2"}})},
         {"/purchases/u1/", "/orgs/o1/purchases/", "/projects/p2/steps/"}},
        {"a quotation names a project it does not refresh",
         {notice("quotation.changed", {{"quotation_id", "q1"}, {"project_id", "p1"}})},
         {"/quotations/q1/"}},
        {"a project changed",
         {notice("project.changed", {{"project_id", "p2"}})},
         {"/projects/p2/steps/", "/orgs/o1/projects/", "/quotations/q1/"}},
        {"a membership changed", {notice("membership.changed", {{"user_id", "u9"}})}, {"/orgs/o1/members/"}},
        {"notices were read", {notice("notifications.read")}, {"/me/notifications/"}},
        {"a notice of a kind nobody follows", {notice("chat.read"), notice("weather.changed")}, {}},
    };
    // The cases share one fixture and the counts keep growing; expectRefetch measures each case
    // from its own start, so their order does not matter to the numbers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefetch(
            [&] {
                // Sent in one go, without a turn of the event loop between them, so that a burst
                // falls into one gathering window.
                for (const QJsonObject& f : c.frames)
                    _server.send(f);
            },
            c.refetched);
    }
}

TEST_F(LiveToRequests, AConnectionBackAfterALossRefetchesEverythingButTheSettings)
{
    // What was missed while the connection was down is unknown, so the expected list is all the
    // watched paths but one.
    QStringList all;
    for (const Watched& w : _screens)
        if (w.path != "/me/notification-settings/")
            all.append(w.path);

    expectRefetch([&] { _server.drop(); }, all);
    // The first connection and the one made after the drop; a third would mean that it was lost
    // again.
    EXPECT_EQ(_server.wsCount(), 2);
    EXPECT_TRUE(_live->connected());
    // The held topics went out again on the new connection.
    const QStringList again = topicFrames().mid(2);
    // The first two frames belong to the old connection and are skipped; the new one must bring
    // the same two topics in the same order, and no more.
    EXPECT_EQ(again, (QStringList{"subscribe task:t1", "subscribe project:p2"}));
}

} // namespace

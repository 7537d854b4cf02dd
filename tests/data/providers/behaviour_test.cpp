// What the table does not show: the step's late topic, overlapping and abandoned runs, the
// derived providers, Doing, loadMembers, periods and identifiers that carry reserved characters.
#include "fixture.h"

#include "api/models/replies.h"
#include "data/doing.h"
#include "data/reads/buying.h"
#include "data/reads/common.h"
#include "data/reads/derived.h"
#include "data/reads/people.h"
#include "data/reads/project.h"
#include "data/reads/tasks.h"
#include "data/request.h"

using namespace core;
using namespace data;
using namespace data::reads;

using namespace providertest;
using test::Reply;

namespace {

// Stands in for screens. A test holds a watcher to keep a provider alive, bumps topics, and then
// reads the state from the container or counts the requests that reached the server.
class Behaviour : public Fixture {
protected:
    // Watches `view` until destroyed; `seen` gets the value of every build.
    template<class P>
    std::unique_ptr<platform::state::ConsumerRef> watcher(const P& provider,
                                                          std::function<void(const typename P::Value&)> seen = {})
    {
        // The view is made once and shared by every build, so each rebuild watches the same thing.
        const auto view = viewOf(provider);
        // The callback needs the ConsumerRef, but the ConsumerRef takes the callback in its
        // constructor. This holder starts as null and is filled once the object exists; the
        // callback shares ownership of it.
        auto self = std::make_shared<platform::state::ConsumerRef*>();
        auto build = [self, view, seen] {
            const auto v = (*self)->watch(view);
            if (seen)
                seen(v);
        };
        auto c = std::make_unique<platform::state::ConsumerRef>(*_box, nullptr, build);
        *self = c.get();
        // The first build is run by hand and must come after the holder is filled, since it
        // dereferences it. Later builds come through the callback.
        build();
        return c;
    }

    // Takes the path without "/api/v1", unlike _server.on and waitForRequests, which need it in
    // full.
    int sent(const QString& path) const { return _server.count("GET", "/api/v1" + path); }
};

QJsonObject stepJson(const QString& project) { return test::stepJson("s1", {{"project", project}}); }

TEST_F(Behaviour, StepFollowsItsProjectOnlyFromASuccessfulReply)
{
    // The replies are used one per request: a failure, a success held back for 150 ms to leave
    // time to look at the topics, and an immediate one for the last refetch.
    _server.on("GET", "/api/v1/steps/s1/",
               {Reply::error(500, "Broken."), Reply::json(stepJson("p9")).after(150), Reply::json(stepJson("p9"))});
    auto step = watcher(stepProvider("s1"));
    const auto state = [&] { return _box->read(stepProvider("s1")); };

    // The first request fails: no live topic, and its project's topic starts nothing.
    ASSERT_TRUE(test::waitUntil([&] { return state().hasError(); }));
    bump("project:p9");
    turn();
    // Had the failed run followed the project, the bump would have started another request and the
    // state would be loading.
    EXPECT_FALSE(state().isLoading());
    EXPECT_TRUE(_live->topics().isEmpty());

    // A bump it followed from the start runs it again; the topic is taken once the reply is in.
    bump("purchases");
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/steps/s1/", 2));
    // Ends well inside the 150 ms delay, so the topics are checked while the second request is
    // still unanswered.
    test::settle(30);
    EXPECT_TRUE(_live->topics().isEmpty()) << "held before the reply came";
    ASSERT_TRUE(test::waitUntil([&] { return state().hasValue() && !state().isLoading(); }));
    EXPECT_EQ(_live->topics(), QStringList{"project:p9"});
    EXPECT_TRUE(test::waitUntil([&] { return topicFrames() == QStringList{"subscribe project:p9"}; }));

    // From then on the project's topic fetches it again.
    bump("project:p9");
    // The count alone rises as soon as the request arrives; the second condition also waits for
    // its reply to be taken in.
    EXPECT_TRUE(test::waitUntil([&] { return sent("/steps/s1/") == 3 && !state().isLoading(); }));
    // Compared as a whole list, so the rerun must neither lose the topic nor hold a second one.
    EXPECT_EQ(_live->topics(), QStringList{"project:p9"});

    step.reset();
    // Disposal comes at the end of the turn, so the topic is not yet given up right after the
    // reset.
    test::settle(20);
    EXPECT_TRUE(_live->topics().isEmpty());
    EXPECT_EQ(topicFrames().last(), "unsubscribe project:p9");
    EXPECT_EQ(sent("/steps/s1/"), 3);
}

TEST_F(Behaviour, ATickDuringARequestRunsAgainAndOnlyTheLatestReplyCounts)
{
    // The first reply is slow and the second immediate, so they come back in the reverse order of
    // their requests.
    _server.on("GET", "/api/v1/tasks/t1/",
               {Reply::json(taskJson({{"title", "first"}})).after(150), Reply::json(taskJson({{"title", "second"}}))});
    QStringList shown;
    auto task = watcher(taskProvider("t1"), [&](const platform::state::Async<api::models::TaskDetail>& a) {
        if (a.hasValue())
            shown.append(a.value().title);
    });
    // Waits until the first request has taken the slow reply; only then does the bump make an
    // overlapping one.
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/tasks/t1/", 1));
    bump("task:t1");
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/tasks/t1/", 2));
    ASSERT_TRUE(test::waitUntil([&] { return _box->read(taskProvider("t1")).hasValue(); }));
    test::settle(200); // the first reply arrives meanwhile
    const auto a = _box->read(taskProvider("t1"));
    EXPECT_EQ(a.value().title, "second");
    EXPECT_FALSE(a.isLoading());
    // Checks every build and not just the final state: "first" appearing even briefly would leave
    // a second entry here.
    EXPECT_EQ(shown, QStringList{"second"});
    EXPECT_EQ(sent("/tasks/t1/"), 2);
}

TEST_F(Behaviour, AnInstanceLeftDuringItsRequestIsGoneAndTheNextWatcherFetchesAnew)
{
    _server.on("GET", "/api/v1/tasks/t1/",
               {Reply::json(taskJson({{"title", "late"}})).after(150), Reply::json(taskJson({{"title", "fresh"}}))});
    QStringList shown;
    const auto keep = [&](const platform::state::Async<api::models::TaskDetail>& a) {
        if (a.hasValue())
            shown.append(a.value().title);
    };
    auto first = watcher(taskProvider("t1"), keep);
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/tasks/t1/", 1));
    // Waits for the subscribe frame before leaving, so that the pair of frames checked below is
    // complete and in order.
    EXPECT_TRUE(test::waitUntil([&] { return topicFrames() == QStringList{"subscribe task:t1"}; }));
    first.reset();
    test::settle(20);
    EXPECT_TRUE(_live->topics().isEmpty());
    EXPECT_EQ(topicFrames(), (QStringList{"subscribe task:t1", "unsubscribe task:t1"}));

    auto second = watcher(taskProvider("t1"), keep);
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/tasks/t1/", 2));
    ASSERT_TRUE(test::waitUntil([&] { return _box->read(taskProvider("t1")).hasValue(); }));
    // 200 ms outlasts the 150 ms delay of "late", so that reply has had its chance to disturb the
    // new instance.
    test::settle(200); // the abandoned request's reply arrives meanwhile
    EXPECT_EQ(_box->read(taskProvider("t1")).value().title, "fresh");
    EXPECT_EQ(shown, QStringList{"fresh"});
    EXPECT_EQ(sent("/tasks/t1/"), 2);
}

QJsonObject member(const QString& name, const QString& role)
{
    return {{"user", QJsonObject{{"full_name", name}}}, {"role", role}, {"created_at", instant()}};
}

TEST_F(Behaviour, CeoNameIsTheFirstOwnersFirstName)
{
    // The plain member stands first and two owners follow, so the role decides before the position
    // does. The first owner's name has spaces in front and a tab inside: "  Ann \t  Lee " must
    // give "Ann". The 50 ms delay lets the fallback be seen first.
    _server.on("GET", "/api/v1/orgs/o1/members/",
               {Reply::json(QJsonArray{member("Zed Park", "member"), member("  Ann \t  Lee ", "owner"),
                                       member("Bob Roy", "owner")})
                    .after(50),
                Reply::error(500, "Broken."), Reply::json(QJsonArray{member("Zed Park", "member")})});
    QStringList names;
    auto c = watcher(ceoNameProvider, [&](const QString& name) { names.append(name); });

    EXPECT_EQ(names, QStringList{"the CEO"}) << "while the first list loads";
    ASSERT_TRUE(test::waitUntil([&] { return names.size() == 2; }));
    EXPECT_EQ(names.last(), "Ann");

    // It keeps the members list alive: a bump of "org" fetches it again. A failure keeps the
    // earlier name; a list without an owner gives the fallback.
    bump("org");
    // The error must belong to a finished run; otherwise the next bump could overlap this request.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto m = _box->read(membersProvider);
        return m.hasError() && !m.isLoading();
    }));
    EXPECT_EQ(_box->read(ceoNameProvider), "Ann");
    bump("org");
    ASSERT_TRUE(test::waitUntil([&] { return names.last() == "the CEO"; }));
    // Three lists were asked for, but the failed one left "Ann" in place and so added no entry.
    EXPECT_EQ(names, (QStringList{"the CEO", "Ann", "the CEO"})) << "rebuilt only when the name changed";
    EXPECT_EQ(sent("/orgs/o1/members/"), 3);
}

TEST_F(Behaviour, CeoNameOfAFailedFirstListIsTheFallback)
{
    _server.on("GET", "/api/v1/orgs/o1/members/", Reply::error(403, "No."));
    // Watches the members list itself, so that it has already failed, with no earlier value, when
    // the name is first read.
    auto c = watcher(membersProvider);
    ASSERT_TRUE(test::waitUntil([&] { return _box->read(membersProvider).hasError(); }));
    EXPECT_EQ(_box->read(ceoNameProvider), "the CEO");
}

TEST_F(Behaviour, AlarmSyncRebuildsItsWatcherOnTasksAndAllAndSendsNothing)
{
    int builds = 0;
    auto c = watcher(alarmSyncProvider, [&](const platform::state::Async<Nothing>&) { ++builds; });
    turn();
    EXPECT_TRUE(_box->read(alarmSyncProvider).hasValue());

    const std::pair<const char*, bool> rows[] = {
        {"tasks", true}, {"all", true}, {"projects", false}, {"task:t1", false}};
    for (const auto& [topic, rebuilds] : rows) {
        SCOPED_TRACE(topic);
        // Counted afresh for each topic, so a row is judged only by its own bump. More than one
        // rebuild for a bump is accepted.
        const int before = builds;
        bump(topic);
        turn();
        EXPECT_EQ(builds > before, rebuilds);
        EXPECT_TRUE(_box->read(alarmSyncProvider).hasValue());
    }
    EXPECT_TRUE(_server.requests().isEmpty());
}

TEST_F(Behaviour, DoingGivesTheApiAndAnnouncesTopicsThroughTheHub)
{
    // A failing reply is enough, because this test only counts requests and waits for loading to
    // end.
    _server.on("GET", "/api/v1/projects/x1/overview/", Reply::withStatus(500));
    platform::state::ConsumerRef screen(*_box, nullptr, [] {});
    EXPECT_EQ(Doing::api(screen), _box->read(apiProvider));

    auto overview = watcher(projectOverviewProvider("x1")); // follows "project:x1" and "tasks"
    const auto settled = [&](int n) {
        return test::waitUntil([&] {
            return sent("/projects/x1/overview/") == n && !_box->read(projectOverviewProvider("x1")).isLoading();
        });
    };
    ASSERT_TRUE(settled(1));

    // Both of its topics in one announcement: one request.
    Doing::changed(screen, {"tasks", "project:x1"});
    ASSERT_TRUE(settled(2));
    // Nothing announced: nothing bumped, not even "all".
    Doing::changed(screen, {});
    test::settle(30);
    // Checked after the settle, so it also catches a late second request from the announcement of
    // two topics.
    EXPECT_EQ(sent("/projects/x1/overview/"), 2);
}

TEST_F(Behaviour, LoadMembersAsksEveryTimeAndPassesTheApiError)
{
    _server.on("GET", "/api/v1/orgs/o1/members/",
               {Reply::json(QJsonArray{member("Ann Lee", "owner"), member("Bob Roy", "member")}),
                Reply::error(403, "Only the owner can see this.")});
    platform::state::ConsumerRef screen(*_box, nullptr, [] {});

    const auto first = test::run(loadMembers(screen));
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.get().size(), 2);
    EXPECT_EQ(first.get().at(1).user.fullName, "Bob Roy");

    // The earlier list does not stand in for the refusal: the second call fails with the server's
    // own message.
    const auto second = test::run(loadMembers(screen));
    ASSERT_TRUE(second.failed());
    ASSERT_TRUE(second.errorAs<ApiError>());
    EXPECT_EQ(second.errorAs<ApiError>()->message, "Only the owner can see this.");
    EXPECT_EQ(sent("/orgs/o1/members/"), 2);
}

TEST(PeriodQuery, MonthsCountBackFromToday)
{
    struct Case {
        QDate today;
        const char* period;
        const char* from;
        const char* to;
    };
    // last_month crosses the year (January 2025 gives December 2024) and ends on the month's real
    // last day, 29 February in 2024. three_months is the current month up to today plus the two
    // before it: 15 February 2025 starts at 1 December 2024. From 31 January it starts at 1
    // November, although November has no 31st. An empty or unknown period counts as this_month,
    // and the year 33 is padded to four digits.
    const Case cases[] = {
        {{2025, 1, 15}, "last_month", "2024-12-01", "2024-12-31"},
        {{2024, 3, 10}, "last_month", "2024-02-01", "2024-02-29"},
        {{2025, 2, 15}, "three_months", "2024-12-01", "2025-02-15"},
        {{2025, 1, 31}, "three_months", "2024-11-01", "2025-01-31"},
        {{2025, 3, 1}, "this_month", "2025-03-01", "2025-03-01"},
        {{2025, 3, 1}, "", "2025-03-01", "2025-03-01"},
        {{2025, 3, 1}, "next_year", "2025-03-01", "2025-03-01"},
        {{33, 1, 5}, "last_month", "0032-12-01", "0032-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.period) + " on " + c.today.toString(Qt::ISODate).toStdString());
        // One minute before midnight, so a shift to a later time would show up as the next day.
        platform::time::setClock([d = c.today] { return QDateTime(d, QTime(23, 59)); });
        EXPECT_EQ(periodQuery(c.period), (QJsonObject{{"from", c.from}, {"to", c.to}}));
    }
    // The replaced clock would outlast this test. The checks in the loop are EXPECT, which do not
    // return, so this is reached after a mismatch too.
    platform::time::setClock(nullptr);
}

TEST_F(Behaviour, IdentifiersCannotAddPathSegmentsOrQueryEntries)
{
    // The slash becomes %2F, so the whole id stays one segment; the dots are left as they are.
    EXPECT_EQ(request::segment("a/../b?c=d#e f"), "a%2F..%2Fb%3Fc%3Dd%23e%20f");
    EXPECT_EQ(request::entry("project", "p1&page_size=5"), "project=p1%26page_size%3D5");

    // The whole id reaches the server as path: no query string, nothing cut off as a fragment.
    // (The server shows the path decoded.)
    auto task = watcher(taskProvider("a/../b?c=d#e"));
    ASSERT_TRUE(_server.waitForRequests(1));
    const test::Request r = _server.requests().at(0);
    EXPECT_EQ(r.path, "/api/v1/tasks/a/../b?c=d#e/");
    EXPECT_FALSE(r.hasQueryString);

    // A query text built with request::entry carries its value whole.
    auto purchases = watcher(purchasesProvider(request::entry("project", "p1&page_size=5#x")));
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/o1/purchases/", 1));
    const test::Request p = _server.requests("GET", "/api/v1/orgs/o1/purchases/").at(0);
    using Items = QList<QPair<QString, QString>>;
    // Unencoded, the "&" would have split off a page_size of 5. Here the only page_size is the 100
    // that the provider adds itself.
    EXPECT_EQ(p.queryItems(), (Items{{"project", "p1&page_size=5#x"}, {"page_size", "100"}}));

    // So does the organisation's identifier.
    purchases.reset();
    // The purchases path contains the organisation, so a watcher left in place could fetch again
    // after setOrg, and the last request would not surely be the members list.
    task.reset();
    setOrg("o1?x=1#");
    auto members = watcher(membersProvider);
    // Counts requests of every path: the task, the purchases and now the members.
    ASSERT_TRUE(_server.waitForRequests(3));
    const test::Request m = _server.requests().last();
    EXPECT_EQ(m.path, "/api/v1/orgs/o1?x=1#/members/");
    EXPECT_FALSE(m.hasQueryString);
}

} // namespace

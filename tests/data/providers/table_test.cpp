// Every fetching provider against the loopback server: the request it sends, how its reply is
// read, which ticks fetch it again (and which do not), whether the organisation does, and the
// WebSocket topic it holds while watched.
#include "fixture.h"
#include "data/reads/buying.h"
#include "data/reads/meetings.h"
#include "data/reads/mine.h"
#include "data/reads/money.h"
#include "data/reads/org.h"
#include "data/reads/people.h"
#include "data/reads/project.h"
#include "data/reads/quotations.h"
#include "data/reads/tasks.h"

using namespace data::reads;

using namespace providertest;
using test::Reply;

namespace {

// One table row pairs a provider with the request, topics and flags expected of it, and a single
// routine takes it through its life: first fetch, refetch, ticks, loss and return of the
// organisation, disposal. Wrapping each provider in closures removes its type, so single objects,
// lists and pages pass through the same steps. The steps depend on their order, because they share
// a running count of requests and a stray request spoils a later comparison. The rows also share
// one container, server and socket, so the organisation and the request log are reset before a row
// begins.
enum class Reader { one, many, paged };

// A snapshot of a provider's state without its value type. The flags are independent, so a reload
// may be seen as loading while an earlier value or error is still there.
struct Status {
    bool loading = false;
    bool value = false;
    bool error = false;
};

// The closures hold the provider, the other fields what is expected of it. check() uses nothing
// else, so a new provider needs only a new entry in table().
struct Row {
    std::string name;
    std::function<void(platform::state::ConsumerRef&)> watch;
    std::function<Status(platform::state::Container&)> status;
    std::function<void(platform::state::Container&)> invalidate;
    QString path;     // after "/api/v1"
    QByteArray query; // as sent; empty: no "?" at all
    Reader reader;
    QJsonObject record; // a valid reply for `one`
    QStringList topics; // beside "all"
    QString live;       // the WebSocket topic held while watched
    bool orgWide = true;
    bool all = true; // follows "all"
};

// The expectations as written in table(). The order of the fields matters: entries are positional
// and leave out the tail, so one that ends in "", false holds no WebSocket topic and does not
// depend on the organisation, while still following "all".
struct Expect {
    QString path;
    QByteArray query;
    Reader reader;
    QJsonObject record = {};
    QStringList topics = {};
    QString live = {};
    bool orgWide = true;
    bool all = true;
};

// Turns a provider of whatever type into a Row; the type survives only inside the three closures.
template<class P>
Row row(std::string name, const P& provider, Expect s)
{
    // Captured by value below, since a call such as projectsProvider("active") gives a temporary
    // that is gone by the time the closures run.
    const auto view = viewOf(provider);
    Row r{std::move(name),
          [view](platform::state::ConsumerRef& c) { c.watch(view); },
          [view](platform::state::Container& c) {
              // One read serves all three flags, so they describe the same moment.
              const auto a = c.read(view);
              return Status{a.isLoading(), a.hasValue(), a.hasError()};
          },
          [view](platform::state::Container& c) { c.invalidate(view); },
          s.path,
          s.query,
          s.reader,
          s.record,
          s.topics,
          s.live,
          s.orgWide,
          s.all};
    return r;
}

// The smallest reply the row's reader accepts. For `one` that is the row's record, and an entry
// that leaves it as {} says that an empty object is enough, as for search and badges.
Reply good(const Row& r)
{
    switch (r.reader) {
    case Reader::one: return Reply::json(r.record);
    case Reader::many: return Reply::json(QJsonArray());
    case Reader::paged: break;
    }
    return Reply::json(QJsonObject{{"results", QJsonArray()}, {"count", 0}, {"next", QJsonValue()}});
}

// A reply of another shape, which the row's reader refuses: a page for `many`, a page without
// "results" for `paged`, a list for `one`.
Reply bad(const Row& r)
{
    switch (r.reader) {
    case Reader::many: return Reply::json(QJsonObject{{"results", QJsonArray()}});
    case Reader::paged: return Reply::json(QJsonObject{{"count", 0}, {"next", QJsonValue()}});
    case Reader::one: break;
    }
    return Reply::json(QJsonArray());
}

// Every topic bumped to prove that a provider ignores it. The ids are all x1, the id the item rows
// use, so "task:x1" really could reach the task row. A topic used in a row but absent here would
// go untested for the other rows.
const QStringList vocabulary = {"all",      "tasks",       "projects",     "purchases", "quotations",
                                "expenses", "inbox",       "chat",         "org",       "project:x1",
                                "task:x1",  "purchase:x1", "quotation:x1", "meeting:x1"};

// The ticks that must each cause one fetch, "all" first. Empty for the notification settings,
// which therefore have to ignore the whole vocabulary.
QStringList followed(const Row& r) { return (r.all ? QStringList{"all"} : QStringList{}) + r.topics; }

using R = Reader;

// Builds the rows afresh. The expected dates rest on the fixture's clock at 15 March 2025:
// this_month runs from 1 to 15 March, last_month covers 1 to 28 February, and three_months starts
// on 1 January and ends today.
std::vector<Row> table()
{
    const QJsonObject mine{{"user", QJsonObject()}, {"date_from", day()}, {"date_to", day()}};
    const QJsonObject period{{"date_from", day()}, {"date_to", day()}};
    // The work record needs an object under each of these keys, and empty ones will do.
    QJsonObject work{{"summary", QJsonObject()}};
    for (const char* k :
         {"todo", "in_progress", "on_hold", "waiting_approval", "to_approve", "assigned_by_me", "declined"})
        work.insert(k, QJsonObject());
    const QJsonObject lists{{"material", QJsonObject()}, {"component", QJsonObject()}};
    // Shared by the finance list and the finance summary, which must be fetched again on the same
    // changes.
    const QStringList money{"projects", "purchases", "expenses"};
    const QStringList badges{"tasks", "projects", "purchases", "expenses", "inbox", "chat", "org"};

    // Queries are compared as raw text, so parameter order and escaping count: "C++ & more" must
    // arrive as C%2B%2B%20%26%20more, or its & would split the query. An empty query given by the
    // caller still gets the page size appended, which is why "&page_size=100" is expected there.
    // The task lists take their path from the caller, so they are not organisation-wide even when
    // the path names one.
    return {
        // Organisation-wide
        row("projects", projectsProvider("active"),
            {"/orgs/o1/projects/", "page_size=100&status=active", R::paged, {}, {"projects", "tasks"}}),
        row("purchases", purchasesProvider("mine=true"),
            {"/orgs/o1/purchases/", "mine=true&page_size=100", R::paged, {}, {"purchases"}}),
        row("purchases, empty query", purchasesProvider(""),
            {"/orgs/o1/purchases/", "&page_size=100", R::paged, {}, {"purchases"}}),
        row("quotations", quotationsProvider("status=approved"),
            {"/orgs/o1/quotations/", "status=approved&page_size=100", R::paged, {}, {"quotations", "projects"}}),
        row("expenses", expensesProvider("user=u7"),
            {"/orgs/o1/expenses/", "user=u7&page_size=100", R::paged, {}, {"expenses"}}),
        row("expense summary", expenseSummaryProvider,
            {"/orgs/o1/expenses/summary/", "", R::one, period, {"expenses"}}),
        row("finance list", financeListProvider, {"/orgs/o1/finance/", "page_size=100", R::paged, {}, money}),
        row("finance summary", financeSummaryProvider,
            {"/orgs/o1/finance/summary/", "", R::one, {{"count", QJsonObject()}}, money}),
        row("general project", generalProjectProvider,
            {"/orgs/o1/general-project/", "", R::one, projectJson(), {"tasks"}}),
        row("members", membersProvider, {"/orgs/o1/members/", "", R::many, {}, {"org"}}),
        row("step template", stepTemplateProvider, {"/orgs/o1/step-template/", "", R::many, {}, {"org"}}),
        row("join requests", joinRequestsProvider,
            {"/orgs/o1/join-requests/", "page_size=100&status=pending", R::paged, {}, {"org", "inbox"}}),
        row("overview", overviewProvider,
            {"/orgs/o1/overview/",
             "",
             R::one,
             {{"tasks", QJsonObject()}, {"purchases", QJsonObject()}, {"quotations", QJsonObject()}},
             {"tasks", "projects", "purchases", "quotations"}}),
        row("search", searchProvider("C++ & more"),
            {"/orgs/o1/search/", "q=C%2B%2B%20%26%20more", R::one, {}, {"tasks", "projects", "quotations"}}),
        row("my stats", myStatsProvider("this_month"),
            {"/orgs/o1/stats/me/", "from=2025-03-01&to=2025-03-15", R::one, mine, {"tasks", "expenses"}}),
        row("person stats", personStatsProvider({"u7", "last_month"}),
            {"/orgs/o1/stats/people/u7/", "from=2025-02-01&to=2025-02-28", R::one, mine, {"tasks", "expenses"}}),
        row("people stats", peopleStatsProvider("three_months"),
            {"/orgs/o1/stats/people/", "from=2025-01-01&to=2025-03-15", R::one, period, {"tasks", "expenses", "org"}}),

        // One project
        row("project", projectProvider("x1"), {"/projects/x1/", "", R::one, projectJson(), {"project:x1"}, "", false}),
        row("project overview", projectOverviewProvider("x1"),
            {"/projects/x1/overview/",
             "",
             R::one,
             {{"project", projectJson()}, {"tasks", QJsonObject()}, {"purchases", QJsonObject()}, {"lists", lists}},
             {"project:x1", "tasks"},
             "project:x1",
             false}),
        row("steps", stepsProvider("x1"),
            {"/projects/x1/steps/", "", R::many, {}, {"project:x1"}, "project:x1", false}),
        row("plan events", planEventsProvider("x1"),
            {"/projects/x1/plan-events/", "page_size=100", R::paged, {}, {"project:x1"}, "", false}),
        row("materials", materialsProvider("x1"),
            {"/projects/x1/materials/", "", R::many, {}, {"project:x1"}, "project:x1", false}),
        row("finance", financeProvider("x1"),
            {"/projects/x1/finance/",
             "",
             R::one,
             {{"project", QJsonObject()}},
             {"project:x1", "expenses"},
             "project:x1",
             false}),
        row("meetings", meetingsProvider("x1"),
            {"/projects/x1/meetings/", "page_size=100", R::paged, {}, {"project:x1"}, "project:x1", false}),

        // One item (stepProvider has its own tests)
        row("meeting", meetingProvider("x1"),
            {"/meetings/x1/",
             "",
             R::one,
             stamped({{"held_on", day()}, {"created_by", QJsonObject()}}),
             {"meeting:x1", "projects"},
             "",
             false}),
        row("meeting comments", meetingCommentsProvider("x1"),
            {"/meetings/x1/comments/", "", R::many, {}, {"meeting:x1", "projects"}, "", false}),
        row("task", taskProvider("x1"), {"/tasks/x1/", "", R::one, taskJson(), {"task:x1"}, "task:x1", false}),
        row("task events", taskEventsProvider("x1"), {"/tasks/x1/events/", "", R::many, {}, {"task:x1"}, "", false}),
        row("task comments", taskCommentsProvider("x1"),
            {"/tasks/x1/comments/", "page_size=100", R::paged, {}, {"task:x1"}, "", false}),
        row("task reminders", taskRemindersProvider("x1"),
            {"/tasks/x1/reminders/", "", R::many, {}, {"task:x1"}, "", false}),
        row("purchase", purchaseProvider("x1"),
            {"/purchases/x1/", "", R::one, stamped({{"requested_by", QJsonObject()}}), {"purchase:x1"}, "", false}),
        row("purchase events", purchaseEventsProvider("x1"),
            {"/purchases/x1/events/", "", R::many, {}, {"purchase:x1"}, "", false}),
        row("quotation", quotationProvider("x1"),
            {"/quotations/x1/",
             "",
             R::one,
             stamped({{"created_by", QJsonObject()}}),
             {"quotation:x1", "projects"},
             "",
             false}),
        row("task list with a query", taskListProvider("/projects/x1/tasks/?state=open"),
            {"/projects/x1/tasks/", "state=open&page_size=100", R::paged, {}, {"tasks"}, "", false}),
        row("task list without one", taskListProvider("/orgs/o1/tasks/"),
            {"/orgs/o1/tasks/", "page_size=100", R::paged, {}, {"tasks"}, "", false}),
        row("task list, a bare \"?\"", taskListProvider("/orgs/o1/tasks/?"),
            {"/orgs/o1/tasks/", "&page_size=100", R::paged, {}, {"tasks"}, "", false}),

        // The signed-in user's
        row("my work", myWorkProvider, {"/me/work/", "org=o1", R::one, work, {"tasks"}}),
        row("badges", badgesProvider, {"/me/badges/", "org=o1", R::one, {}, badges}),
        row("inbox", inboxProvider, {"/me/notifications/", "page_size=100", R::one, {}, {"inbox"}, "", false}),
        row("notification settings", notificationSettingsProvider,
            {"/me/notification-settings/", "", R::one, {}, {}, "", false, false}),
        row("chat rooms", chatRoomsProvider, {"/me/chat/rooms/", "org=o1", R::many, {}, {"chat", "projects"}}),
    };
}

// A class of its own so that check() can reach the fixture's protected members.
class Table : public Fixture {
protected:
    void check(const Row& r);
};

// All rows run in one test on one fixture. The fatal assertions sit in check(), where they return
// from that call alone and leave this loop running.
TEST_F(Table, EveryProviderSendsItsRequestAndFollowsItsTopics)
{
    for (const Row& r : table()) {
        SCOPED_TRACE(r.name);
        check(r); // a row that fails stops there; the next one starts afresh
    }
}

// Runs one row from first watch to disposal. `expected` is the number of requests so far: for
// "projects" it is 2 after the refetch, 3 to 5 after the ticks of "all", "projects" and "tasks",
// still 5 without an organisation, and 6 once it is back.
void Table::check(const Row& r)
{
    // An earlier row may have stopped while the organisation was empty.
    setOrg("o1");
    test::settle(10); // what an earlier row left behind is gone
    _server.clearLog();
    // The replies are taken in order: the first request gets the refused shape, the second the
    // readable one.
    _server.on("GET", "/api/v1" + r.path, {bad(r), good(r)});
    // The socket outlives a row, so frames are compared as this prefix plus what the row adds.
    const QStringList framesBefore = topicFrames();
    const auto status = [&] { return r.status(*_box); };
    // Counts from the clearLog() above, so requests of earlier rows don't enter into it.
    const auto sent = [&] { return int(_server.requests().size()); };
    // Waits for the n-th request and for its reply to be read.
    const auto settled = [&](int n) { return test::waitUntil([&] { return sent() == n && !status().loading; }); };

    // A component: every rebuild watches it again.
    auto self = std::make_shared<platform::state::ConsumerRef*>();
    // The callback needs the very ref it is passed to, which does not exist until make_unique
    // returns. It goes through `self`, filled on the next line, and must not run before that.
    auto watcher = std::make_unique<platform::state::ConsumerRef>(*_box, nullptr, [self, &r] { r.watch(**self); });
    *self = watcher.get();
    // The first watch is made by hand; it starts the fetch, and the callback repeats it on later
    // rebuilds.
    r.watch(*watcher);

    // The request, and a reply of the wrong shape: the error, no value.
    ASSERT_TRUE(settled(1));
    // The wait above guarantees that there is an entry to read.
    const test::Request first = _server.requests().at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.path, "/api/v1" + r.path);
    EXPECT_EQ(first.rawQuery, r.query);
    // An empty raw query alone would not tell a path without "?" from one that ends in it.
    EXPECT_EQ(first.hasQueryString, !r.query.isEmpty());
    EXPECT_EQ(first.bearer(), "a1");
    EXPECT_TRUE(status().error);
    EXPECT_FALSE(status().value);

    // Held while watched.
    const QStringList held = r.live.isEmpty() ? QStringList{} : QStringList{r.live};
    // Compared with the whole list, so a row without a live topic also proves that it holds none.
    EXPECT_EQ(_live->topics(), held);
    if (!r.live.isEmpty()) {
        // The client's own list changes first; the server sees the frame only after it has crossed
        // the socket.
        EXPECT_TRUE(
            test::waitUntil([&] { return topicFrames() == framesBefore + QStringList({"subscribe " + r.live}); }));
    }

    // Asked again, a reply of the right shape is read.
    r.invalidate(*_box);
    ASSERT_TRUE(settled(2));
    EXPECT_TRUE(status().value);
    EXPECT_FALSE(status().error);

    // Topics it does not follow start nothing.
    int expected = 2;
    // All foreign topics are bumped before one look at the state. A request started here would
    // also push the count past what the next steps expect.
    for (const QString& t : vocabulary) {
        if (!followed(r).contains(t))
            bump(t);
    }
    turn();
    EXPECT_FALSE(status().loading);

    // Each topic it follows: exactly one request.
    for (const QString& t : followed(r)) {
        // Names the topic in a failure, since the loop goes on after one.
        SCOPED_TRACE(t.toStdString());
        bump(t);
        // The wait needs the exact count, so topics are bumped one at a time, each fetch finishing
        // before the next begins. Bumped together, several could be merged into one fetch.
        EXPECT_TRUE(settled(++expected));
    }

    // No organisation (signed out): organisation-wide providers send nothing, and never a
    // path with an empty organisation in it.
    setOrg("");
    // The change of organisation takes effect in queued re-runs, which have to happen before the
    // state is read.
    turn();
    if (r.orgWide) {
        // The count must stand still and loading must end: without an organisation the provider
        // settles instead of waiting forever.
        EXPECT_TRUE(settled(expected));
        // Leaves time for a late request, which the check above could miss by passing at once.
        test::settle(20);
        EXPECT_EQ(sent(), expected);
    } else {
        // These providers don't depend on the organisation, so the change must not set off a
        // fetch.
        EXPECT_FALSE(status().loading);
    }
    setOrg("o1");
    if (r.orgWide) {
        // Coming back to the same organisation costs one new fetch. The other rows add nothing to
        // the count, which the check after disposal confirms.
        ASSERT_TRUE(settled(++expected));
    }

    // Unwatched: disposed, and its topic let go.
    watcher.reset();
    // Disposal is queued, not immediate, so it needs time before the topics are read.
    test::settle(20);
    // Neither the last organisation change nor the disposal may have sent anything more.
    EXPECT_EQ(sent(), expected);
    EXPECT_TRUE(_live->topics().isEmpty());
    if (!r.live.isEmpty()) {
        // The server hears the unsubscribe a moment later, later still on a loaded machine.
        const QStringList frames = framesBefore + QStringList({"subscribe " + r.live, "unsubscribe " + r.live});
        // The result is dropped on purpose: if time runs out, the comparison below fails and
        // prints both lists.
        test::waitUntil([&] { return topicFrames() == frames; }, 2000);
        // Exactly one subscribe and one unsubscribe: the refetches in between must not have let
        // the topic go and taken it again.
        EXPECT_EQ(topicFrames(), frames);
    }
}

} // namespace

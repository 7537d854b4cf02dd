// Asynchronous values and streams: loading, reloading, errors beside the previous value,
// superseded runs, late watches, disposal while a reply is under way.
#include "helpers.h"

#include <gtest/gtest.h>

using namespace statetest;

namespace {

// Requests are numbered in the order the bodies call next(), from 0 after a reset. A test
// therefore settles its first run with index 0 and the rerun with index 1, in whichever order it
// likes.
Replies<int> g_replies;
Replies<QString> g_texts;
int g_runs = 0;
std::vector<std::string> g_events;

struct AsyncTest : ::testing::Test {
    void SetUp() override
    {
        g_replies.reset();
        g_runs = 0;
        g_events.clear();
    }
    // Bodies still suspended at the end of a test are failed here, so none stays waiting into the
    // next test.
    void TearDown() override
    {
        g_replies.failPending();
        g_texts.failPending();
    }
};

// Counters serve as dependencies: bumping one makes the providers that watch it run again.
const auto asyncCounters = platform::state::notifierFamily<Counter, QString>(
    platform::state::keepAlive, [](platform::state::Ref&, QString) { return std::make_shared<Counter>(0); });

// The watch comes before the co_await, so a bump of "fetch" can supersede a run whose reply is
// still pending. g_runs counts started runs, whether or not they ever settle.
const auto fetched = platform::state::asyncProvider<int>(platform::state::autoDispose,
                                                         [](platform::state::Ref& ref) -> QCoro::Task<int> {
                                                             ++g_runs;
                                                             ref.watch(asyncCounters("fetch"));
                                                             co_return co_await g_replies.next();
                                                         });

struct Shape {
    bool loading, reloading, hasValue;
    int value;
    std::string error;
};

// Flattens a state so that one comparison covers it. A missing value shows as -1, and an empty
// error means that no std::runtime_error is held; an error of another type would look the same.
Shape shapeOf(const platform::state::Async<int>& a)
{
    std::string error;
    if (auto e = a.errorAs<std::runtime_error>())
        error = e->what();
    return {a.isLoading(), a.isReloading(), a.hasValue(), a.valueOr(-1), error};
}

bool operator==(const Shape& x, const Shape& y)
{
    return std::tie(x.loading, x.reloading, x.hasValue, x.value, x.error)
        == std::tie(y.loading, y.reloading, y.hasValue, y.value, y.error);
}

std::ostream& operator<<(std::ostream& os, const Shape& s)
{
    return os << "{loading " << s.loading << ", reloading " << s.reloading << ", value " << s.hasValue << " " << s.value
              << ", error '" << s.error << "'}";
}

// The steps form one history on a single instance, so their order matters: each expected shape
// builds on the one before. Value 1 survives the reload, the failure and the second reload; the
// error "down" likewise stays through the reload and goes only when reply 3 arrives.
TEST_F(AsyncTest, RerunsKeepTheValueAndAnErrorKeepsIt)
{
    platform::state::Container c;
    int notified = 0;
    auto sub = c.listen(fetched, [&](const platform::state::Async<int>& next) {
        ++notified;
        // Reading back inside the callback checks that the new state is already stored when
        // listeners are called.
        EXPECT_EQ(shapeOf(c.read(fetched)), shapeOf(next)) << "a listener reads what it was told";
    });
    struct Step {
        const char* what;
        std::function<void()> act;
        Shape expected;
    };
    const Step steps[] = {
        {"first run", [] {}, {true, false, false, -1, ""}},
        {"reply", [] { g_replies.resolve(0, 1); }, {false, false, true, 1, ""}},
        {"invalidated",
         [&] {
             c.invalidate(fetched);
             // By the end of this turn the rerun has asked for request 1, which the next step
             // fails.
             turn();
         },
         {true, true, true, 1, ""}},
        {"failed", [] { g_replies.fail(1, "down"); }, {false, false, true, 1, "down"}},
        {"invalidated again",
         [&] {
             c.invalidate(fetched);
             turn();
         },
         {true, true, true, 1, "down"}},
        {"reply", [] { g_replies.resolve(2, 3); }, {false, false, true, 3, ""}},
    };
    // The first step only looks at what listen() started, and starting is not notified. The
    // expected count is thus 0 there and grows by one per later step, up to 5.
    int expectedNotified = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(shapeOf(c.read(fetched)), step.expected);
        EXPECT_EQ(notified, expectedNotified) << "one notification per transition";
        ++expectedNotified;
    }
    EXPECT_EQ(g_runs, 3);
    // One more turn gives an automatic retry the chance to show itself.
    turn();
    EXPECT_EQ(g_runs, 3) << "nothing retries by itself";
}

// patch() returns true only when it changed a held value. It returns false without an instance,
// before the first value, and when the function gives nullopt.
TEST_F(AsyncTest, APatchChangesAHeldValueInPlaceAndARunStillSettlesOverIt)
{
    platform::state::Container c;
    auto plusOne = [](const int& v) -> std::optional<int> { return v + 1; };
    auto unchanged = [](const int&) -> std::optional<int> { return std::nullopt; };
    EXPECT_FALSE(c.patch(fetched, plusOne)) << "no instance";
    int notified = 0;
    auto sub = c.listen(fetched, [&](const platform::state::Async<int>&) { ++notified; });
    EXPECT_FALSE(c.patch(fetched, plusOne)) << "no value yet";
    g_replies.resolve(0, 1);
    // Forgets the notification for the first reply, so the table counts from the first patch: 1
    // after it, still 1 after the unchanged one, 3 after a reload and a patch, 4 once the run
    // settles.
    notified = 0;

    struct Step {
        const char* what;
        std::function<bool()> act;
        bool changed;
        Shape expected;
        int notified;
    };
    const Step steps[] = {
        {"patched", [&] { return c.patch(fetched, plusOne); }, true, {false, false, true, 2, ""}, 1},
        {"left as it is", [&] { return c.patch(fetched, unchanged); }, false, {false, false, true, 2, ""}, 1},
        {"patched while reloading",
         [&] {
             c.invalidate(fetched);
             turn();
             // Patching 2 to 3 leaves both loading flags set, so the run under way is neither
             // cancelled nor taken as finished.
             return c.patch(fetched, plusOne);
         },
         true,
         {true, true, true, 3, ""},
         3},
        {"the run settles over it",
         [] {
             // The reply replaces the patched 3 with 10; the patch is not applied again on top.
             // The false below only fits the step's signature, as no patch is made here.
             g_replies.resolve(1, 10);
             return false;
         },
         false,
         {false, false, true, 10, ""},
         4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.act(), step.changed);
        EXPECT_EQ(shapeOf(c.read(fetched)), step.expected);
        EXPECT_EQ(notified, step.notified);
    }
    EXPECT_EQ(g_runs, 2) << "a patch runs nothing";
}

// Two runs overlap, and both orders of settling must end with the newer run's 20, whether the
// older one replies or fails.
TEST_F(AsyncTest, OnlyTheLatestRunSettles)
{
    struct Case {
        const char* name;
        std::function<void()> older, newer;
    };
    const Case cases[] = {
        {"older reply last", [] { g_replies.resolve(0, 10); }, [] { g_replies.resolve(1, 20); }},
        {"older error", [] { g_replies.fail(0, "late"); }, [] { g_replies.resolve(1, 20); }},
    };
    for (bool olderFirst : {true, false}) {
        for (const auto& cs : cases) {
            SCOPED_TRACE(std::string(cs.name) + (olderFirst ? ", older first" : ", newer first"));
            // Each combination needs the numbering to start again, so that 0 is the older request
            // and 1 the newer.
            SetUp();
            platform::state::Container c;
            int notified = 0;
            auto sub = c.listen(fetched, [&](const platform::state::Async<int>&) { ++notified; });
            // Bumping while request 0 is pending starts the second run, hence the two requests
            // asserted below.
            bump(c, asyncCounters("fetch").notifier);
            turn();
            ASSERT_EQ(g_replies.count(), 2u);
            notified = 0;
            if (olderFirst) {
                cs.older();
                // Still plain loading, not reloading, because no run has delivered a value yet.
                EXPECT_EQ(shapeOf(c.read(fetched)), (Shape{true, false, false, -1, ""}));
                cs.newer();
            } else {
                cs.newer();
                cs.older();
            }
            EXPECT_EQ(shapeOf(c.read(fetched)), (Shape{false, false, true, 20, ""}));
            EXPECT_EQ(notified, 1) << "the superseded run delivered nothing";
        }
    }
}

// The hold and release events make visible when a watch creates this instance and when it is let
// go.
const auto lateTopic = platform::state::provider<int>(platform::state::autoDispose, [](platform::state::Ref& ref) {
    g_events.push_back("hold");
    ref.onDispose([] { g_events.push_back("release"); });
    return 0;
});

// Watches on both sides of the suspension: "early" can supersede a waiting run, while the later
// two are reached only after its reply, when the run may already be outdated.
const auto lateWatcher = platform::state::asyncProvider<int>(
    platform::state::autoDispose, [](platform::state::Ref& ref) -> QCoro::Task<int> {
        ++g_runs;
        ref.watch(asyncCounters("early"));
        const int value = co_await g_replies.next();
        ref.watch(asyncCounters("late")); // after the reply, like a topic learnt from it
        ref.watch(lateTopic);
        co_return value;
    });

TEST_F(AsyncTest, AWatchAfterTheReplyCountsOnlyForTheCurrentRun)
{
    platform::state::Container c;
    auto sub = c.listen(lateWatcher, [](const platform::state::Async<int>&) {});
    bump(c, asyncCounters("early").notifier);
    turn();
    ASSERT_EQ(g_runs, 2);

    g_replies.resolve(0, 1); // the superseded run goes on and watches
    turn();
    // Had the outdated run's watch been registered, this bump would start a third run.
    bump(c, asyncCounters("late").notifier);
    turn();
    EXPECT_EQ(g_runs, 2) << "a superseded run's late watch is ignored";
    // Either outcome is accepted: the topic was never created, or it was created and released
    // again.
    EXPECT_TRUE(g_events.empty() || g_events.back() == "release") << "and holds nothing";
    EXPECT_FALSE(c.read(lateWatcher).hasValue());

    // Drops what the superseded run may have logged, so the single "hold" expected below belongs
    // to the current run.
    g_events.clear();
    g_replies.resolve(1, 2);
    turn();
    EXPECT_EQ(c.read(lateWatcher).value(), 2);
    EXPECT_EQ(g_events, std::vector<std::string>{"hold"}) << "the current run's late watch holds";
    bump(c, asyncCounters("late").notifier);
    turn();
    EXPECT_EQ(g_runs, 3);
    EXPECT_TRUE(c.read(lateWatcher).isReloading());
}

TEST_F(AsyncTest, AnInstanceDisposedWhileLoadingIgnoresItsReply)
{
    platform::state::Container c;
    int notified = 0;
    // Closing the only listener at once leaves the instance unwatched with request 0 pending, and
    // the turn lets it be disposed.
    c.listen(fetched, [&](const platform::state::Async<int>&) { ++notified; }).close();
    turn();
    g_replies.resolve(0, 5);
    EXPECT_EQ(notified, 0);

    auto sub = c.listen(fetched, [&](const platform::state::Async<int>&) { ++notified; });
    EXPECT_EQ(g_runs, 2) << "a later watcher starts a new request";
    EXPECT_FALSE(c.read(fetched).hasValue());
    g_replies.resolve(1, 6);
    EXPECT_EQ(c.read(fetched).value(), 6);
}

// The body uses its ref after the co_await, so resuming it exercises watch() without a container.
// Getting to the end without a crash is the whole check.
TEST_F(AsyncTest, AReplyAfterTheContainerIsGoneChangesNothing)
{
    {
        platform::state::Container c;
        auto sub = c.listen(lateWatcher, [](const platform::state::Async<int>&) {});
    }
    g_replies.resolve(0, 1); // the body goes on, its watches find no container
    SUCCEED();
}

// The coroutine frame stores only the reference, not the string. Using id after the co_await
// therefore relies on the family keeping the argument alive until the body ends.
const auto echo = platform::state::asyncFamily<QString, QString>(
    platform::state::autoDispose, [](platform::state::Ref&, const QString& id) -> QCoro::Task<QString> {
        const QString reply = co_await g_texts.next();
        co_return id + ":" + reply;
    });

const auto immediate = platform::state::asyncFamily<int, int>(
    platform::state::autoDispose, [](platform::state::Ref&, int x) -> QCoro::Task<int> { co_return x * 2; });

const auto brokenReply =
    platform::state::asyncProvider<int>(platform::state::autoDispose, [](platform::state::Ref&) -> QCoro::Task<int> {
        // The co_return below is never reached, but it makes the lambda a coroutine, so the
        // exception lands in the task instead of leaving the call.
        throw std::runtime_error("not an object");
        co_return 0;
    });

TEST_F(AsyncTest, BodiesFinishingAtOnceAndArgumentsKeptAcrossSuspension)
{
    platform::state::Container c;
    auto a = c.read(immediate(21));
    EXPECT_FALSE(a.isLoading());
    EXPECT_EQ(a.value(), 42);

    auto b = c.read(brokenReply);
    EXPECT_TRUE(b.hasError());
    EXPECT_FALSE(b.hasValue());
    EXPECT_EQ(b.errorAs<std::runtime_error>()->what(), std::string("not an object"));
    EXPECT_FALSE(b.errorAs<std::logic_error>());
    // value() without a value throws its own logic_error; it does not rethrow the stored
    // runtime_error.
    EXPECT_THROW(b.value(), std::logic_error);

    // SetUp resets only g_replies, so the numbering of text requests is restarted here.
    g_texts.reset();
    auto sub = c.listen(echo("task-7"), [](const platform::state::Async<QString>&) {});
    g_texts.resolve(0, "done");
    EXPECT_EQ(c.read(echo("task-7")).value(), "task-7:done");
    c.listen(echo("task-8"), [](const platform::state::Async<QString>&) {}).close();
    turn(); // disposed while waiting: the argument must still be there when the body resumes
    g_texts.resolve(1, "late");
    // This read makes a new instance with its own pending request; "late" went to the disposed
    // one.
    EXPECT_FALSE(c.read(echo("task-8")).hasValue());
}

// Filled when ticks is first listened to, so a test must listen before it sends.
std::optional<platform::state::Emitter<int>> g_emit;

const auto ticks = platform::state::streamProvider<int>(
    platform::state::keepAlive, [](platform::state::Ref&, platform::state::Emitter<int> send) { g_emit = send; });

// Two equal events arrive as two, and a listener that joins after 5 hears only 6.
TEST_F(AsyncTest, StreamsDeliverEveryEventWithoutReplay)
{
    platform::state::Container c;
    std::vector<int> early, late;
    auto first = c.listen(ticks, [&](const platform::state::Async<int>& e) { early.push_back(e.value()); });
    EXPECT_TRUE(c.read(ticks).isLoading());
    (*g_emit)(5);
    (*g_emit)(5);
    auto second = c.listen(ticks, [&](const platform::state::Async<int>& e) { late.push_back(e.value()); });
    (*g_emit)(6);
    EXPECT_EQ(early, (std::vector<int>{5, 5, 6}));
    EXPECT_EQ(late, std::vector<int>{6});
    EXPECT_EQ(c.read(ticks).value(), 6);
    first.close();
    second.close();
}

} // namespace

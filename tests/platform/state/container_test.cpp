// Synchronous providers: watch/read/listen, selections, deferred auto-dispose, families,
// overrides, onDispose order, batching, writes that create instances, cycles.
#include "helpers.h"

#include <gtest/gtest.h>
#include <map>

using namespace statetest;

namespace {

// Shared by the provider bodies and the tests. It sits at file level because the bodies are
// captureless lambdas in file-level providers and cannot reach a fixture.
struct Log {
    std::map<std::string, int> runs;
    std::vector<std::string> events;
} g;

struct ContainerTest : ::testing::Test {
    // GoogleTest makes a new fixture for each test, but g outlives them, so counts would leak from
    // one test into the next.
    void SetUp() override { g = {}; }
};

// The values live in a container, not here, so a test with its own Container starts again from 0
// under the same name.
const auto counters = platform::state::notifierFamily<Counter, QString>(
    platform::state::keepAlive, [](platform::state::Ref&, QString) { return std::make_shared<Counter>(0); });

const auto doubled = platform::state::provider<int>(platform::state::keepAlive, [](platform::state::Ref& ref) {
    ++g.runs["doubled"];
    return 2 * ref.watch(counters("a"));
});

const auto readsOnce = platform::state::provider<int>(platform::state::keepAlive, [](platform::state::Ref& ref) {
    ++g.runs["readsOnce"];
    return ref.read(counters("a"));
});

TEST_F(ContainerTest, WatchReadAndListen)
{
    using Calls = std::vector<std::pair<std::optional<int>, int>>;
    for (bool fireImmediately : {false, true}) {
        SCOPED_TRACE(fireImmediately);
        // SetUp runs once for the whole test, so the second round needs its own reset; otherwise
        // the run counts would start from the first round's.
        g = {};
        platform::state::Container c;
        Calls calls;
        auto sub = c.listen(
            doubled, [&](const std::optional<int>& prev, int next) { calls.emplace_back(prev, next); },
            fireImmediately);
        // The immediate call has no previous value, hence nullopt, and happens inside listen,
        // before any turn.
        EXPECT_EQ(calls, (fireImmediately ? Calls{{std::nullopt, 0}} : Calls{}));
        EXPECT_EQ(c.read(readsOnce), 0);

        bump(c, counters("a").notifier);
        bump(c, counters("a").notifier);
        EXPECT_EQ(g.runs["doubled"], 1) << "re-runs wait for the end of the turn";
        turn();
        EXPECT_EQ(g.runs["doubled"], 2) << "two changes, one re-run";
        // The counter goes 0, 1, 2 within the turn, so doubled goes straight from 0 to 4 and the
        // listener never hears of 2.
        EXPECT_EQ(calls.back(), (std::pair<std::optional<int>, int>{0, 4}));
        EXPECT_EQ(c.read(readsOnce), 0) << "a read is no dependency";
        EXPECT_EQ(g.runs["readsOnce"], 1);

        const auto seen = calls.size();
        sub.close();
        bump(c, counters("a").notifier);
        turn();
        EXPECT_EQ(calls.size(), seen);
        EXPECT_EQ(c.read(doubled), 6);
    }
}

struct Person {
    QString name;
    int visits = 0;
};
using PersonController = platform::state::StateNotifier<Person>;
using Record = std::shared_ptr<const Person>;

const auto personProvider =
    platform::state::notifierProvider<PersonController>(platform::state::keepAlive, [](platform::state::Ref&) {
        return std::make_shared<PersonController>(Person{"Ada", 0});
    });

const auto nameProvider = platform::state::provider<QString>(platform::state::keepAlive, [](platform::state::Ref& ref) {
    ++g.runs["name"];
    return ref.watch(personProvider.select([](const Person& p) { return p.name; }));
});

TEST_F(ContainerTest, SelectedTextCountsOnlyWhenItsValueChanges)
{
    // One change and whether it should count for nameProvider. With before set, two states are
    // written and only the last is there when the turn ends.
    struct Step {
        Person next;
        bool counts;
        std::optional<Person> before = {}; // set first, in the same turn
    };
    const Step steps[] = {
        {{"Ada", 1}, false},  {{QString("Ad") + "a", 2}, false}, // an equal text made anew
        {{"Grace", 2}, true}, {{"Grace", 3}, false},
        {{"Ada", 3}, true},   {{"Ada", 4}, false, Person{"Linus", 4}}, // changed and back within one turn
    };
    platform::state::Container c;
    int calls = 0;
    // The same selection as in nameProvider, but listened to directly: this callback hears each
    // change of the name as it is set, not at the end of the turn.
    auto sub =
        c.listen(personProvider.select([](const Person& p) { return p.name; }), [&](const QString&) { ++calls; });
    EXPECT_EQ(c.read(nameProvider), "Ada");
    int expected = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.next.name.toStdString() + " " + std::to_string(step.next.visits));
        if (step.before)
            c.read(personProvider.notifier)->setState(*step.before);
        c.read(personProvider.notifier)->setState(step.next);
        turn();
        expected += step.counts;
        // In the last step the listener hears Ada to Linus and Linus to Ada, two calls, while the
        // body finds Ada again and does not run. Taking the 2 off afterwards keeps calls level
        // with expected.
        EXPECT_EQ(calls, expected + (step.before ? 2 : 0)) << "a listener hears every change";
        calls -= step.before ? 2 : 0;
        EXPECT_EQ(g.runs["name"], 1 + expected);
        EXPECT_EQ(c.read(nameProvider), step.next.name);
    }
}

// Holds the person behind a shared pointer, so comparing two selected values compares addresses,
// not names.
struct Session {
    Record me;
    int seq = 0;
};
using SessionController = platform::state::StateNotifier<Session>;
const auto sessionProvider =
    platform::state::notifierProvider<SessionController>(platform::state::keepAlive, [](platform::state::Ref&) {
        return std::make_shared<SessionController>(Session{std::make_shared<const Person>(Person{"Ada"}), 0});
    });

TEST_F(ContainerTest, SelectedRecordCountsByIdentity)
{
    platform::state::Container c;
    int calls = 0;
    auto sub = c.listen(sessionProvider.select([](const Session& s) { return s.me; }), [&](const Record&) { ++calls; });
    auto controller = c.read(sessionProvider.notifier);
    const Record same = controller->state().me;

    // seq changes, but the selected pointer does not. No turn() is needed in this test because the
    // listener is called from within setState.
    controller->setState({same, 1});
    EXPECT_EQ(calls, 0) << "the same record";
    controller->setState({std::make_shared<const Person>(*same), 2});
    EXPECT_EQ(calls, 1) << "an equal but new record";
    sub.close();
}

const auto leaf = platform::state::provider<int>(platform::state::autoDispose, [](platform::state::Ref& ref) {
    ++g.runs["leaf"];
    ref.onDispose([] { g.events.push_back("leaf gone"); });
    return 7;
});

const auto branch = platform::state::provider<int>(platform::state::autoDispose, [](platform::state::Ref& ref) {
    ++g.runs["branch"];
    ref.onDispose([] { g.events.push_back("branch gone"); });
    return ref.watch(leaf) + 1;
});

TEST_F(ContainerTest, AutoDisposeWaitsForTheEndOfTheTurn)
{
    platform::state::Container c;
    auto first = c.listen(branch, [](int) {});
    first.close();
    auto again = c.listen(branch, [](int) {});
    turn();
    EXPECT_EQ(g.runs["branch"], 1) << "let go and taken up in one turn: the same instance";
    EXPECT_TRUE(g.events.empty());

    again.close();
    EXPECT_TRUE(g.events.empty()) << "not before the end of the turn";
    turn();
    // leaf has no listener of its own; it loses its last watcher when branch goes, and one turn()
    // covers both steps.
    EXPECT_EQ(g.events, (std::vector<std::string>{"branch gone", "leaf gone"})) << "disposal cascades";

    auto later = c.listen(branch, [](int) {});
    EXPECT_EQ(g.runs["branch"], 2) << "a fresh instance, a fresh run";
    EXPECT_EQ(g.runs["leaf"], 2);
    later.close();
    turn();

    g.events.clear();
    // Nothing watches leaf here, so read has to make a third instance, and since read does not
    // hold it, the next turn takes it away.
    EXPECT_EQ(c.read(leaf), 7) << "a read makes the instance";
    EXPECT_EQ(g.runs["leaf"], 3);
    turn();
    EXPECT_EQ(g.events, (std::vector<std::string>{"leaf gone"})) << "and nobody keeps it";
}

const auto held = platform::state::family<int, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& name) {
        g.events.push_back("hold " + name.toStdString());
        ref.onDispose([name] { g.events.push_back("release " + name.toStdString()); });
        return 1;
    });

const auto switching = platform::state::provider<int>(platform::state::autoDispose, [](platform::state::Ref& ref) {
    int sum = ref.watch(held("common"));
    // The counter decides the dependencies: with an even value this run watches "even", otherwise
    // "odd". "common" is watched on each run.
    sum += ref.watch(counters("switch")) % 2 == 0 ? ref.watch(held("even")) : ref.watch(held("odd"));
    return sum;
});

TEST_F(ContainerTest, WatchesAreCollectedAnewOnEveryRun)
{
    platform::state::Container c;
    auto sub = c.listen(switching, [](int) {});
    EXPECT_EQ(g.events, (std::vector<std::string>{"hold common", "hold even"}));
    bump(c, counters("switch").notifier);
    turn();
    // "release even" comes after "hold odd": the old watches are let go only once the new run has
    // made its own. Otherwise "common" could be released and held again, adding events here.
    EXPECT_EQ(g.events, (std::vector<std::string>{"hold common", "hold even", "hold odd", "release even"}))
        << "what the new run watched again never flapped";
    sub.close();
    turn();
    // Four events so far, plus a release each for "common" and "odd"; their order is left open.
    EXPECT_EQ(g.events.size(), 6u);
}

const auto greeting =
    platform::state::family<QString, QString>(platform::state::autoDispose, [](platform::state::Ref&, QString who) {
        ++g.runs["greet " + who.toStdString()];
        return "hello " + who;
    });

using Key = std::pair<QString, QString>;
const auto joinedKey =
    platform::state::family<QString, Key>(platform::state::autoDispose, [](platform::state::Ref&, Key key) {
        ++g.runs["pair " + key.first.toStdString() + key.second.toStdString()];
        return key.first + "/" + key.second;
    });

TEST_F(ContainerTest, FamilyInstancesAreSharedPerArgument)
{
    platform::state::Container c;
    std::vector<platform::state::Subscription> subs;
    for (const QString who : {"a", "b", "a"})
        subs.push_back(c.listen(greeting(who), [](const QString&) {}));
    // Equal text in a string built at run time, to show that the argument is matched by value.
    subs.push_back(c.listen(greeting(QString("a").repeated(1)), [](const QString&) {}));
    for (const Key& key : {Key{"p", "q"}, Key{"q", "p"}, Key{"p", "q"}})
        subs.push_back(c.listen(joinedKey(key), [](const QString&) {}));

    // Seven listens, four runs. Comparing whole maps also catches a run under a label nobody
    // expected.
    EXPECT_EQ(g.runs, (std::map<std::string, int>{{"greet a", 1}, {"greet b", 1}, {"pair pq", 1}, {"pair qp", 1}}));
    EXPECT_EQ(c.read(greeting("b")), "hello b");
    EXPECT_EQ(c.read(joinedKey({"q", "p"})), "q/p");

    // Each instance goes on its own: drop every watch of "a" only.
    subs[0].close();
    // The listeners of "a" sit at 0, 2 and 3; index 1 is "b". One left open would keep "a" alive
    // and its run count at 1.
    subs[2].close();
    subs[3].close();
    turn();
    auto again = c.listen(greeting("a"), [](const QString&) {});
    auto other = c.listen(greeting("b"), [](const QString&) {});
    EXPECT_EQ(g.runs["greet a"], 2);
    EXPECT_EQ(g.runs["greet b"], 1);
}

// The return type is spelled out because a body that only throws would be deduced as void.
const auto serverProvider =
    platform::state::provider<QString>(platform::state::keepAlive, [](platform::state::Ref&) -> QString {
        ++g.runs["server"];
        throw std::runtime_error("serverProvider is set in main()");
    });
const auto urlProvider = platform::state::provider<QString>(
    platform::state::keepAlive, [](platform::state::Ref& ref) { return ref.watch(serverProvider) + "/api"; });
const auto answerProvider = platform::state::asyncProvider<int>(
    platform::state::autoDispose, [](platform::state::Ref&) -> QCoro::Task<int> { co_return 1; });

TEST_F(ContainerTest, OverridesReplaceAValueOrABody)
{
    {
        platform::state::Container c;
        try {
            c.read(urlProvider);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "serverProvider is set in main()") << "a body's error reaches the watcher";
        }
        turn();
        EXPECT_THROW(c.read(urlProvider), std::runtime_error);
        EXPECT_EQ(g.runs["server"], 1) << "nothing retries by itself";
    }
    // A fixed value for a plain provider, a new body for a family that still gets the argument,
    // and a ready result for an async provider, readable without a turn.
    platform::state::Container c({
        serverProvider.overrideWithValue(QString("http://127.0.0.1:8000")),
        greeting.overrideWith([](platform::state::Ref&, QString who) { return "hi " + who; }),
        answerProvider.overrideWithValue(42),
    });
    EXPECT_EQ(c.read(urlProvider), "http://127.0.0.1:8000/api");
    EXPECT_EQ(c.read(greeting("b")), "hi b");
    EXPECT_EQ(c.read(answerProvider).value(), 42);
    platform::state::Container plain;
    EXPECT_EQ(plain.read(greeting("b")), "hello b") << "an override belongs to its container";
}

const auto topic =
    platform::state::family<int, QString>(platform::state::autoDispose, [](platform::state::Ref& ref, QString name) {
        g.events.push_back("subscribe " + name.toStdString());
        ref.onDispose([name] { g.events.push_back("unsubscribe " + name.toStdString()); });
        return 0;
    });

const auto ordered = platform::state::provider<int>(platform::state::autoDispose, [](platform::state::Ref& ref) {
    const int n = ref.watch(counters("order"));
    const std::string tag = std::to_string(n);
    g.events.push_back("run " + tag);
    // tag is copied into the callbacks, so each prints the number of the run that registered it,
    // not of the run that follows.
    ref.onDispose([tag] { g.events.push_back("first " + tag); });
    ref.onDispose([tag] { g.events.push_back("second " + tag); });
    // Runs 0 and 1 watch the topic and run 2 does not, which covers both a kept and a dropped
    // dependency.
    if (n < 2)
        ref.watch(topic("t"));
    return n;
});

TEST_F(ContainerTest, OnDisposeRunsBeforeEachRerunAndAtDisposal)
{
    platform::state::Container c;
    auto sub = c.listen(ordered, [](int) {});
    bump(c, counters("order").notifier);
    turn();
    bump(c, counters("order").notifier);
    turn();
    sub.close();
    turn();
    // A run's callbacks fire in the order they were registered, before the next body starts. The
    // topic's own callback waits until a finished run has not watched it.
    EXPECT_EQ(g.events,
              (std::vector<std::string>{
                  "run 0", "subscribe t", "first 0", "second 0", "run 1", // the topic is kept
                  "first 1", "second 1", "run 2", "unsubscribe t",        // no longer watched
                  "first 2", "second 2",                                  // disposal
              }));
}

TEST_F(ContainerTest, KeepAliveInstancesStayAndOneCanBeMadeByAWrite)
{
    std::vector<std::string> gone;
    {
        platform::state::Container c;
        // bump reads the notifier, and that read makes the counter at 0 although nothing listens;
        // two bumps make it 2.
        bump(c, counters("fresh").notifier);
        bump(c, counters("fresh").notifier);
        turn();
        int seen = -1;
        // Asks for an immediate call, since the counter does not change after this and seen would
        // stay -1.
        auto sub = c.listen(
            counters("fresh"), [&](int v) { seen = v; }, true);
        EXPECT_EQ(seen, 2);
        sub.close();
        turn();
        EXPECT_EQ(c.read(counters("fresh")), 2) << "a keep-alive instance outlives its watchers";
        // Opened and closed with no turn() afterwards, so ordered is still alive when the block
        // ends and the container has to dispose of it.
        c.listen(ordered, [](int) {}).close();
        EXPECT_EQ(g.events, (std::vector<std::string>{"run 0", "subscribe t"}));
    }
    EXPECT_EQ(g.events, (std::vector<std::string>{"run 0", "subscribe t", "first 0", "second 0", "unsubscribe t"}))
        << "the container disposes what is left, dependants first";
}

const auto fiveTopics = platform::state::provider<int>(platform::state::keepAlive, [](platform::state::Ref& ref) {
    ++g.runs["five"];
    int sum = 0;
    for (const char* t : {"t1", "t2", "t3", "t4", "t5"})
        sum += ref.watch(counters(t));
    return sum;
});
const auto left = platform::state::provider<int>(
    platform::state::keepAlive, [](platform::state::Ref& ref) { return ref.watch(counters("d")) + 1; });
const auto right = platform::state::provider<int>(
    platform::state::keepAlive, [](platform::state::Ref& ref) { return ref.watch(counters("d")) * 10; });
const auto joined = platform::state::provider<int>(platform::state::keepAlive, [](platform::state::Ref& ref) {
    ++g.runs["joined"];
    return ref.watch(left) + ref.watch(right);
});

TEST_F(ContainerTest, ChangesInOneTurnGiveOneRerun)
{
    platform::state::Container c;
    // These first reads run the bodies and so record their dependencies; without them there would
    // be nothing to re-run.
    EXPECT_EQ(c.read(fiveTopics), 0);
    EXPECT_EQ(c.read(joined), 1);
    int joinedCalls = 0;
    auto sub = c.listen(joined, [&](int) { ++joinedCalls; });
    // t3 is bumped twice, so the six bumps add up to 6.
    for (const char* t : {"t1", "t2", "t3", "t4", "t5", "t3"})
        bump(c, counters(t).notifier);
    bump(c, counters("d").notifier);
    turn();
    EXPECT_EQ(g.runs["five"], 2);
    EXPECT_EQ(c.read(fiveTopics), 6);
    EXPECT_EQ(g.runs["joined"], 2) << "two paths from one change, one re-run";
    EXPECT_EQ(joinedCalls, 1);
    // With "d" at 1, left is 2 and right is 10. A run between the two updates would have given a
    // mixed sum.
    EXPECT_EQ(c.read(joined), 12);
}

namespace cyc {
// Declared ahead so that b's body can name a. Neither body runs before the first read, by which
// time both objects are constructed.
extern const platform::state::Provider<int> a;
const platform::state::Provider<int> b{platform::state::keepAlive,
                                       [](platform::state::Ref& ref) { return ref.watch(a) + 1; }};
const platform::state::Provider<int> a{platform::state::keepAlive,
                                       [](platform::state::Ref& ref) { return ref.watch(b) + 1; }};
} // namespace cyc

TEST_F(ContainerTest, ACycleIsAnError)
{
    platform::state::Container c;
    // Reading a runs b, which watches a while a is still running; the container reports this as a
    // logic_error instead of recursing without end.
    EXPECT_THROW(c.read(cyc::a), std::logic_error);
}

} // namespace

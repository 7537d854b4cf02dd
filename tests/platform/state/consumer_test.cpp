// Components watching through ConsumerRef: one rebuild per turn, watches collected per
// rebuild, everything let go when the widget is destroyed.
#include "helpers.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace statetest;

namespace {

int g_extraRuns = 0;
int g_extraGone = 0;
int g_builds = 0;

const auto consumerCounters = platform::state::notifierFamily<Counter, QString>(
    platform::state::keepAlive, [](platform::state::Ref&, QString) { return std::make_shared<Counter>(0); });

// Contributes 100, so a panel's sum tells whether its last rebuild watched this.
const auto extra = platform::state::provider<int>(platform::state::autoDispose, [](platform::state::Ref& ref) {
    ++g_extraRuns;
    ref.onDispose([] { ++g_extraGone; });
    return 100;
});

class Panel : public QWidget {
public:
    // _ref is constructed before the body calls build(), which needs it for the first watches.
    // Later builds come through the callback.
    explicit Panel(platform::state::Container& c) : _ref(c, this, [this] { build(); }) { build(); }

    // Every rebuild repeats all its watches; one that is skipped, as extra can be, is dropped.
    void build()
    {
        ++g_builds;
        sum = 0;
        for (const char* t : {"x", "y", "z"})
            sum += _ref.watch(consumerCounters(t));
        if (showExtra)
            sum += _ref.watch(extra);
        // Only the parity is watched, so going from 0 to 2 causes no rebuild.
        parity = _ref.watch(consumerCounters("n").select([](int n) { return n % 2; }));
    }

    int sum = 0;
    int parity = 0;
    bool showExtra = true;

private:
    platform::state::ConsumerRef _ref;
};

struct ConsumerTest : ::testing::Test {
    void SetUp() override { g_extraRuns = g_extraGone = g_builds = 0; }
};

TEST_F(ConsumerTest, RebuildsOncePerTurn)
{
    platform::state::Container c;
    Panel panel(c);
    ASSERT_EQ(g_builds, 1);
    for (const char* t : {"x", "y", "z", "x"})
        bump(c, consumerCounters(t).notifier);
    EXPECT_EQ(g_builds, 1);
    turn();
    EXPECT_EQ(g_builds, 2);
    // x was bumped twice, y and z once: 2 + 1 + 1 + 100.
    EXPECT_EQ(panel.sum, 104);

    struct Step {
        int bumps;
        bool rebuilds;
    };
    // n goes 2, 3, 6, 8, so parity changes only in the second and third steps. The 3 bumps from 3
    // to 6 flip it several times within a turn, yet give one rebuild.
    for (const Step s : {Step{2, false}, Step{1, true}, Step{3, true}, Step{2, false}}) {
        const int before = g_builds;
        for (int i = 0; i < s.bumps; ++i)
            bump(c, consumerCounters("n").notifier);
        turn();
        EXPECT_EQ(g_builds - before, s.rebuilds ? 1 : 0) << "a selection rebuilds only when it changes";
    }
    EXPECT_EQ(panel.parity, 0);
}

TEST_F(ConsumerTest, WatchesAreCollectedPerRebuild)
{
    platform::state::Container c;
    Panel panel(c);
    panel.showExtra = false;
    bump(c, consumerCounters("x").notifier);
    turn();
    EXPECT_EQ(g_extraGone, 1) << "not watched by the rebuild: let go";
    panel.showExtra = true;
    bump(c, consumerCounters("x").notifier);
    turn();
    EXPECT_EQ(g_extraRuns, 2);
    // x is now 2, and the extra 100 comes from a second instance, since the first was disposed.
    EXPECT_EQ(panel.sum, 102);
}

// Destruction must both cancel a rebuild that is already due and release the watches.
TEST_F(ConsumerTest, LetsGoWhenTheWidgetIsDestroyed)
{
    platform::state::Container c;
    auto* panel = new Panel(c);
    bump(c, consumerCounters("x").notifier); // a rebuild is due ...
    delete panel;                            // ... but the widget goes first
    turn();
    EXPECT_EQ(g_builds, 1);
    EXPECT_EQ(g_extraGone, 1);

    // A ConsumerRef that is not a member: the owner's destruction ends it.
    auto* owner = new QObject;
    int rebuilds = 0;
    platform::state::ConsumerRef ref(c, owner, [&] { ++rebuilds; });
    ref.watch(extra);
    ref.watch(consumerCounters("x"));
    // ref itself still exists here, so the release counted below can only come from the owner's
    // end.
    delete owner;
    bump(c, consumerCounters("x").notifier);
    turn();
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(g_extraGone, 2);
}

TEST_F(ConsumerTest, OutlivingTheContainerIsHarmless)
{
    auto c = std::make_unique<platform::state::Container>();
    Panel panel(*c);
    // Destroying the container disposes extra while the panel still watches it. The panel is
    // destroyed later, at the end of the test, so its ConsumerRef must cope with a container that
    // is gone.
    c.reset();
    EXPECT_EQ(g_extraGone, 1);
    turn();
    EXPECT_EQ(g_builds, 1);
}

} // namespace

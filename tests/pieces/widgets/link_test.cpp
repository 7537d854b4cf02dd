// The one way to the container (scaffold::link, scaffold::detached over platform::state::runContainer) and
// what a write takes from it (Doing::take).
#include "fixture.h"

#include "data/doing.h"
#include "scaffold/rebuilding.h"

#include <QWidget>

#include <stdexcept>

using namespace core;
using namespace data;

using piecestest::turn;

namespace {

class Link : public piecestest::Fixture {};

TEST_F(Link, FollowsWhatItWatchedWhileItsOwnerLives)
{
    auto* owner = new QWidget;
    owner->show();
    int rebuilt = 0;
    // The callback captures ref before it is assigned, so link() must not call it while linking.
    // The count of 1 after a single change shows that it does not.
    std::unique_ptr<platform::state::ConsumerRef> ref;
    ref = scaffold::link(owner, [&] {
        ++rebuilt;
        // Watching again in the run leaves the link something to follow, so the unchanged count
        // after "u3" is due to the owner's end and not to a lost watch.
        ref->watch(piecestest::myIdChoice);
    });
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->watch(piecestest::myIdChoice), "u1");

    setMe("u2");
    turn();
    EXPECT_EQ(rebuilt, 1);

    delete owner;
    setMe("u3");
    turn();
    EXPECT_EQ(rebuilt, 1) << "a link calls nothing once its owner is gone";
}

TEST_F(Link, DetachedOutlivesTheScopeThatGaveIt)
{
    const std::shared_ptr<platform::state::ConsumerRef> kept = scaffold::detached();
    ASSERT_TRUE(kept);
    // Ends the scope alone; _box lives on. The reset in TearDown() then finds an empty pointer and
    // does nothing.
    _use.reset();

    QWidget owner;
    EXPECT_EQ(platform::state::runContainer(), nullptr);
    EXPECT_FALSE(scaffold::detached());
    EXPECT_FALSE(scaffold::link(&owner, [] {}));
    // The container itself still stands: what was taken before keeps working.
    setMe("u4");
    EXPECT_EQ(kept->read(piecestest::myIdChoice), "u4");
}

TEST_F(Link, AnInnerScopeGivesTheOuterContainerBack)
{
    ASSERT_EQ(platform::state::runContainer(), _box.get());
    {
        platform::state::Container other;
        // Declared after its container, so at the closing brace the scope ends first.
        platform::state::ContainerScope inner(other);
        EXPECT_EQ(platform::state::runContainer(), &other);
    }
    EXPECT_EQ(platform::state::runContainer(), _box.get());
}

TEST_F(Link, TakenCarriesTheContainersApi)
{
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    ASSERT_TRUE(ref);
    const Doing::Taken taken = Doing::take(*ref);
    EXPECT_EQ(taken.api, _box->read(apiProvider));
    EXPECT_TRUE(taken.announce);
    EXPECT_FALSE(taken.follow) << "an area adds its own follow";
}

// Announcing comes after a write succeeded: whatever the announcement does, changed() neither
// throws nor turns the write into a failure.
TEST(TakenChanged, NeverThrows)
{
    QStringList heard;
    struct Case {
        const char* name;
        std::function<void(const QStringList&)> announce;
        QStringList expected;
    };
    // An empty announce must be skipped, since calling an empty std::function throws. The thrown 7
    // does not derive from std::exception, so catching that type alone would let it through.
    const QList<Case> cases{
        {"no hub", {}, {}},
        {"a hub", [&](const QStringList& t) { heard += t; }, {"tasks", "task:t1"}},
        {"a hub that throws", [](const QStringList&) { throw std::runtime_error("gone"); }, {}},
        {"a hub that throws something else", [](const QStringList&) { throw 7; }, {}},
    };
    for (const Case& c : cases) {
        // The cases share this list; without clearing, the third would still hold the second's
        // topics.
        heard.clear();
        Doing::Taken taken;
        taken.announce = c.announce;
        EXPECT_NO_THROW(taken.changed({"tasks", "task:t1"})) << c.name;
        EXPECT_EQ(heard, c.expected) << c.name;
    }
}

} // namespace

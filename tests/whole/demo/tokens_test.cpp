// The demo's sign-ins across a restart: tokens signed with a key kept in a file stay valid in a
// new world that reads the same file, and nowhere else.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "demo.h"

namespace {

// Builds demo worlds from one seed directory and controls what they share through the key file
// path alone. Two worlds given the same path stand for one server before and after a restart,
// while a different or empty path stands for a stranger. Tokens come from issue(), and are then
// put to check(), renew() or revoke(), often on another world than the one that gave them. The
// temporary directory belongs to the fixture object, which gtest makes anew for each test, so no
// key carries over from one test to the next.
class Tokens : public ::testing::Test {
protected:
    std::unique_ptr<demo::World> world(const QString& keyFile, int ttlMs = 60'000)
    {
        demo::Options o;
        o.seedDir = QStringLiteral(VELMO_DEMO_SEED);
        o.quiet = true;
        o.keyFile = keyFile;
        o.accessTtlMs = ttlMs;
        auto w = std::make_unique<demo::World>(o);
        QString why;
        EXPECT_TRUE(w->load(&why)) << why.toStdString();
        return w;
    }
    QTemporaryDir _dir;
    QString key() const { return _dir.filePath("data/token-key"); }
};

TEST_F(Tokens, ARestartedWorldTakesTheTokensItGaveBefore)
{
    // The first world is a temporary and is gone at the end of this statement, so the next one can
    // know the tokens only through the key file.
    const demo::World::Tokens t = world(key())->issue("u-rahul");
    const auto again = world(key());
    QString user;
    EXPECT_EQ(again->check(t.access, &user), demo::World::TokenState::valid);
    EXPECT_EQ(user, "u-rahul");
    const auto renewed = again->renew(t.refresh);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(again->check(*renewed, nullptr), demo::World::TokenState::valid);
}

TEST_F(Tokens, TheKeyFileIsTheOwnersOnly)
{
    world(key());
    ASSERT_TRUE(QFile::exists(key()));
    // Masking out the owner's and current user's read and write bits must leave nothing: mode 0600
    // leaves an empty set, 0640 would leave ReadGroup.
    EXPECT_EQ(
        QFile::permissions(key())
            & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::Permissions());
}

TEST_F(Tokens, ASignOutHoldsAcrossARestart)
{
    auto first = world(key());
    const demo::World::Tokens out = first->issue("u-anita");
    const demo::World::Tokens kept = first->issue("u-anita");
    first->revoke(out.refresh);
    // The first world is still alive here, so the sign-out must already be readable outside it by
    // the time revoke() returns.
    const auto again = world(key());
    EXPECT_FALSE(again->renew(out.refresh));
    EXPECT_EQ(again->check(out.access, nullptr), demo::World::TokenState::unknown);
    EXPECT_TRUE(again->renew(kept.refresh)); // another sign-in of the same person stays
}

TEST_F(Tokens, ForeignWornOrBentTokensAreRefused)
{
    auto w = world(key(), 1);
    const demo::World::Tokens t = w->issue("u-anita");
    const auto other = world(_dir.filePath("elsewhere/token-key"));
    EXPECT_EQ(other->check(t.access, nullptr), demo::World::TokenState::unknown);
    EXPECT_FALSE(other->renew(t.refresh));

    QString bent = t.refresh;
    // Swapping to B when the character is already A makes sure that the token really changes.
    bent[2] = bent[2] == u'A' ? u'B' : u'A';
    struct Case {
        const char* name;
        QString token;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"no dot", "abc"}, Case{"only a dot", "."}, Case{"bent", bent},
                          Case{"refresh as access", t.refresh}, Case{"huge", QString(10000, u'a') + ".b"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w->check(c.token, nullptr), demo::World::TokenState::unknown);
    }
    EXPECT_FALSE(w->renew(t.access)); // an access token renews nothing
    // Five milliseconds outlast the 1 ms lifetime given above. The answer is then expired, not
    // unknown: the token is still recognised as this world's own.
    QThread::msleep(5);
    EXPECT_EQ(w->check(t.access, nullptr), demo::World::TokenState::expired);
}

TEST_F(Tokens, WithoutAKeyFileTheTokensLastOneRun)
{
    const demo::World::Tokens t = world(QString())->issue("u-anita");
    EXPECT_EQ(world(QString())->check(t.access, nullptr), demo::World::TokenState::unknown);
}

} // namespace

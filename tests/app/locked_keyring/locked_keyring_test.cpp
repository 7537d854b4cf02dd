// A keyring that is locked, at the start or while the client runs: the real Secret Service
// (gnome-keyring) on a bus of this program's own, where its unlock prompt cannot show and is
// dismissed. The client says so on screen, keeps the server session whose refresh token waits
// in the keyring, and signs in from it once the keyring is unlocked: the Secret Service says
// so, and the client asks again on its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/session.h"
#include "platform/router/router.h"
#include "support/store_app.h"
#include "support/private_keyring.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

constexpr char insideVariable[] = "VELMO_TEST_LOCKED_KEYRING";
const QString service = QStringLiteral("velmo-locked-keyring-test");
const QString lockedAtStart =
    QStringLiteral("The keyring is locked, so Velmo cannot read your sign-in. Unlock it to go on.");
const QString lockedWhileRunning =
    QStringLiteral("The keyring is locked, so Velmo cannot keep your sign-in. Unlock it to go on.");

bool inside() { return test::insidePrivateBus(insideVariable); }

TEST(LockedKeyring, TheTestsPassWithAKeyringOfTheirOwn)
{
    if (inside())
        GTEST_SKIP() << "already inside";
    const test::Rerun run = test::runOnPrivateBus(insideVariable, QStringLiteral("Inside*"));
    EXPECT_TRUE(run.passed()) << "the inside tests did not all pass";
}

class Inside : public test::StoreApp {
protected:
    static void SetUpTestSuite()
    {
        if (!inside())
            return;
        keyring = new test::PrivateKeyring;
        QString why;
        if (!keyring->start(&why))
            startFailure = why;
    }
    static void TearDownTestSuite()
    {
        delete keyring;
        keyring = nullptr;
    }

    void SetUp() override
    {
        if (!inside())
            GTEST_SKIP() << "only on the bus with a keyring of its own";
        ASSERT_TRUE(startFailure.isEmpty()) << startFailure.toStdString();
        ASSERT_TRUE(keyring->unlock());
        kit::foundation::setAnimationsEnabled(false);
        answerAnn();
        _server.on("POST", "/api/v1/auth/refresh/", test::Reply::json(QJsonObject{{"access", "a2"}}));
        _store = std::make_shared<SecureTokenStore>(service);
        ASSERT_TRUE(test::run(_store->write("a1", "r1"), 60000).ok());
    }
    bool noteSays(const QString& text)
    {
        return test::waitUntil([&] { return noteText() == text; }, 20000);
    }
    // "Try again" on the note, to its end.
    bool askAgain()
    {
        auto* again = _window->findChild<QAbstractButton*>(QStringLiteral("keyring.again"));
        if (!again || !again->isVisible())
            return false;
        again->click();
        const bool done = test::waitUntil([&] { return again->isEnabled(); }, 20000);
        test::settle(50);
        return done;
    }
    int logouts() { return _server.count("POST", "/api/v1/auth/logout/"); }
    void closeRun() { _box->read(sessionProvider.notifier)->closeUnkeptSession(3000); }

    static inline test::PrivateKeyring* keyring = nullptr;
    static inline QString startFailure;
};

// The keychain layer reads a locked store as if the tokens were not there; the store itself
// tells the two apart, and a write says why it failed.
TEST_F(Inside, TheStoreTellsALockedKeyringFromAnEmptyOne)
{
    SecureTokenStore other(service + "-empty");
    const auto empty = test::run(other.read(), 60000);
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty.value->has_value());
    EXPECT_EQ(other.keyring(), platform::keyring::KeyringState::unlocked);

    ASSERT_TRUE(keyring->lock());
    auto fresh = std::make_shared<SecureTokenStore>(service);
    const auto read = test::run(fresh->read(), 60000);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read.value->has_value());
    EXPECT_EQ(fresh->keyring(), platform::keyring::KeyringState::locked);
    EXPECT_TRUE(test::run(fresh->write("a3", "r3"), 60000).errorAs<TokenStoreError>().has_value());
    EXPECT_EQ(fresh->keyring(), platform::keyring::KeyringState::locked);

    ASSERT_TRUE(keyring->unlock());
    fresh->readAhead(); // asked before: nothing is read ahead, and the read takes the store as it is now
    const auto again = test::run(fresh->read(), 60000);
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(again.value->has_value());
    EXPECT_EQ((*again.value)->refresh, "r1");
    EXPECT_EQ(fresh->keyring(), platform::keyring::KeyringState::unlocked);
}

// The read started at the start answers the first read, unless a write came first; once the
// store was asked, nothing is read ahead any more, which would answer a later read with what
// the store held before.
TEST_F(Inside, AReadStartedAheadGivesWayToAWrite)
{
    SecureTokenStore ahead(service);
    ahead.readAhead();
    const auto first = test::run(ahead.read(), 60000);
    ASSERT_TRUE(first.ok() && first.value->has_value());
    EXPECT_EQ((*first.value)->access, "a1");

    SecureTokenStore writing(service);
    writing.readAhead();
    ASSERT_TRUE(test::run(writing.write("a4", "r4"), 60000).ok());
    const auto after = test::run(writing.read(), 60000);
    ASSERT_TRUE(after.ok() && after.value->has_value());
    EXPECT_EQ((*after.value)->access, "a4");
    EXPECT_EQ((*after.value)->refresh, "r4");

    // Told to read ahead after its read, while another store writes: the next read sees the
    // write.
    ahead.readAhead();
    ASSERT_TRUE(test::run(SecureTokenStore(service).write("a5", "r5"), 60000).ok());
    const auto later = test::run(ahead.read(), 60000);
    ASSERT_TRUE(later.ok() && later.value->has_value());
    EXPECT_EQ((*later.value)->access, "a5");
    EXPECT_EQ((*later.value)->refresh, "r5");
}

TEST_F(Inside, LockedAtTheStartItSaysSoKeepsTheSessionAndSignsInOnceUnlocked)
{
    ASSERT_TRUE(keyring->lock());
    openApp();
    ASSERT_TRUE(test::waitUntil([&] { return location() == "/signin"; }, 60000));
    EXPECT_TRUE(noteSays(lockedAtStart));
    EXPECT_EQ(_box->read(sessionProvider).keyring, platform::keyring::KeyringState::locked);

    // Asked again while it stays locked: the prompt is dismissed, and the note stays.
    ASSERT_TRUE(askAgain());
    EXPECT_EQ(location(), "/signin");
    EXPECT_TRUE(noteSays(lockedAtStart));

    // Closing now leaves the session whose refresh token waits in the keyring.
    closeRun();
    EXPECT_EQ(logouts(), 0);

    // Unlocked elsewhere, as in the system's own tool: no "Try again" is needed.
    ASSERT_TRUE(keyring->unlock());
    ASSERT_TRUE(test::waitUntil([&] { return location() == "/home"; }, 20000));
    EXPECT_EQ(_box->read(apiProvider)->refreshToken(), "r1");
    EXPECT_TRUE(noteSays(QString())); // the note is gone
    closeRun();
    EXPECT_EQ(logouts(), 0);
}

TEST_F(Inside, LockedWhileRunningItSaysSoAndKeepsTheSession)
{
    openApp();
    ASSERT_TRUE(test::waitUntil([&] { return location() == "/home"; }, 60000));
    EXPECT_TRUE(noteSays(QString()));

    ASSERT_TRUE(keyring->lock());
    const auto renewed = test::run(_box->read(apiProvider)->renew(), 60000);
    ASSERT_TRUE(renewed.ok());
    EXPECT_TRUE(*renewed.value);
    EXPECT_TRUE(noteSays(lockedWhileRunning));
    EXPECT_EQ(location(), "/home");
    EXPECT_TRUE(_box->read(sessionProvider).tokensInMemoryOnly);

    // The keyring still holds this sign-in's refresh token: the session stays open.
    closeRun();
    EXPECT_EQ(logouts(), 0);

    // Unlocked elsewhere, the renewed token is kept, with no "Try again".
    ASSERT_TRUE(keyring->unlock());
    EXPECT_TRUE(noteSays(QString()));
    SecureTokenStore kept(service);
    const auto stored = test::run(kept.read(), 60000);
    ASSERT_TRUE(stored.ok() && stored.value->has_value());
    EXPECT_EQ((*stored.value)->access, "a2");
}

} // namespace

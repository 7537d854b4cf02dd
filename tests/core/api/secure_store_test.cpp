// The token store against the real Secret Service (the test command provides a throw-away,
// unlocked one). A service of its own keeps a developer's real tokens out of reach.
#include "core/api.h"
#include "core/keychain.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

const QString service = QStringLiteral("Velmo-test");

QCoro::Task<QKeychain::Error> removeKey(QString key)
{
    const keychain::End end = co_await keychain::run(keychain::Step::remove, service, key);
    co_return end.error;
}

// Writes a throw-away entry: a locked store (no one to type its password) reads as empty but
// refuses writes, so only a write shows that it can be used.
QCoro::Task<QKeychain::Error> probe()
{
    const keychain::End end =
        co_await keychain::run(keychain::Step::write, service, QStringLiteral("probe"), QStringLiteral("probe"));
    co_return end.error;
}

// Why the Secret Service can't be used here, or nothing when it can.
std::optional<std::string> unavailable()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return "no D-Bus session bus (run the tests through scripts/with-keyring.sh in dbus-run-session)";
    const auto out = test::run(probe(), 10000);
    if (!out.done)
        return "the secure store did not answer";
    const QKeychain::Error e = out.get();
    if (e != QKeychain::NoError)
        return "no unlocked Secret Service on the session bus (error " + std::to_string(int(e))
            + "; run the tests through scripts/with-keyring.sh in dbus-run-session)";
    test::run(removeKey(QStringLiteral("probe")), 10000);
    return std::nullopt;
}

} // namespace

TEST(SecureTokenStore, WritesReadsAndClearsBothKeys)
{
    if (const auto why = unavailable())
        GTEST_SKIP() << *why;
    SecureTokenStore store(service);
    ASSERT_TRUE(test::run(store.clear()).ok());
    EXPECT_EQ(test::run(store.read()).get(), std::nullopt);

    ASSERT_TRUE(test::run(store.write("access-1", "refresh-1")).ok());
    auto pair = test::run(store.read()).get();
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->access, "access-1");
    EXPECT_EQ(pair->refresh, "refresh-1");

    ASSERT_TRUE(test::run(store.write("access-2", "refresh-2")).ok());
    EXPECT_EQ(test::run(store.read()).get()->access, "access-2");

    // One key missing: nobody is signed in.
    ASSERT_EQ(test::run(removeKey("refresh")).get(), QKeychain::NoError);
    EXPECT_EQ(test::run(store.read()).get(), std::nullopt);
    ASSERT_TRUE(test::run(store.write("access-3", "refresh-3")).ok());
    ASSERT_EQ(test::run(removeKey("access")).get(), QKeychain::NoError);
    EXPECT_EQ(test::run(store.read()).get(), std::nullopt);

    // Clearing what is (partly) gone already is fine.
    ASSERT_TRUE(test::run(store.clear()).ok());
    ASSERT_TRUE(test::run(store.clear()).ok());
    EXPECT_EQ(test::run(store.read()).get(), std::nullopt);
}

// The start's early read of the tokens against the real Secret Service (the test command
// provides a throw-away, unlocked one): what the keychain layer wrote is what the worker finds,
// and the store the run uses answers as the plain secure store would. A service of its own
// keeps a developer's real tokens out of reach.
#include "core/api.h"
#include "core/secure_store_warmup.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <future>

namespace {

const QString service = QStringLiteral("Velmo-warmup-test");

QCoro::Task<QKeychain::Error> removeKey(QString key)
{
    QKeychain::DeletePasswordJob job(service);
    job.setAutoDelete(false);
    job.setKey(key);
    auto done = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(done);
    co_return job.error();
}

QCoro::Task<QKeychain::Error> writeKey(QString key, QString value)
{
    QKeychain::WritePasswordJob job(service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    auto done = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(done);
    co_return job.error();
}

// Why the Secret Service can't be used here, or nothing when it can. A locked store reads as
// empty but refuses writes, so only a write shows that it can be used.
std::optional<std::string> unavailable()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return "no D-Bus session bus (run the tests through scripts/with-keyring.sh in dbus-run-session)";
    const auto out = test::run(writeKey(QStringLiteral("probe"), QStringLiteral("probe")), 10000);
    if (!out.done)
        return "the secure store did not answer";
    if (out.get() != QKeychain::NoError)
        return "no unlocked Secret Service on the session bus (error " + std::to_string(int(out.get())) + ")";
    test::run(removeKey(QStringLiteral("probe")), 10000);
    return std::nullopt;
}

// The look-up as the worker does it: off the UI thread, whose loop keeps running meanwhile.
TokenLookUp lookUpOffThread()
{
    std::future<TokenLookUp> f = std::async(std::launch::async, [] { return lookUpTokens(service); });
    test::require(
        test::waitUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000),
        "the look-up ended");
    return f.get();
}

struct Held {
    const char* name;
    std::optional<QString> access; // nothing: the entry is not there
    std::optional<QString> refresh;
    std::optional<TokenPair> read; // what the first read gives
};

const Held heldCases[] = {
    {"both", QStringLiteral("access-1"), QStringLiteral("refresh-1"),
     TokenPair{QStringLiteral("access-1"), QStringLiteral("refresh-1")}},
    {"none", std::nullopt, std::nullopt, std::nullopt},
    {"access only", QStringLiteral("access-2"), std::nullopt, std::nullopt},
    {"refresh only", std::nullopt, QStringLiteral("refresh-2"), std::nullopt},
    // Not ASCII, and what a JSON web token looks like.
    {"any text", QStringLiteral("ä€-\U0001F511"), QStringLiteral("eyJhbGciOi.J9.x-_y=="),
     TokenPair{QStringLiteral("ä€-\U0001F511"), QStringLiteral("eyJhbGciOi.J9.x-_y==")}},
};

class StoreWarmup : public ::testing::TestWithParam<Held> {
protected:
    void SetUp() override
    {
        if (const auto why = unavailable())
            GTEST_SKIP() << *why;
        put(QStringLiteral("access"), GetParam().access);
        put(QStringLiteral("refresh"), GetParam().refresh);
    }
    void TearDown() override { test::run(SecureTokenStore(service).clear(), 10000); }

    static void put(const QString& key, const std::optional<QString>& value)
    {
        const auto done = value ? test::run(writeKey(key, *value), 10000) : test::run(removeKey(key), 10000);
        test::require(done.done && (done.get() == QKeychain::NoError || done.get() == QKeychain::EntryNotFound),
                      "the entry written");
    }
};

void expectPair(const std::optional<TokenPair>& got, const std::optional<TokenPair>& want)
{
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) {
        EXPECT_EQ(got->access, want->access);
        EXPECT_EQ(got->refresh, want->refresh);
    }
}

} // namespace

TEST_P(StoreWarmup, TheWorkerFindsWhatTheKeychainWrote)
{
    const TokenLookUp found = lookUpOffThread();
    EXPECT_TRUE(found.sure);
    EXPECT_FALSE(found.unusable);
    expectPair(found.tokens, GetParam().read);
}

TEST_P(StoreWarmup, TheFirstReadGivesWhatThePlainStoreGives)
{
    const auto plain = test::run(SecureTokenStore(service).read(), 10000);
    ASSERT_TRUE(plain.ok());
    std::shared_ptr<TokenStore> store = warmUpSecureStore(service);
    const auto first = test::run(store->read(), 10000);
    ASSERT_TRUE(first.ok());
    expectPair(*first.value, GetParam().read);
    expectPair(*first.value, *plain.value);
    EXPECT_FALSE(store->unusable());
}

INSTANTIATE_TEST_SUITE_P(Held, StoreWarmup, ::testing::ValuesIn(heldCases), [](const auto& test) {
    std::string name = test.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// The early answer is for the first read only, and only while nothing was written since.
TEST(StoreWarmupLater, ReadsAfterAWriteOrTheFirstReadAskTheStore)
{
    if (const auto why = unavailable())
        GTEST_SKIP() << *why;
    ASSERT_TRUE(test::run(SecureTokenStore(service).write("old-a", "old-r"), 10000).ok());

    {
        // Written before the first read: the read gives the new tokens, not the early answer.
        std::shared_ptr<TokenStore> store = warmUpSecureStore(service);
        ASSERT_TRUE(test::run(store->write("new-a", "new-r"), 10000).ok());
        const auto read = test::run(store->read(), 10000);
        ASSERT_TRUE(read.ok());
        ASSERT_TRUE(read.value->has_value());
        EXPECT_EQ((*read.value)->access, "new-a");
    }
    {
        // Cleared after the first read: the next read finds nothing.
        std::shared_ptr<TokenStore> store = warmUpSecureStore(service);
        const auto first = test::run(store->read(), 10000);
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(first.value->has_value());
        EXPECT_EQ((*first.value)->refresh, "new-r");
        ASSERT_TRUE(test::run(store->clear(), 10000).ok());
        const auto second = test::run(store->read(), 10000);
        ASSERT_TRUE(second.ok());
        EXPECT_FALSE(second.value->has_value());
    }
}

// A look-up started before the store (as the engine's loading thread starts it, before Qt):
// the store takes its answer whether it came in before the store was made or after, and a
// head start for another service is not taken for this one.
TEST(StoreWarmupLater, AHeadStartIsTakenOverByTheStore)
{
    if (const auto why = unavailable())
        GTEST_SKIP() << *why;
    ASSERT_TRUE(test::run(SecureTokenStore(service).write("early-a", "early-r"), 10000).ok());
    for (const int headStartMs : {300, 0}) {
        SCOPED_TRACE(headStartMs);
        startTokenLookUp(service);
        test::settle(headStartMs);
        std::shared_ptr<TokenStore> store = warmUpSecureStore(service);
        const auto read = test::run(store->read(), 10000);
        ASSERT_TRUE(read.ok());
        ASSERT_TRUE(read.value->has_value());
        EXPECT_EQ((*read.value)->access, "early-a");
        EXPECT_EQ((*read.value)->refresh, "early-r");
    }
    startTokenLookUp(QStringLiteral("Velmo-warmup-test-other"));
    test::settle(300);
    const auto read = test::run(warmUpSecureStore(service)->read(), 10000);
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read.value->has_value());
    EXPECT_EQ((*read.value)->access, "early-a");
    ASSERT_TRUE(test::run(SecureTokenStore(service).clear(), 10000).ok());
}

// The store goes while its worker may still be looking: nothing reaches the gone store.
TEST(StoreWarmupLater, AStoreDroppedBeforeItsAnswerLeavesNothingBehind)
{
    if (const auto why = unavailable())
        GTEST_SKIP() << *why;
    for (int i = 0; i < 5; ++i)
        warmUpSecureStore(service).reset();
    test::settle(200); // the workers' late answers arrive, or are dropped, here
    SUCCEED();
}

// On a KDE desktop, or with another backend named, the keychain layer may not use the Secret
// Service: the run then reads the plain way, without an early answer that could be another
// store's.
TEST(StoreWarmupLater, OtherKeychainsAreReadThePlainWay)
{
    struct Env {
        const char* name;
        const char* value;
        bool plain;
    };
    const Env cases[] = {
        {"QTKEYCHAIN_BACKEND", "kwallet5", true},   {"QTKEYCHAIN_BACKEND", "gnome", true},
        {"QTKEYCHAIN_BACKEND", "libsecret", false}, {"XDG_CURRENT_DESKTOP", "KDE", true},
        {"KDE_FULL_SESSION", "true", true},         {"DESKTOP_SESSION", "kde", true},
    };
    for (const Env& c : cases) {
        const QByteArray before = qgetenv(c.name);
        const bool had = qEnvironmentVariableIsSet(c.name);
        qputenv(c.name, c.value);
        const std::shared_ptr<TokenStore> store = warmUpSecureStore(service);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<SecureTokenStore>(store)), c.plain) << c.name << "=" << c.value;
        if (had)
            qputenv(c.name, before);
        else
            qunsetenv(c.name);
    }
}

TEST(StoreWarmupLater, TheServiceNameComesFromTheEnvironment)
{
    const QByteArray before = qgetenv("VELMO_STORE_SERVICE");
    const bool had = qEnvironmentVariableIsSet("VELMO_STORE_SERVICE");
    const std::pair<const char*, QString> cases[] = {{"", "Velmo"}, {"  ", "Velmo"}, {" Other ", "Other"}};
    for (const auto& [value, want] : cases) {
        qputenv("VELMO_STORE_SERVICE", value);
        EXPECT_EQ(secureStoreService(), want) << '"' << value << '"';
    }
    if (had)
        qputenv("VELMO_STORE_SERVICE", before);
    else
        qunsetenv("VELMO_STORE_SERVICE");
}

// The look-up asks the bus first whether a token is filed; a bus it cannot reach is no answer:
// it never reads as "nothing stored", which would sign the person out.
TEST(StoreWarmupLater, ABusThatCannotBeAskedIsNeverReadAsNothingStored)
{
    if (const auto why = unavailable())
        GTEST_SKIP() << *why;
    ASSERT_TRUE(test::run(SecureTokenStore(service).write("kept-a", "kept-r"), 10000).ok());
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-test-bus");
    const TokenLookUp found = lookUpOffThread();
    qputenv("DBUS_SESSION_BUS_ADDRESS", before);
    // The store's own library may still reach the store over the connection it keeps.
    if (found.sure && !found.unusable) {
        ASSERT_TRUE(found.tokens.has_value());
        EXPECT_EQ(found.tokens->access, "kept-a");
    }
    ASSERT_TRUE(test::run(SecureTokenStore(service).clear(), 10000).ok());
}

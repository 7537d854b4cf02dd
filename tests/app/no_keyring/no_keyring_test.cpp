// A desktop without a keyring: the real secure store on a session bus that has no Secret
// Service. The program starts itself again inside a session bus of its own (dbus-run-session
// with a configuration that offers no services), whatever bus it was started on, and runs the
// "Inside" tests there.
#include <gtest/gtest.h>

#include <QCoreApplication>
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

constexpr char insideVariable[] = "VELMO_TEST_NO_KEYRING";

bool inside() { return test::insidePrivateBus(insideVariable); }

TEST(NoKeyring, TheTestsPassOnABusWithoutASecretService)
{
    if (inside())
        GTEST_SKIP() << "already inside";
    const test::Rerun run = test::runOnPrivateBus(insideVariable, QStringLiteral("Inside*"));
    EXPECT_TRUE(run.passed()) << "the inside tests did not all pass";
}

class Inside : public test::StoreApp {
protected:
    void SetUp() override
    {
        if (!inside())
            GTEST_SKIP() << "only on the bus without a Secret Service";
        kit::foundation::setAnimationsEnabled(false);
        answerAnn();
        _server.on("POST", "/api/v1/auth/login/",
                   test::Reply::json(QJsonObject{{"tokens", QJsonObject{{"access", "a2"}, {"refresh", "r2"}}}}));
        _store = std::make_shared<SecureTokenStore>(QStringLiteral("velmo-no-keyring-test"));
    }
    bool shows(const QString& name)
    {
        return test::waitUntil([&] {
            for (QWidget* w : _window->findChildren<QWidget*>(name))
                if (w->isVisible())
                    return true;
            return false;
        });
    }
};

TEST_F(Inside, TheStoreSaysItIsMissing)
{
    const auto read = test::run(_store->read(), 60000);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read.value->has_value());
    EXPECT_EQ(_store->keyring(), platform::keyring::KeyringState::missing);
    const auto write = test::run(_store->write("a", "r"), 60000);
    EXPECT_TRUE(write.errorAs<TokenStoreError>().has_value());
    EXPECT_EQ(_store->keyring(), platform::keyring::KeyringState::missing);

    // The read started ahead finds the same: the run keeps its tokens in memory only.
    auto ahead = std::make_shared<SecureTokenStore>(QStringLiteral("velmo-no-keyring-test"));
    ahead->readAhead();
    Api api(_server.base(), ahead);
    ASSERT_TRUE(test::run(api.load(), 60000).ok());
    EXPECT_FALSE(api.tokensKept());
    EXPECT_EQ(api.keyring(), platform::keyring::KeyringState::missing);
    EXPECT_FALSE(api.refreshToken().has_value());
}

TEST_F(Inside, SigningInWorksForTheRunAndItsServerSessionEndsWithIt)
{
    openApp();
    ASSERT_TRUE(test::waitUntil([&] { return location() == "/signin"; }, 60000));
    EXPECT_TRUE(shows("keyring.note"));
    EXPECT_EQ(noteText(),
              "Velmo cannot use this computer's keyring, so you stay signed in only until you close Velmo.");
    const auto session = _box->read(sessionProvider.notifier);
    ASSERT_TRUE(test::run(session->signIn("ann@example.com", "pw"), 60000).ok());
    EXPECT_EQ(_box->read(sessionProvider).status, SessionStatus::ready);
    EXPECT_TRUE(test::waitUntil([&] { return location() == "/home"; }));
    EXPECT_TRUE(shows("keyring.note")); // wherever the person is
    EXPECT_EQ(_box->read(apiProvider)->accessToken(), "a2");
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/login/"), 1);

    session->closeUnkeptSession(5000);
    ASSERT_EQ(_server.count("POST", "/api/v1/auth/logout/"), 1);
    EXPECT_EQ(_server.requests("POST", "/api/v1/auth/logout/").at(0).object(), (QJsonObject{{"refresh", "r2"}}));
}

} // namespace

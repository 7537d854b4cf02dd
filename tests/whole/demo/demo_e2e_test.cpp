// The real client against the demo server in this process: signing in to the shell, renewing an
// expired access token unnoticed, hearing another person's change live, and a new account that
// the owner lets in by itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "screens/auth/driver.h"
#include "core/api.h"
#include "core/services.h"
#include "core/prefs.h"
#include "core/realtime.h"
#include "core/session.h"
#include "demo.h"
#include "platform/router/router.h"
#include "screens/auth.h"
#include "support/app_window.h"
#include "support/memory_token_store.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/inputs.h"
#include "kit/toast.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

class DemoRun : public ::testing::Test {
protected:
    demo::World _world{[] {
        demo::Options o;
        o.seedDir = QStringLiteral(VELMO_DEMO_SEED);
        o.accessTtlMs = 800; // long enough to sign in, short enough to wait for
        o.approveAfterMs = 200;
        o.quiet = true;
        return o;
    }()};
    demo::ServerPtr _server;
    QString _base;
    QTemporaryDir _dir;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;

    void SetUp() override
    {
        kit::foundation::setAnimationsEnabled(false);
        QString why;
        ASSERT_TRUE(_world.load(&why)) << why.toStdString();
        _server = demo::startServer(_world, 0, &why);
        ASSERT_TRUE(_server) << why.toStdString();
        _base = QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*_server));
    }

    void TearDown() override
    {
        qunsetenv("VELMO_STORE_SERVICE");
        _window.reset();
        if (_box)
            core::closeServices(*_box); // a request under way ends while its providers exist
        _box.reset();
        _server.reset();
    }

    // The application against the demo; without a store, the real secure store of the run.
    void start(std::shared_ptr<TokenStore> store = nullptr)
    {
        std::vector<platform::state::Override> overrides{
            serverProvider.overrideWithValue(_base),
            prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini")))};
        if (store)
            overrides.push_back(tokenStoreProvider.overrideWithValue(store));
        _box = std::make_unique<platform::state::Container>(overrides);
        _window = test::showApp(*_box);
    }

    std::shared_ptr<platform::router::Router> router() { return _box->read(app::routerProvider); }
    bool reach(const QString& path, int ms = 5000)
    {
        return test::waitUntil([&] { return router()->location() == path; }, ms);
    }
    template<class T = QWidget>
    T* find(const QString& name)
    {
        return drive::find<T>(_window.get(), name);
    }
    void type(const QString& name, const QString& text) { drive::type(_window.get(), name, text); }
    void press(const QString& name) { drive::press(_window.get(), name); }
    QString toast()
    {
        Toast* t = ToastHost::of(_window.get())->current();
        return t ? t->text() : QString();
    }
};

TEST_F(DemoRun, SignsInRenewsUnnoticedAndHearsAnotherPersonsChange)
{
    // The demo run's tokens go to a store service of their own; a real sign-in's stay.
    const QString service = QStringLiteral("Velmo demo test %1").arg(QCoreApplication::applicationPid());
    qputenv("VELMO_STORE_SERVICE", service.toUtf8());
    SecureTokenStore real;
    ASSERT_TRUE(test::run(real.write("real-access", "real-refresh")).ok());

    start();
    ASSERT_TRUE(reach("/signin"));
    type("signIn.email", "anita@brightline.example");
    type("signIn.password", "velmo-demo");
    press("signIn.submit");
    ASSERT_TRUE(reach("/home"));
    EXPECT_NE(router()->shell(), nullptr);
    auto live = _box->read(realtimeProvider);
    ASSERT_TRUE(test::waitUntil([&] { return live->connected(); }));
    QStringList heard;
    QObject::connect(live.get(), &Realtime::events, _window.get(), [&](const LiveEvent& e) { heard << e.type; });

    // The access token runs out; the next request renews it once and goes through.
    auto api = _box->read(apiProvider);
    const QString first = api->accessToken().value_or(QString());
    ASSERT_TRUE(
        test::waitUntil([&] { return _world.check(first, nullptr) == demo::World::TokenState::expired; }, 3000));
    const int renewals = _world.renewals();
    const auto me = test::run(api->get("/me/"));
    ASSERT_TRUE(me.ok());
    EXPECT_EQ(me.get().toObject().value("first_name"), "Anita");
    EXPECT_EQ(_world.renewals(), renewals + 1);
    EXPECT_NE(api->accessToken(), first);
    EXPECT_EQ(router()->location(), "/home");
    EXPECT_EQ(toast(), "");

    // Another person asks to join: the owner hears of it, and of the answer.
    Api other(_base, std::make_shared<test::MemoryTokenStore>());
    const auto signedIn =
        test::run(other.post("/auth/login/", {{"email", "divya@mail.example"}, {"password", "velmo-demo"}}));
    ASSERT_TRUE(signedIn.ok());
    const QJsonObject pair = signedIn.get().toObject().value("tokens").toObject();
    ASSERT_TRUE(test::run(other.setTokens(pair.value("access").toString(), pair.value("refresh").toString())).ok());
    ASSERT_TRUE(test::run(other.post("/orgs/join/", {{"join_code", "bright-2417"}})).ok());
    EXPECT_TRUE(
        test::waitUntil([&] { return heard.contains("notification.new") && heard.contains("membership.changed"); }));

    // What the demo run stored is its own.
    const auto kept = test::run(real.read());
    ASSERT_TRUE(kept.ok() && kept.get());
    EXPECT_EQ(kept.get()->access, "real-access");
    SecureTokenStore demoStore(service);
    const auto mine = test::run(demoStore.read());
    ASSERT_TRUE(mine.ok() && mine.get());
    EXPECT_EQ(mine.get()->access, api->accessToken().value_or(QString()));
    test::run(demoStore.clear());
    test::run(real.clear());
    qunsetenv("VELMO_STORE_SERVICE");
}

TEST_F(DemoRun, ANewAccountWaitsUntilTheOwnerLetsItIn)
{
    start(std::make_shared<test::MemoryTokenStore>());
    ASSERT_TRUE(reach("/signin"));
    press("signIn.create");
    ASSERT_TRUE(reach("/join"));
    type("join.name", "Sam Fernandes");
    type("join.email", "sam@mail.example");
    press("join.send");
    ASSERT_TRUE(test::waitUntil([&] { return _world.codeFor("sam@mail.example", "register").has_value(); }));
    type("join.code", _world.codeFor("sam@mail.example", "register").value());
    type("join.password", "long enough");
    type("join.joinCode", "BRIGHT-2417");
    press("join.create");
    ASSERT_TRUE(reach("/waiting"));
    // The owner's yes arrives live; nobody presses anything.
    ASSERT_TRUE(reach("/home", 10000)); // nothing polls: only the live notice leads there
    EXPECT_EQ(_box->read(sessionProvider).org->name, "Brightline Interiors");
}

} // namespace

// The starting page while the secure store has not answered yet: the sign-in page is built
// ahead, hidden, and is the page the router shows when the start ends signed out; it then looks
// and behaves as one built on the spot.
#include "fixture.h"
#include "support/gated_store.h"

using namespace authtest;
using namespace core;

namespace {

class Starting : public Screens {
protected:
    std::shared_ptr<test::GatedTokenStore> held = std::make_shared<test::GatedTokenStore>();

    // The application in a window, its store not answering yet.
    void startHeld(QSize size = {1280, 720})
    {
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(held)),
            prefsProvider.overrideWithValue(_prefs),
        });
        _window = test::showApp(*_box, size);
        test::require(QTest::qWaitForWindowExposed(_window.get()), "the window shown");
    }

    QList<screens::auth::SignInScreen*> signIns() { return _window->findChildren<screens::auth::SignInScreen*>(); }

    // Where the sign-in page's parts stand in the window, and what its notes show.
    QStringList look()
    {
        QStringList out;
        for (const char* name : {"authFrame.card", "signIn.email", "signIn.password", "signIn.submit", "signIn.create",
                                 "signIn.endedByServer", "keyring.note"}) {
            // The notes may be hidden: looked up without waiting for them to show.
            auto* w = _window->findChild<QWidget*>(QString::fromLatin1(name));
            if (!w) {
                out << QStringLiteral("%1 missing").arg(QLatin1String(name));
                continue;
            }
            const QRect at(w->mapTo(_window.get(), QPoint(0, 0)), w->size());
            out << QStringLiteral("%1 %2,%3 %4x%5 %6")
                       .arg(QLatin1String(name))
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height())
                       .arg(w->isVisible() ? "shown" : "hidden");
        }
        return out;
    }
};

struct Case {
    const char* name;
    bool tokens;     // the store answers with a pair
    int meStatus;    // what "/me/" answers them
    QString landing; // where the start ends
    bool endedByServer;
};

class StartingCases : public Starting, public ::testing::WithParamInterface<Case> {};

TEST_P(StartingCases, TheSignInPageBuiltAheadIsTheOneShownWhenTheStartEndsSignedOut)
{
    const Case c = GetParam();
    if (c.tokens)
        held->tokens = TokenPair{"a1", "r1"};
    if (c.meStatus != 200)
        _server.on("GET", apiRoot + "/me/", Reply::error(c.meStatus, "Not any more."));
    startHeld();
    ASSERT_EQ(location(), "/starting");
    // Built once the starting page is drawn, and not shown.
    ASSERT_TRUE(test::waitUntil([&] { return signIns().size() == 1; }));
    QPointer<screens::auth::SignInScreen> ahead = signIns().first();
    EXPECT_FALSE(ahead->isVisible());
    test::settle(30);
    EXPECT_EQ(signIns().size(), 1) << "built once";

    held->open();
    ASSERT_TRUE(reach(c.landing));
    if (c.landing == "/signin") {
        ASSERT_TRUE(ahead);
        EXPECT_TRUE(ahead->isVisible());
        ASSERT_TRUE(test::waitUntil([&] { return signIns().size() == 1; }));
        EXPECT_EQ(signIns().first(), ahead.data());
        EXPECT_EQ(shows("signIn.endedByServer"), c.endedByServer);
        EXPECT_FALSE(shows("keyring.note"));
    } else {
        // It went with the starting page.
        EXPECT_TRUE(test::waitUntil([&] { return !ahead; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, StartingCases,
                         ::testing::Values(Case{"noTokens", false, 200, "/signin", false},
                                           Case{"refusedTokens", true, 403, "/signin", true},
                                           Case{"acceptedTokens", true, 200, "/home", false}),
                         [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// Its parts are made before they sit in the window: built ahead in a wide window, they are
// measured in its size class, so that showing the page measures nothing again.
TEST_F(Starting, APageBuiltAheadIsMeasuredAsItWillBeShown)
{
    startHeld({1280, 720});
    ASSERT_TRUE(test::waitUntil([&] { return signIns().size() == 1; }));
    QMap<QString, QSize> ahead;
    for (const char* name : {"signIn.submit", "signIn.create", "signIn.forgot"}) {
        auto* w = _window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(w) << name;
        ahead[QString::fromLatin1(name)] = w->sizeHint();
    }
    held->open();
    ASSERT_TRUE(reach("/signin"));
    for (auto it = ahead.cbegin(); it != ahead.cend(); ++it)
        EXPECT_EQ(_window->findChild<QWidget*>(it.key())->sizeHint(), it.value()) << it.key().toStdString();
}

// The same window sizes, once through the page built ahead and once through one built when the
// store had answered at once: the same places, the same notes, and the form works.
TEST_F(Starting, APageBuiltAheadLooksAndWorksAsOneBuiltOnTheSpot)
{
    _server.on("POST", apiRoot + "/auth/login/", Reply::json(tokens()));
    for (const QSize size : {QSize(1280, 720), QSize(390, 800)}) {
        SCOPED_TRACE(size.width());
        start(false, size);
        ASSERT_TRUE(reach("/signin"));
        test::settle(30);
        const QStringList fresh = look();
        ASSERT_FALSE(fresh.join(' ').contains("missing")) << fresh.join('\n').toStdString();
        _window.reset();
        _box.reset();

        held = std::make_shared<test::GatedTokenStore>();
        startHeld(size);
        ASSERT_TRUE(test::waitUntil([&] { return signIns().size() == 1; }));
        held->open();
        ASSERT_TRUE(reach("/signin"));
        test::settle(30);
        EXPECT_EQ(look(), fresh);

        type("signIn.email", " ann@example.com ");
        type("signIn.password", "secret");
        press("signIn.submit");
        EXPECT_TRUE(reach("/home"));
        EXPECT_EQ(lastBody("POST", "/auth/login/").value("email").toString(), "ann@example.com");
        _window.reset();
        _box.reset();
    }
}

} // namespace

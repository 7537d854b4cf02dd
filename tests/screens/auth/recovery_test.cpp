// What the screens before the shell do when the server or the computer lets the person down:
// the offline screen that comes back by itself, the sign-in screen that says why the person is
// there, a secure store that cannot keep the tokens, and a signed-out run that sends nothing.
#include "fixture.h"

#include "platform/time/timing.h"

using namespace core;
using namespace kit;

using namespace authtest;

namespace {

class Recovery : public Screens {
protected:
    ~Recovery() override { platform::time::setScale(1.0); }

    bool noteShown(const QString& name)
    {
        return test::waitUntil([&] { return shows(name); });
    }
};

TEST_F(Recovery, TheOfflineScreenTriesAgainByItselfAndLeavesOnceTheServerAnswers)
{
    platform::time::setScale(0.02); // the back-off's 1, 2, 4 s in 20, 40, 80 ms
    _server.on("GET", apiRoot + "/me/", Reply::error(503, "Down."));
    start(true);
    ASSERT_TRUE(reach("/offline"));
    // Nobody presses "Try again".
    ASSERT_TRUE(waitCount("GET", "/me/", 3));
    EXPECT_EQ(location(), "/offline");
    _server.on("GET", apiRoot + "/me/", Reply::json(me()));
    EXPECT_TRUE(reach("/home"));
    EXPECT_EQ(_store->refresh, "r1");
}

TEST_F(Recovery, TheSignInScreenSaysWhenTheServerSignedThePersonOut)
{
    _server.on("GET", apiRoot + "/me/", Reply::error(403, "Not any more."));
    start(true);
    ASSERT_TRUE(reach("/signin"));
    EXPECT_TRUE(noteShown("signIn.endedByServer"));
    EXPECT_FALSE(shows("keyring.note"));
    EXPECT_FALSE(_store->refresh);
}

TEST_F(Recovery, AStartWithoutTokensSaysNothing)
{
    start(false);
    ASSERT_TRUE(reach("/signin"));
    test::settle(50);
    EXPECT_FALSE(shows("signIn.endedByServer"));
    EXPECT_FALSE(shows("keyring.note"));
}

TEST_F(Recovery, WithoutAKeyringTheTokensLastForTheRunAndTheirServerSessionEndsWithIt)
{
    _server.on("POST", apiRoot + "/auth/login/", Reply::json(tokens()));
    _server.on("POST", apiRoot + "/auth/logout/", Reply::withStatus(204));
    start(false, {1280, 720}, [](test::MemoryTokenStore& s) {
        s.failReads = true;
        s.failWrites = true;
        s.failClears = true;
    });
    ASSERT_TRUE(reach("/signin"));
    EXPECT_TRUE(noteShown("keyring.note"));
    EXPECT_FALSE(shows("signIn.endedByServer"));

    type("signIn.email", "ann@example.com");
    type("signIn.password", "secret pw");
    press("signIn.submit");
    ASSERT_TRUE(reach("/home"));
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(count("POST", "/auth/login/"), 1);
    EXPECT_TRUE(_box->read(sessionProvider).tokensInMemoryOnly);
    EXPECT_EQ(_box->read(apiProvider)->accessToken(), "a2");
    EXPECT_FALSE(_store->access);           // nothing reached the store
    EXPECT_TRUE(noteShown("keyring.note")); // where the person is now, not only on the sign-in page

    // The run ends: the server's session of these tokens is closed.
    _box->read(sessionProvider.notifier)->closeUnkeptSession(5000);
    ASSERT_EQ(count("POST", "/auth/logout/"), 1);
    EXPECT_EQ(lastBody("POST", "/auth/logout/"), (QJsonObject{{"refresh", "r2"}}));
}

TEST_F(Recovery, KeptTokensLeaveTheServerSessionOpenAtTheEnd)
{
    start(true);
    ASSERT_TRUE(reach("/home"));
    _box->read(sessionProvider.notifier)->closeUnkeptSession(200);
    EXPECT_EQ(count("POST", "/auth/logout/"), 0);
}

TEST_F(Recovery, OnceTheServerSignsThePersonOutNothingMoreIsAsked)
{
    start(true);
    ASSERT_TRUE(reach("/home"));
    ASSERT_TRUE(_server.waitForWs(1));
    ASSERT_TRUE(test::waitUntil([&] { return !_server.frames().isEmpty(); }));
    test::settle(200); // the home screen's own requests
    _server.clearLog();
    _server.close(4403);
    ASSERT_TRUE(reach("/signin"));
    EXPECT_TRUE(noteShown("signIn.endedByServer"));
    test::settle(300);
    QStringList sent;
    for (const test::Request& r : _server.requests())
        sent << QString::fromLatin1(r.method) + " " + r.path;
    EXPECT_TRUE(sent.isEmpty()) << sent.join(", ").toStdString();
}

} // namespace

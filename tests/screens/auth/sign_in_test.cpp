// Signing in, the offline screen's "Try again" and the frame's back button.
#include "fixture.h"
#include "core/theme_mode.h"

using namespace kit;
using namespace kit::foundation;
using namespace authtest;

namespace {

class SignIn : public Screens {};

TEST_F(SignIn, SuccessSendsTheTrimmedAddressAndLeavesBySessionStatus)
{
    // The reply is held back for 150 ms so that the second press falls while the first request is
    // still open.
    _server.on("POST", apiRoot + "/auth/login/", Reply::json(tokens()).after(150));
    start(false);
    ASSERT_TRUE(reach("/signin"));
    type("signIn.email", " ann@example.com ");
    type("signIn.password", " secret pw ");
    press("signIn.submit");
    press("signIn.submit"); // busy: a second press does nothing
    ASSERT_TRUE(reach("/home"));
    EXPECT_EQ(count("POST", "/auth/login/"), 1);
    // Only the address is trimmed; the password goes out exactly as typed.
    EXPECT_EQ(lastBody("POST", "/auth/login/"),
              (QJsonObject{{"email", "ann@example.com"}, {"password", " secret pw "}}));
    EXPECT_EQ(_store->access, "a2");
    EXPECT_EQ(toast(), "");
}

TEST_F(SignIn, RefusalsShowFieldMessagesAndToastOnlyWhatIsNotFieldsOnly)
{
    // The reply to give, then what must be seen: the text under each field and the toast. An empty
    // string means that nothing is shown there.
    struct Case {
        const char* what;
        Reply reply;
        QString email, password, toast;
    };
    // One message is a list and the other a plain string; the screen has to read both forms.
    const QJsonObject both{{"email", QJsonArray{"Enter your email."}}, {"password", "Enter your password."}};
    // A toast is due unless the reply blames fields only. So "Check the fields." is not shown as
    // one, while "Not now." is, because it stands under non_field_errors, even though "Odd." also
    // appears under the email.
    const Case cases[] = {
        {"fields only", Reply::error(400, "Check the fields.", both), "Enter your email.", "Enter your password.", ""},
        {"general", Reply::error(400, "The email or password is not right."), "", "",
         "The email or password is not right."},
        {"general with a field",
         Reply::error(400, "Not now.", {{"non_field_errors", QJsonArray{"Not now."}}, {"email", QJsonArray{"Odd."}}}),
         "Odd.", "", "Not now."},
        {"server failure", Reply::error(500, "The server failed."), "", "", "The server failed."},
    };
    start(false);
    ASSERT_TRUE(reach("/signin"));
    type("signIn.email", "ann@example.com");
    type("signIn.password", "pw");
    // The cases share one running screen, so their order matters: the second starts with the
    // messages left by the first, and must clear them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The messages of the last attempt go as soon as the next one starts.
        _server.on("POST", apiRoot + "/auth/login/", Reply(c.reply).after(200));
        const int before = count("POST", "/auth/login/");
        // The log of toasts grows over the cases, so the place where this one starts is kept.
        const qsizetype shown = _toasts.texts().size();
        press("signIn.submit");
        ASSERT_TRUE(waitCount("POST", "/auth/login/", before + 1));
        // The request has arrived but its reply is held for 200 ms, so empty fields here show that
        // the press itself cleared them.
        EXPECT_EQ(errorOf("signIn.email"), "");
        EXPECT_EQ(errorOf("signIn.password"), "");
        // The button stops being busy once the reply is dealt with; before that the field messages
        // may not be there yet.
        ASSERT_TRUE(test::waitUntil([&] { return find<ActionButton>("signIn.submit")->isBusy() == false; }));
        EXPECT_EQ(errorOf("signIn.email"), c.email);
        EXPECT_EQ(errorOf("signIn.password"), c.password);
        if (c.toast.isEmpty())
            test::settle(50);
        else
            EXPECT_TRUE(_toasts.waitFor(c.toast));
        // Compares the whole list added by this case, so a second toast fails as well as a wrong
        // one.
        EXPECT_EQ(_toasts.texts().mid(shown), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        EXPECT_EQ(location(), "/signin");
    }
}

TEST_F(SignIn, EnterInEmailMovesToThePasswordAndEnterThereSignsIn)
{
    _server.on("POST", apiRoot + "/auth/login/", Reply::json(tokens()));
    start(false);
    ASSERT_TRUE(reach("/signin"));
    type("signIn.email", "ann@example.com");
    VeField* email = field("signIn.email");
    email->lineEdit()->setFocus();
    QTest::keyClick(email->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return field("signIn.password")->lineEdit()->hasFocus(); }));
    // A sign-in started by mistake would need a moment to reach the server.
    test::settle(50);
    EXPECT_EQ(count("POST", "/auth/login/"), 0) << "moving on signs nobody in";
    type("signIn.password", "pw");
    QTest::keyClick(field("signIn.password")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(reach("/home"));
    EXPECT_EQ(count("POST", "/auth/login/"), 1);
}

TEST_F(SignIn, PasswordsAreObscuredAndMarkedSensitive)
{
    start(false);
    ASSERT_TRUE(reach("/signin"));
    QLineEdit* line = field("signIn.password")->lineEdit();
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // The hints are flags that may be combined with others, so each one is tested by its bit.
    EXPECT_TRUE(line->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(line->inputMethodHints() & Qt::ImhHiddenText);
}

TEST_F(SignIn, TheFramesBackButtonShowsOnlyWhenThePageCanGoBack)
{
    start(false);
    ASSERT_TRUE(reach("/signin"));
    EXPECT_FALSE(shows("authFrame.back")) << "sign-in has no title row";
    EXPECT_FALSE(shows("authFrame.title"));
    press("signIn.create");
    ASSERT_TRUE(reach("/join"));
    ASSERT_NE(find("authFrame.title"), nullptr);
    // The page was opened from the sign-in screen, so there is one to return to.
    press("authFrame.back");
    ASSERT_TRUE(reach("/signin"));
    press("signIn.forgot");
    ASSERT_TRUE(reach("/reset"));

    // Opened on its own (nothing to go back to): the title without a back button.
    router()->go("/join");
    ASSERT_TRUE(reach("/join"));
    ASSERT_NE(find("authFrame.title"), nullptr);
    // The title is already there; the pause gives a back button the time to appear before its
    // absence is checked.
    test::settle(50);
    EXPECT_FALSE(shows("authFrame.back"));
}

TEST_F(SignIn, NarrowWindowsShowTheTitleInATopBar)
{
    start(false, {420, 860});
    ASSERT_TRUE(reach("/signin"));
    // Sign-in has no title at this width either, so the bar comes only with the next page.
    EXPECT_FALSE(shows("authFrame.bar"));
    press("signIn.create");
    ASSERT_TRUE(reach("/join"));
    ASSERT_NE(find("authFrame.bar"), nullptr);
    EXPECT_FALSE(shows("authFrame.titleRow"));
    EXPECT_TRUE(shows("authFrame.back"));
}

TEST_F(SignIn, TextsFollowAChangeOfTheme)
{
    // Stored before the start, so that the later switch to dark is a real change.
    _prefs->setString("theme", "light");
    start(false);
    ASSERT_TRUE(reach("/signin"));
    // Reads the colours afresh on each call, from the visible texts that are not empty.
    auto texts = [&] {
        QList<QColor> out;
        for (VText* t : find<screens::auth::SignInScreen>("SignInScreen")->findChildren<VText*>())
            if (t->isVisible() && !t->text().isEmpty())
                out << t->style().colour;
        return out;
    };
    // With no texts the loop below would find nothing wrong and pass, so there must be at least
    // one.
    ASSERT_FALSE(texts().isEmpty());
    _box->read(core::themeModeProvider.notifier)->set(core::ThemeMode::dark);
    const VeColors& dark = VeColors::dark();
    EXPECT_TRUE(test::waitUntil([&] {
        for (const QColor& c : texts())
            if (c != dark.ink && c != dark.muted)
                return false;
        return true;
    }));
}

class Offline : public Screens {};

TEST_F(Offline, TryAgainStaysWhileTheServerFailsAndLeavesOnceItAnswers)
{
    // The failing reply comes before the start: tokens are there, but the account can't be
    // fetched, which leads to /offline.
    _server.on("GET", apiRoot + "/me/", Reply::error(503, "Down."));
    start(true);
    ASSERT_TRUE(reach("/offline"));
    // The start has already asked at least once, and the screen also tries by itself, so the press
    // is measured from the present count.
    const int before = count("GET", "/me/");
    press("offline.retry");
    ASSERT_TRUE(waitCount("GET", "/me/", before + 1));
    // Waits until the attempt is over; the location says nothing about its outcome while it is
    // still running.
    ASSERT_TRUE(test::waitUntil([&] { return !find<ActionButton>("offline.retry")->isBusy(); }));
    EXPECT_EQ(location(), "/offline");

    _server.on("GET", apiRoot + "/me/", Reply::json(me()));
    press("offline.retry");
    EXPECT_TRUE(reach("/home"));
}

} // namespace

// Creating an account in two stages, and a new password with the sign-in after it.
#include "fixture.h"

using namespace kit;

using namespace authtest;

namespace {

class Join : public Screens {
protected:
    // The replies are in place before the start. The page is reached through the button on the
    // sign-in screen, as a person would, and each test begins at /join in stage one.
    void SetUp() override
    {
        _server.on("POST", apiRoot + "/auth/otp/send/", Reply::json(QJsonObject{}));
        _server.on("POST", apiRoot + "/auth/otp/verify/", Reply::json(QJsonObject{}));
        _server.on("POST", apiRoot + "/auth/register/", Reply::json(tokens(), 201));
        start(false);
        ASSERT_TRUE(reach("/signin"));
        press("signIn.create");
        ASSERT_TRUE(reach("/join"));
    }

    // Found anew on each call, so no pointer is held while the page changes.
    auto* screen() { return find<screens::auth::JoinScreen>("JoinScreen"); }

    void toStageTwo(const QString& email = "  sam@mail.example ")
    {
        type("join.name", "Sam  Peter   Fernandes");
        type("join.email", email);
        press("join.send");
        ASSERT_TRUE(test::waitUntil([&] { return screen()->codeSent(); }));
    }
};

TEST_F(Join, StageOneAsksForACodeAndStageTwoLasts)
{
    EXPECT_TRUE(shows("join.send"));
    EXPECT_FALSE(shows("join.code"));
    EXPECT_FALSE(shows("join.password"));

    // A refused send keeps stage one and shows the message under the field, without a toast.
    _server.on("POST", apiRoot + "/auth/otp/send/", Reply::error(400, "Taken.", {{"email", QJsonArray{"Taken."}}}));
    type("join.email", "taken@mail.example");
    press("join.send");
    ASSERT_TRUE(test::waitUntil([&] { return errorOf("join.email") == "Taken."; }));
    EXPECT_FALSE(screen()->codeSent());
    EXPECT_EQ(toast(), "");

    // Replaces the refusal above, so the same screen can go on to stage two and show that the old
    // message is cleared.
    _server.on("POST", apiRoot + "/auth/otp/send/", Reply::json(QJsonObject{}));
    toStageTwo();
    EXPECT_EQ(errorOf("join.email"), "");
    EXPECT_EQ(lastBody("POST", "/auth/otp/send/"),
              (QJsonObject{{"email", "sam@mail.example"}, {"purpose", "register"}}));
    EXPECT_EQ(noteOf("join.email"), "We sent a 6-digit code to this email. It works for 10 minutes.");
    EXPECT_FALSE(shows("join.send"));
    for (const char* name :
         {"join.code", "join.password", "join.pills", "join.joinCode", "join.ceoBox", "join.create", "join.resend"})
        EXPECT_TRUE(shows(name)) << name;
    // The form opens on joining an existing company, so the field for a new company's name stays
    // hidden and the button asks to join.
    EXPECT_FALSE(shows("join.orgName"));
    EXPECT_EQ(find<VeButton>("join.create")->label(), "Ask to join");
}

TEST_F(Join, AskingToJoinVerifiesTheCodeThenRegistersAndTheSessionMovesOn)
{
    // The new account belongs to no organisation yet, which is why the registration ends at
    // /waiting and not at /home.
    _server.on("GET", apiRoot + "/orgs/", Reply::json(QJsonArray{}));
    toStageTwo();
    VeField* code = field("join.code");
    // Set in one piece rather than typed, so that the tab and the no-break space reach the field
    // as they would from a paste. With the blanks dropped, the request carries "123456".
    code->setText(QString::fromUtf8("12 3\t4\u00a05 6"));
    type("join.password", " long password ");
    type("join.joinCode", "  ACME-7 ");
    press("join.create");
    ASSERT_TRUE(reach("/waiting"));
    EXPECT_EQ(lastBody("POST", "/auth/otp/verify/"),
              (QJsonObject{{"email", "sam@mail.example"}, {"purpose", "register"}, {"code", "123456"}}));
    // The password keeps its outer spaces, since they may be part of it, while the join code loses
    // them. The name is split at its first gap: "Sam" comes first and the rest, with single
    // spaces, is the last name.
    EXPECT_EQ(lastBody("POST", "/auth/register/"),
              (QJsonObject{{"email", "sam@mail.example"},
                           {"password", " long password "},
                           {"first_name", "Sam"},
                           {"last_name", "Peter Fernandes"},
                           {"join_code", "ACME-7"}}));
    // r2 comes from the reply to the registration, so the person is signed in without a separate
    // login.
    EXPECT_EQ(_store->refresh, "r2");
}

TEST_F(Join, StartingACompanyKeepsTheTypedTextAsItsName)
{
    toStageTwo();
    type("join.joinCode", " Sam's Studio ");
    auto* pills = find<PillsBase>("join.pills");
    // The second pill, index 1, switches from joining a company to starting one.
    QTest::mouseClick(pills->pills().at(1), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !screen()->joining(); }));
    EXPECT_FALSE(shows("join.ceoBox"));
    // The text moves across untouched, spaces included; they are trimmed only in the request, as
    // the check of org_name below shows.
    EXPECT_EQ(field("join.orgName")->text(), " Sam's Studio ");
    EXPECT_EQ(find<VeButton>("join.create")->label(), "Create my company");
    type("join.code", "123456");
    type("join.password", "long password");
    press("join.create");
    ASSERT_TRUE(reach("/home"));
    const QJsonObject sent = lastBody("POST", "/auth/register/");
    EXPECT_EQ(sent.value("org_name"), "Sam's Studio");
    // The same typed text must not go out a second time as a join code.
    EXPECT_FALSE(sent.contains("join_code"));
}

TEST_F(Join, AFailedCheckOfTheCodeSendsNoRegistration)
{
    _server.on("POST", apiRoot + "/auth/otp/verify/",
               Reply::error(400, "Wrong code.", {{"code", QJsonArray{"Wrong code."}}}));
    toStageTwo();
    type("join.code", "000000");
    type("join.password", "long password");
    press("join.create");
    ASSERT_TRUE(test::waitUntil([&] { return errorOf("join.code") == "Wrong code."; }));
    // The error can show before a wrongly sent registration would reach the server, so the count
    // waits a moment.
    test::settle(50);
    EXPECT_EQ(count("POST", "/auth/register/"), 0);
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(location(), "/join");
}

TEST_F(Join, SendTheCodeAgainGoesToTheAddressNowTyped)
{
    toStageTwo();
    type("join.email", "sam.f@mail.example");
    press("join.resend");
    EXPECT_TRUE(waitToast("A new code is on its way."));
    // One request came from toStageTwo() and one from the resend button.
    EXPECT_EQ(count("POST", "/auth/otp/send/"), 2);
    EXPECT_EQ(lastBody("POST", "/auth/otp/send/").value("email"), "sam.f@mail.example");
    EXPECT_TRUE(screen()->codeSent());
}

// Brings each test to the second stage of the reset, with the code already sent. The login is
// scripted too, because saving a new password goes on to sign in with it.
class Reset : public Screens {
protected:
    void SetUp() override
    {
        _server.on("POST", apiRoot + "/auth/otp/send/", Reply::json(QJsonObject{}));
        _server.on("POST", apiRoot + "/auth/password/reset/", Reply::json(QJsonObject{}));
        _server.on("POST", apiRoot + "/auth/login/", Reply::json(tokens()));
        start(false);
        ASSERT_TRUE(reach("/signin"));
        press("signIn.forgot");
        ASSERT_TRUE(reach("/reset"));
        // The leading space must be gone from the request that asks for the code.
        type("reset.email", " ann@example.com");
        press("reset.send");
        auto* screen = find<screens::auth::ResetPasswordScreen>("ResetPasswordScreen");
        ASSERT_TRUE(test::waitUntil([&] { return screen->codeSent(); }));
    }
};

TEST_F(Reset, TheNewPasswordIsSavedThenUsedToSignIn)
{
    EXPECT_EQ(lastBody("POST", "/auth/otp/send/"), (QJsonObject{{"email", "ann@example.com"}, {"purpose", "reset"}}));
    EXPECT_EQ(noteOf("reset.email"), "If this email has an account, a 6-digit code is on its way.");
    EXPECT_FALSE(shows("reset.send"));
    // The code is sent as "654321": the inner and the trailing space are both dropped.
    field("reset.code")->setText("654 321 ");
    type("reset.password", " new secret ");
    type("reset.email", "ann@example.com "); // still editable: the address typed now counts
    press("reset.save");
    ASSERT_TRUE(reach("/home"));
    EXPECT_EQ(lastBody("POST", "/auth/password/reset/"),
              (QJsonObject{{"email", "ann@example.com"}, {"code", "654321"}, {"new_password", " new secret "}}));
    // The login uses the very password just saved, spaces included; trimming it in only one of the
    // two requests would lock the person out.
    EXPECT_EQ(lastBody("POST", "/auth/login/"),
              (QJsonObject{{"email", "ann@example.com"}, {"password", " new secret "}}));
}

TEST_F(Reset, ARefusedResetStopsBeforeTheSignIn)
{
    _server.on("POST", apiRoot + "/auth/password/reset/",
               Reply::error(400, "Too short.", {{"new_password", QJsonArray{"Too short."}}}));
    type("reset.code", "654321");
    type("reset.password", "short");
    press("reset.save");
    ASSERT_TRUE(test::waitUntil([&] { return errorOf("reset.password") == "Too short."; }));
    // Leaves time for a login that should not follow, so that the count of 0 means something.
    test::settle(50);
    EXPECT_EQ(count("POST", "/auth/login/"), 0);
    EXPECT_EQ(toast(), "");

    // A sign-in that fails after the reset is reported like any other error.
    _server.on("POST", apiRoot + "/auth/password/reset/", Reply::json(QJsonObject{}));
    _server.on("POST", apiRoot + "/auth/login/", Reply::error(503, "Try later."));
    // Nothing is typed again: the code and the password are still in their fields after the
    // refusal.
    press("reset.save");
    EXPECT_TRUE(waitToast("Try later."));
    EXPECT_EQ(errorOf("reset.password"), "");
    // The reset went through but the sign-in did not, so the person stays on this page.
    EXPECT_EQ(location(), "/reset");
}

} // namespace

// The screens before the shell driven by the keyboard alone: where the focus starts, what Enter
// and Esc do, and where the focus goes after a refused action.
#include "screens/auth/fixture.h"

#include <QApplication>

using namespace kit;

using namespace authtest;

namespace {

class AuthKeys : public Screens {
protected:
    QWidget* focus() const { return QApplication::focusWidget(); }
    QWidget* editorOf(const QString& name) { return field(name) ? field(name)->editor() : nullptr; }
    // Keys go where a person's would: to whatever has the focus.
    void keys(const QString& text) { QTest::keyClicks(focus(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focus(), k, mods); }
    bool focusOn(QWidget* w)
    {
        return w && test::waitUntil([&] { return focus() == w; });
    }
    // Signed out, on the form at `path` as a person gets there (from sign-in), with `typed` in it.
    void openForm(const QString& path, const QList<std::pair<QString, QString>>& typed = {})
    {
        start(false);
        test::require(reach("/signin"), "sign-in shown");
        if (path != "/signin")
            router()->push(path);
        test::require(reach(path), "the form shown");
        for (const auto& [name, text] : typed)
            type(name, text);
    }
};

TEST_F(AuthKeys, EmailTabPasswordEnterSignsIn)
{
    _server.on("POST", apiRoot + "/auth/login/", Reply::json(tokens()));
    start(false);
    ASSERT_TRUE(reach("/signin"));
    ASSERT_TRUE(focusOn(editorOf("signIn.email"))) << "the e-mail field has the focus when the screen opens";
    keys("ann@example.com");
    key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn(editorOf("signIn.password")));
    keys("secret pw");
    key(Qt::Key_Return);
    ASSERT_TRUE(reach("/home"));
    EXPECT_EQ(count("POST", "/auth/login/"), 1);
    EXPECT_EQ(lastBody("POST", "/auth/login/"), (QJsonObject{{"email", "ann@example.com"}, {"password", "secret pw"}}));
}

TEST_F(AuthKeys, FirstFieldHasTheFocusOnEveryFormBeforeTheShell)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/signin", "signIn.email"}, {"/join", "join.name"}, {"/reset", "reset.email"}};
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        openForm(path);
        EXPECT_TRUE(focusOn(editorOf(name)));
        _window.reset();
        _box.reset();
    }
}

// A refused action moves the focus to the first field with a message; with no field message it
// stays on the button that was pressed (which was busy meanwhile), and Space there does not
// wander off to another control.
TEST_F(AuthKeys, FocusAfterARefusedAction)
{
    struct Case {
        const char* what;
        QString path, post, button;
        QList<std::pair<QString, QString>> typed;
        Reply reply;
        QString focused; // a field's name, or the button's
    };
    const QJsonObject emailOnly{{"email", QJsonArray{"Enter your email."}}};
    const QJsonObject passwordOnly{{"password", QJsonArray{"Too short."}}};
    const Case cases[] = {
        {"sign-in, a field message",
         "/signin",
         "/auth/login/",
         "signIn.submit",
         {{"signIn.email", "ann@example.com"}, {"signIn.password", "pw"}},
         Reply::error(400, "Check.", passwordOnly),
         "signIn.password"},
        {"sign-in, two field messages: the first",
         "/signin",
         "/auth/login/",
         "signIn.submit",
         {{"signIn.email", "x"}, {"signIn.password", "pw"}},
         Reply::error(400, "Check.", {{"password", QJsonArray{"Too short."}}, {"email", QJsonArray{"Odd."}}}),
         "signIn.email"},
        {"sign-in, no field message",
         "/signin",
         "/auth/login/",
         "signIn.submit",
         {{"signIn.email", "ann@example.com"}, {"signIn.password", "pw"}},
         Reply::error(400, "The email or password is not right."),
         "signIn.submit"},
        {"joining, a field message",
         "/join",
         "/auth/otp/send/",
         "join.send",
         {{"join.name", "Ann"}, {"join.email", "ann@x"}},
         Reply::error(400, "Check.", emailOnly),
         "join.email"},
        {"joining, no field message",
         "/join",
         "/auth/otp/send/",
         "join.send",
         {{"join.name", "Ann"}, {"join.email", "ann@example.com"}},
         Reply::error(503, "Not now."),
         "join.send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _server.on("POST", apiRoot + c.post, Reply(c.reply).after(150));
        openForm(c.path, c.typed);
        // Pressed from the keyboard: Tab put the focus on it, Space presses it.
        auto* button = find<ActionButton>(c.button);
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        const int before = count("POST", c.post);
        key(Qt::Key_Space);
        ASSERT_TRUE(waitCount("POST", c.post, before + 1));
        EXPECT_TRUE(button->isBusy());
        EXPECT_EQ(focus(), button) << "a busy button keeps the focus";
        ASSERT_TRUE(test::waitUntil([&] { return !button->isBusy(); }));
        QWidget* want = c.focused == c.button ? static_cast<QWidget*>(button) : editorOf(c.focused);
        EXPECT_TRUE(focusOn(want)) << (focus() ? focus()->objectName().toStdString() : "nothing");
        if (c.focused == c.button) {
            // Space presses the same button again: the typed text stays and the screen too.
            key(Qt::Key_Space);
            ASSERT_TRUE(waitCount("POST", c.post, before + 2));
            test::waitUntil([&] { return !button->isBusy(); });
            EXPECT_EQ(location(), c.path);
            EXPECT_EQ(field(c.typed.first().first)->text(), c.typed.first().second);
        }
        _window.reset();
        _box.reset();
    }
}

// Enter in a one-line field presses the form's main button; a field that moves on goes to the
// next field instead; Enter on a focused button presses that button only.
TEST_F(AuthKeys, EnterOnEachForm)
{
    _server.on("POST", apiRoot + "/auth/login/", Reply::error(400, "No."));
    _server.on("POST", apiRoot + "/auth/otp/send/", Reply::json(QJsonObject{}));
    struct Case {
        const char* what;
        QString path;
        QList<std::pair<QString, QString>> typed;
        QString enterIn;    // the field that has the focus when Enter is pressed
        QString post;       // what Enter sends, if anything
        QString focusAfter; // where the focus moved, for next-field fields
    };
    const Case cases[] = {
        {"sign-in: Enter in the e-mail moves on",
         "/signin",
         {{"signIn.email", "ann@example.com"}},
         "signIn.email",
         "",
         "signIn.password"},
        {"sign-in: Enter in the password signs in",
         "/signin",
         {{"signIn.email", "ann@example.com"}, {"signIn.password", "pw"}},
         "signIn.password",
         "/auth/login/",
         ""},
        {"joining: Enter in the name moves on", "/join", {{"join.name", "Ann"}}, "join.name", "", "join.email"},
        {"joining: Enter in the e-mail sends the code",
         "/join",
         {{"join.name", "Ann"}, {"join.email", "ann@example.com"}},
         "join.email",
         "/auth/otp/send/",
         ""},
        {"reset: Enter in the e-mail sends the code",
         "/reset",
         {{"reset.email", "ann@example.com"}},
         "reset.email",
         "/auth/otp/send/",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openForm(c.path, c.typed);
        editorOf(c.enterIn)->setFocus(Qt::TabFocusReason);
        const int before = c.post.isEmpty() ? 0 : count("POST", c.post);
        const int sent = count("POST", "/auth/login/") + count("POST", "/auth/otp/send/");
        key(Qt::Key_Return);
        if (!c.post.isEmpty()) {
            EXPECT_TRUE(waitCount("POST", c.post, before + 1));
        }
        if (!c.focusAfter.isEmpty()) {
            EXPECT_TRUE(focusOn(editorOf(c.focusAfter)));
            test::settle(50);
            EXPECT_EQ(count("POST", "/auth/login/") + count("POST", "/auth/otp/send/"), sent)
                << "moving on sends nothing";
        }
        EXPECT_EQ(location(), c.path);
        _window.reset();
        _box.reset();
    }

    // Enter on a focused button: that button alone.
    openForm("/signin", {{"signIn.email", "ann@example.com"}, {"signIn.password", "pw"}});
    const int logins = count("POST", "/auth/login/");
    find<QAbstractButton>("signIn.forgot")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(reach("/reset"));
    test::settle(50);
    EXPECT_EQ(count("POST", "/auth/login/"), logins);
}

// The second stage of joining: Enter goes on through its fields and, in the last one, presses
// "Ask to join", the button shown now.
TEST_F(AuthKeys, EnterFollowsTheStageOfJoining)
{
    _server.on("POST", apiRoot + "/auth/otp/send/", Reply::json(QJsonObject{}));
    _server.on("POST", apiRoot + "/auth/otp/verify/",
               Reply::error(400, "Check.", {{"code", QJsonArray{"Wrong code."}}}));
    openForm("/join", {{"join.name", "Ann"}, {"join.email", "ann@example.com"}});
    editorOf("join.email")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return shows("join.code"); }));
    type("join.code", "123456");
    type("join.password", "long enough");
    editorOf("join.password")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(count("POST", "/auth/otp/verify/"), 0) << "a field is still to come";
    const char* last = shows("join.joinCode") ? "join.joinCode" : "join.orgName";
    EXPECT_TRUE(focusOn(editorOf(last))) << "Enter went on to it";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitCount("POST", "/auth/otp/verify/", 1));
    EXPECT_EQ(count("POST", "/auth/otp/send/"), 1) << "not the first stage's button again";
    EXPECT_TRUE(focusOn(editorOf("join.code"))) << "the refused code's field";
}

// "Send me a code" pressed from the keyboard takes its stage away: the focus goes to the code
// field that came with the next one, never to the back button, so Space types into the form
// instead of going back to sign-in.
TEST_F(AuthKeys, AfterTheCodeIsSentTheFocusIsOnTheCodeField)
{
    _server.on("POST", apiRoot + "/auth/otp/send/", Reply::json(QJsonObject{}).after(100));
    struct Case {
        const char* path;
        QList<std::pair<QString, QString>> typed;
        const char* send;
        const char* code;
    };
    const Case cases[] = {
        {"/join", {{"join.name", "Ann"}, {"join.email", "ann@example.com"}}, "join.send", "join.code"},
        {"/reset", {{"reset.email", "ann@example.com"}}, "reset.send", "reset.code"},
    };
    for (bool byEnter : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (byEnter ? " Enter in the last field" : " Space on the button"));
            openForm(c.path, c.typed);
            const int before = count("POST", "/auth/otp/send/");
            if (byEnter) {
                editorOf(c.typed.last().first)->setFocus(Qt::TabFocusReason);
                key(Qt::Key_Return);
            } else {
                find<ActionButton>(c.send)->setFocus(Qt::TabFocusReason);
                key(Qt::Key_Space);
            }
            ASSERT_TRUE(waitCount("POST", "/auth/otp/send/", before + 1));
            ASSERT_TRUE(test::waitUntil([&] { return shows(c.code); }));
            EXPECT_TRUE(focusOn(editorOf(c.code))) << (focus() ? focus()->objectName().toStdString() : "nothing");
            // It stays there once the press has ended, and the next keys type the code.
            test::settle(100);
            EXPECT_EQ(focus(), editorOf(c.code));
            key(Qt::Key_Space);
            keys("123456");
            test::settle(50);
            EXPECT_EQ(location(), c.path);
            EXPECT_EQ(field(c.code)->text().trimmed(), "123456");
            EXPECT_EQ(field(c.typed.first().first)->text(), c.typed.first().second) << "what was typed stays";
            _window.reset();
            _box.reset();
        }
    }
}

TEST_F(AuthKeys, EscapeGoesBackFromJoiningAndReset)
{
    for (const char* path : {"/join", "/reset"}) {
        SCOPED_TRACE(path);
        openForm(path);
        ASSERT_TRUE(focus());
        keys("typed");
        key(Qt::Key_Escape);
        EXPECT_TRUE(reach("/signin"));
        _window.reset();
        _box.reset();
    }
    // Sign-in has no way back: Esc leaves it where it is.
    start(false);
    ASSERT_TRUE(reach("/signin"));
    key(Qt::Key_Escape);
    test::settle(50);
    EXPECT_EQ(location(), "/signin");
}

} // namespace

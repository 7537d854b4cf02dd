// The profile and settings page against the loopback server, with the real session and the
// real secure store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/prefs.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/more.h"
#include "support/file_dialog.h"
#include "support/qt_print.h"
#include "support/sheet_rows.h"
#include "support/test_server.h"
#include "support/toasts.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/sheets.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "kit/foundation/pressable.h"
#include "scaffold/wide_frame.h"
#include "velmo_app.h"
#include "kit/wide.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

// Both rules are plain functions, so they are checked without the window, session or server that
// the fixture below needs. aboutLine puts the dot only between two non-empty parts, so a missing
// phone or job title leaves no stray separator.
TEST(ProfileRules, AboutLineAndSwitchedLists)
{
    EXPECT_EQ(screens::more::aboutLine("", ""), "");
    EXPECT_EQ(screens::more::aboutLine("98450", ""), "98450");
    EXPECT_EQ(screens::more::aboutLine("", "Technician"), "Technician");
    EXPECT_EQ(screens::more::aboutLine("98450", "Technician"), "98450 · Technician");

    // The list holds the keys that are switched off, so on = false adds the key and on = true
    // takes it out. From {"tasks", "chat"}, turning "tasks" on leaves {"chat"}. Turning on a key
    // that is not in the list changes nothing.
    struct Case {
        QStringList list;
        QString key;
        bool on;
        QStringList out;
    } cases[] = {
        {{}, "tasks", false, {"tasks"}},
        {{"chat"}, "tasks", false, {"chat", "tasks"}},          // a new key goes last
        {{"tasks", "chat"}, "tasks", false, {"tasks", "chat"}}, // already off: stays in place
        {{"tasks", "chat"}, "tasks", true, {"chat"}},
        {{"chat"}, "tasks", true, {"chat"}},
        {{"chat", "chat", "tasks"}, "x", false, {"chat", "tasks", "x"}}, // each key once
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::more::switched(c.list, c.key, c.on), c.out)
            << c.list.join(",").toStdString() << " " << c.key.toStdString();
}

namespace {

// Runs the real profile screen in a window against a loopback server. SetUp registers the usual
// replies, open() builds the container, window and router, and each test then replaces the routes
// it cares about. The replies are built from _me, _role and _settings, so a test changes what the
// server says by changing those members. The finders return null or an empty value when nothing
// visible matches, which lets tests poll them with waitUntil.
class ProfileScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFonts(); }
    void SetUp() override
    {
        // With animations off, a check on a sheet or row does not depend on how far a transition
        // has run.
        kit::foundation::setAnimationsEnabled(false);
        // The time scale is global, not part of the fixture, which is why TearDown has to put 1.0
        // back.
        platform::time::setScale(0.02);
        // Answers the "auth" frame with "ready" on the same connection, given by index. Frames of
        // other types get no answer.
        _server.onFrame([](test::TestServer& s, int index, const QString& frame) {
            if (QJsonDocument::fromJson(frame.toUtf8()).object().value("type").toString() == "auth")
                s.send(QJsonObject{{"type", "ready"}}, index);
        });
        // The lambda reads _me when the request arrives, so a later GET shows whatever a test has
        // changed by then. Passing a finished reply instead would freeze the user as it was at
        // registration.
        _server.on("GET", "/api/v1/me/", [this](const test::Request&) { return test::Reply::json(_me); });
        _server.on("GET", "/api/v1/orgs/", [this](const test::Request&) {
            return test::Reply::json(QJsonArray{QJsonObject{
                {"id", "o1"}, {"name", "Acme"}, {"my_role", _role}, {"created_at", "2025-01-01T00:00:00Z"}}});
        });
        _server.on("GET", "/api/v1/me/notification-settings/",
                   [this](const test::Request&) { return test::Reply::json(_settings); });
        // Merges the sent object key by key, and each value replaces the old one whole. Sending
        // {"muted": ["tasks"]} therefore swaps the complete push list and leaves email_muted as it
        // was. The email_muted flags inside categories do not follow a change of the top-level
        // list.
        _server.on("PATCH", "/api/v1/me/notification-settings/", [this](const test::Request& r) {
            const QJsonObject sent = r.object();
            for (auto it = sent.begin(); it != sent.end(); ++it)
                _settings.insert(it.key(), it.value());
            return test::Reply::json(_settings);
        });
        _server.on("POST", "/api/v1/auth/logout/", test::Reply::json(QJsonObject{}));
    }
    // Must run before anything reads a provider. open() calls it first, so a test that calls
    // open() does not call it as well.
    void make()
    {
        // The process id in the name keeps test programs running at the same time out of each
        // other's entries. Tests within one process share the name, so TearDown empties the store
        // after each of them.
        _store = std::make_shared<SecureTokenStore>(
            QStringLiteral("velmo-profile-test-%1").arg(QCoreApplication::applicationPid()));
        // The token pair is written before the container exists, so the session already finds a
        // signed-in user when it first reads the store.
        test::require(test::run(_store->write("a1", "r1")).ok(), "the secure store written");
        // The container gets the same store object that the fixture keeps, so a test can read back
        // exactly what the session wrote. Preferences go to a file in the temporary directory and
        // leave the user's own settings alone.
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(_store)),
            prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini"))),
        });
        // The scope is built on a reference to the container and so must be reset before it.
        _scope = std::make_unique<platform::state::ContainerScope>(*_box);
    }
    void TearDown() override
    {
        // Everything is taken down in the reverse order of its creation: router, window, scope,
        // container. Widgets and scope are gone before the container they read from.
        _router.reset();
        _window.reset();
        _scope.reset();
        _box.reset();
        // _store is still null if the test never called make(). It is cleared after the container
        // has gone, so that the session is no longer there to write tokens back.
        if (_store)
            test::run(_store->clear());
        platform::time::setScale(1.0);
    }
    // Returns only once the about row is visible, so tests may use that row at once. The company
    // name and the notification switches can still be loading, which is why tests wait for those
    // themselves.
    void open(QSize size = {420, 900})
    {
        make();
        _window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // One route is enough, since the forms, questions and menus are looked up inside this same
        // window rather than on pages of their own.
        _router = std::make_unique<Router>(platform::router::RouterConfig{
            .routes = {Route{.path = "/profile",
                             .builder = [](const RouteState&) { return new screens::more::ProfileScreen; }}},
            .initialLocation = "/profile",
            .presenter = std::make_shared<WidePresenter>()});
        column->addWidget(_router->root());
        _window->resize(size);
        _window->show();
        test::require(QTest::qWaitForWindowExposed(_window.get()), "the window shown");
        test::require(test::waitUntil([&] { return find<QWidget>("profile.about") != nullptr; }), "the profile shown");
    }
    // Several widgets can carry the same name while some are hidden, so the first one visible
    // within the window wins. isVisibleTo asks about the parents up to the window and not about
    // the window itself. The pointer is good only until the screen rebuilds, so look it up again
    // after each change.
    template<class T>
    T* find(const QString& name) const
    {
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisibleTo(_window.get()))
                return w;
        return nullptr;
    }
    // A missing label and an empty one both give an empty string. Compare with a non-empty text,
    // or use find() when the question is whether the label exists.
    QString text(const QString& name) const
    {
        auto* t = find<VText>(name);
        return t ? t->text() : QString();
    }
    QString subtitle(const QString& row) const
    {
        auto* r = find<VeRow>(row);
        return r ? r->subtitle() : QString();
    }
    SessionState session() const { return _box->read(sessionProvider); }
    bool pick(const QString& label) { return test::pickInSheet(_window.get(), label); }
    QStringList sheetRows() const { return test::sheetRows(_window.get()); }
    // Waits for the widget first and then looks it up afresh for the click, so no pointer from an
    // earlier poll is used. If it does not appear, the name is the failure message.
    void tap(const QString& name)
    {
        test::require(test::waitUntil([&] { return find<Pressable>(name) != nullptr; }), qPrintable(name));
        find<Pressable>(name)->click();
    }
    // Null when the form is not open. Tests use this both ways: non-null means the form has
    // appeared, null after a submit means it has closed.
    VeField* field(const QString& key) { return find<VeField>("askForm.field." + key); }
    // Presses the main button of whatever form is open, and returns false if there is none. The
    // yes-or-no questions use the same object name, so where one follows a form the label has to
    // tell them apart.
    bool submit()
    {
        auto* b = find<VeButton>("question.main");
        if (!b)
            return false;
        b->click();
        return true;
    }
    // Collects the visible push switches in child order, which the tests expect to be the server's
    // category order: tasks, chat, approvals. True means the notifications are on, the opposite of
    // being in the muted list.
    QList<bool> pushSwitches() const
    {
        QList<bool> out;
        for (auto* r : _window->findChildren<SwitchRow*>())
            if (r->objectName().startsWith("profile.push:") && r->isVisibleTo(_window.get()))
                out << r->value();
        return out;
    }

    QTemporaryDir _dir;
    test::TestServer _server;
    test::ToastLog _toasts; // every toast shown during the test
    QJsonObject _me{{"id", "u1"},
                    {"email", "zia@x.in"},
                    {"first_name", "Zia"},
                    {"last_name", "Rao"},
                    {"full_name", "Zia Rao"},
                    {"phone", "98450"},
                    {"job_title", "Technician"},
                    {"created_at", "2025-01-01T00:00:00Z"}};
    QString _role = "employee";
    // Chosen so that each case occurs: chat is muted for push and sends no e-mail, approvals is
    // muted for e-mail only, and tasks is on for both.
    QJsonObject _settings{
        {"muted", QJsonArray{"chat"}},
        {"email_muted", QJsonArray{"approvals"}},
        {"categories",
         QJsonArray{
             QJsonObject{{"key", "tasks"}, {"label", "Tasks"}, {"email", true}, {"email_muted", false}},
             QJsonObject{{"key", "chat"}, {"label", "Chat"}, {"email", false}, {"email_muted", false}},
             QJsonObject{{"key", "approvals"}, {"label", "Approvals"}, {"email", true}, {"email_muted", true}},
         }}};
    std::shared_ptr<SecureTokenStore> _store;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<platform::state::ContainerScope> _scope;
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<Router> _router;
};

} // namespace

TEST_F(ProfileScreenTest, ShowsTheUserAndSavesAboutYouThenReloads)
{
    open();
    EXPECT_EQ(text("profile.name"), "Zia Rao");
    // The line joins the job title from the user with the company name from a different request,
    // so it can be complete later than the about row that open() waits for.
    ASSERT_TRUE(test::waitUntil([&] { return text("profile.role") == "Technician · Acme"; }));
    EXPECT_EQ(subtitle("profile.about"), "98450 · Technician");
    EXPECT_EQ(find<QWidget>("profile.photo")->accessibleName(), "Change your profile photo");

    // Counted before the save, so that a higher count afterwards proves a fresh read and not one
    // left over from opening the page.
    const int meReads = _server.count("GET", "/api/v1/me/");
    // Only the phone is carried over into _me, since it is the one field the test edits. The
    // reload after the save then returns the same change.
    _server.on("PATCH", "/api/v1/me/", [this](const test::Request& r) {
        _me.insert("phone", r.object().value("phone"));
        return test::Reply::json(_me);
    });
    find<VeRow>("profile.about")->click();
    ASSERT_TRUE(test::waitUntil([&] { return field("phone") != nullptr; }));
    EXPECT_EQ(field("first_name")->text(), "Zia");
    // Two blanks must be trimmed to an empty string, which is how a phone number is removed.
    field("phone")->setText("  ");
    ASSERT_TRUE(submit());
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/me/", 1));
    // The form sends all four fields and not only the changed one.
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/me/").at(0).object(),
              (QJsonObject{{"first_name", "Zia"}, {"last_name", "Rao"}, {"phone", ""}, {"job_title", "Technician"}}));
    ASSERT_TRUE(test::waitUntil([&] { return _server.count("GET", "/api/v1/me/") > meReads; }));
    // With the phone empty, aboutLine leaves just the job title, without the dot.
    ASSERT_TRUE(test::waitUntil([&] { return subtitle("profile.about") == "Technician"; }));
    EXPECT_FALSE(field("phone"));
}

TEST_F(ProfileScreenTest, PasswordChangeStoresTheNewTokensAndStaysSignedIn)
{
    open();
    // The replies are used in turn: the first attempt is refused with an error on old_password,
    // the second succeeds and brings a new token pair.
    _server.on("POST", "/api/v1/auth/password/change/",
               QList<test::Reply>{
                   test::Reply::error(400, "Check the fields", {{"old_password", QJsonArray{"Wrong password."}}}),
                   test::Reply::json(QJsonObject{{"tokens", QJsonObject{{"access", "a2"}, {"refresh", "r2"}}}})});
    find<VeRow>("profile.password")->click();
    ASSERT_TRUE(test::waitUntil([&] { return field("old_password") != nullptr; }));
    EXPECT_EQ(field("new_password")->lineEdit()->echoMode(), QLineEdit::Password);
    field("old_password")->setText("wrong");
    field("new_password")->setText("long enough");
    ASSERT_TRUE(submit());
    // A refusal stays in the form.
    ASSERT_TRUE(test::waitUntil([&] {
        // The field is on screen before the reply too, so its presence alone proves nothing. The
        // count shows that the request was made, and the enabled button shows that the form can be
        // sent again.
        return find<QWidget>("askForm.field.old_password")
            && _server.count("POST", "/api/v1/auth/password/change/") == 1
            && find<VeButton>("question.main")->isEnabled();
    }));
    // Only the old password is typed again. The second request must still contain "long enough",
    // which shows that the refusal did not empty the form.
    field("old_password")->setText("right");
    ASSERT_TRUE(submit());
    ASSERT_TRUE(test::waitUntil([&] { return !field("old_password"); }));
    EXPECT_EQ(_server.requests("POST", "/api/v1/auth/password/change/").at(1).object(),
              (QJsonObject{{"old_password", "right"}, {"new_password", "long enough"}}));
    // The result has two layers: ok() says that the read worked, and the optional inside says
    // whether a pair is stored. Both must hold before the tokens are looked at.
    const auto stored = test::run(_store->read());
    ASSERT_TRUE(stored.ok() && stored.value->has_value());
    EXPECT_EQ((*stored.value)->access, "a2");
    EXPECT_EQ((*stored.value)->refresh, "r2");
    EXPECT_EQ(session().status, SessionStatus::ready);
    // A reply without a new pair keeps this device's tokens rather than storing empty ones.
    _server.on("POST", "/api/v1/auth/password/change/", test::Reply::json(QJsonObject{}));
    find<VeRow>("profile.password")->click();
    ASSERT_TRUE(test::waitUntil([&] { return field("old_password") != nullptr; }));
    field("old_password")->setText("long enough");
    field("new_password")->setText("longer still");
    ASSERT_TRUE(submit());
    ASSERT_TRUE(test::waitUntil([&] { return !field("old_password"); }));
    // The form closing shows that the bare reply counted as a success, so the old pair is still
    // there by choice and not because the change failed.
    const auto kept = test::run(_store->read());
    ASSERT_TRUE(kept.ok() && kept.value->has_value());
    EXPECT_EQ((*kept.value)->access, "a2");
    // The next request carries the new token.
    find<VeRow>("profile.about")->click();
    // The form is sent untouched, because only the bearer token of this request matters. It is the
    // first PATCH to this address in the test, hence at(0).
    _server.on("PATCH", "/api/v1/me/", test::Reply::json(_me));
    ASSERT_TRUE(test::waitUntil([&] { return field("phone") != nullptr; }));
    ASSERT_TRUE(submit());
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/me/", 1));
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/me/").at(0).bearer(), "a2");
}

TEST_F(ProfileScreenTest, DeletingAsksTheSecondQuestionOnlyWhenTheServerNamesTheCompany)
{
    open();
    const QJsonObject company{{"delete_company", QJsonArray{"You are the only one in the company."}}};
    // The reply depends on the request body. Without delete_company the server refuses and names
    // that field, and this is what makes the app ask its second question. With it, the deletion
    // goes through.
    _server.on("POST", "/api/v1/me/delete/", [&](const test::Request& r) {
        return r.object().contains("delete_company") ? test::Reply::json(QJsonObject{})
                                                     : test::Reply::error(400, "Delete the company too", company);
    });

    // Declining the second question sends nothing more and signs nobody out.
    find<VeRow>("profile.delete")->click();
    ASSERT_TRUE(test::waitUntil([&] { return field("password") != nullptr; }));
    field("password")->setText("secret pw");
    ASSERT_TRUE(submit());
    // The password form's own button is also called question.main, so the label is what shows that
    // the second question has taken its place.
    ASSERT_TRUE(test::waitUntil([&] {
        return find<VeButton>("question.main") && find<VeButton>("question.main")->label() == "Yes, delete both";
    }));
    // Cancel is found by its label among all the buttons, and only a visible one is pressed.
    for (auto* b : _window->findChildren<VeButton*>())
        if (b->label() == "Cancel" && b->isVisible())
            b->click();
    ASSERT_TRUE(test::waitUntil([&] { return !find<VeButton>("question.main"); }));
    // Gives an unwanted second request time to arrive. Counting at once could pass before it was
    // seen.
    test::settle();
    EXPECT_EQ(_server.count("POST", "/api/v1/me/delete/"), 1);
    EXPECT_EQ(session().status, SessionStatus::ready);

    // Accepting sends the password again with the company, then signs out.
    find<VeRow>("profile.delete")->click();
    ASSERT_TRUE(test::waitUntil([&] { return field("password") != nullptr; }));
    field("password")->setText("secret pw");
    ASSERT_TRUE(submit());
    ASSERT_TRUE(test::waitUntil([&] {
        return find<VeButton>("question.main") && find<VeButton>("question.main")->label() == "Yes, delete both";
    }));
    find<VeButton>("question.main")->click();
    ASSERT_TRUE(test::waitUntil([&] { return session().status == SessionStatus::signedOut; }));
    const auto sent = _server.requests("POST", "/api/v1/me/delete/");
    // Three requests in all: one from the declined round, then two from the accepted one, first
    // without and then with the company.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].object(), (QJsonObject{{"password", "secret pw"}}));
    EXPECT_EQ(sent[2].object(), (QJsonObject{{"password", "secret pw"}, {"delete_company", true}}));
}

TEST_F(ProfileScreenTest, DeletingWithoutACompanyToLoseSignsOutAtOnce)
{
    open();
    _server.on("POST", "/api/v1/me/delete/", test::Reply::json(QJsonObject{}));
    find<VeRow>("profile.delete")->click();
    ASSERT_TRUE(test::waitUntil([&] { return field("password") != nullptr; }));
    field("password")->setText("pw");
    ASSERT_TRUE(submit());
    ASSERT_TRUE(test::waitUntil([&] { return session().status == SessionStatus::signedOut; }));
    EXPECT_EQ(_server.count("POST", "/api/v1/me/delete/"), 1);
    // Signing out must also empty the secure store. The read itself succeeds and finds no pair,
    // which is different from a failed read.
    const auto stored = test::run(_store->read());
    ASSERT_TRUE(stored.ok());
    EXPECT_FALSE(stored.value->has_value());
}

TEST_F(ProfileScreenTest, PhotoIsUploadedAndRemoved)
{
    open();
    // Without a photo only the picture can be chosen.
    static_cast<Pressable*>(find<QWidget>("profile.photo"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sheetRows().isEmpty(); }));
    EXPECT_EQ(sheetRows(), QStringList{"Choose a picture"});
    // Putting the address into _me makes both this reply and later reads of the user show the
    // photo.
    _server.on("POST", "/api/v1/me/avatar/", [this](const test::Request&) {
        _me.insert("avatar_url", "/api/v1/files/p1/");
        return test::Reply::json(_me);
    });
    // Kept in a local directory that lasts until the end of the test, so the picture still exists
    // while it is being uploaded.
    QTemporaryDir files;
    const QString path = files.filePath("me.png");
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(path));
    ASSERT_TRUE(pick("Choose a picture"));
    QFileDialog* dialog = test::shownFileDialog();
    ASSERT_TRUE(dialog);
    // value(0) gives an empty string when there are no filters, so the check fails cleanly instead
    // of reading past the end.
    EXPECT_EQ(dialog->nameFilters().value(0), "Files (*.jpg,*.jpeg,*.png,*.webp) (*.jpg *.jpeg *.png *.webp)");
    ASSERT_TRUE(test::chooseIn(dialog, path));
    // If no upload arrives, the last toast is printed, as it may say why the app gave up.
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/me/avatar/", 1)) << _toasts.last().toStdString();
    ASSERT_TRUE(_server.requests("POST", "/api/v1/me/avatar/").at(0).part("avatar").has_value());
    ASSERT_TRUE(_toasts.waitFor("Photo saved"));
    // The menu offers removal only when the user has a photo, so the test waits for the new
    // address to reach the app before it opens the menu again.
    ASSERT_TRUE(test::waitUntil([&] { return _box->read(meProvider) && _box->read(meProvider)->avatarUrl; }));

    // A 204 reply has no body, so unlike the upload it does not hand the changed user back.
    _server.on("DELETE", "/api/v1/me/avatar/", [this](const test::Request&) {
        _me.remove("avatar_url");
        return test::Reply::withStatus(204);
    });
    static_cast<Pressable*>(find<QWidget>("profile.photo"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheetRows().size() == 2; }));
    EXPECT_EQ(sheetRows(), (QStringList{"Choose a picture", "Remove photo"}));
    ASSERT_TRUE(pick("Remove photo"));
    ASSERT_TRUE(_toasts.waitFor("Photo removed"));
    EXPECT_EQ(_server.count("DELETE", "/api/v1/me/avatar/"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return _box->read(meProvider) && !_box->read(meProvider)->avatarUrl; }));
}

TEST_F(ProfileScreenTest, SwitchesShowTheServersStateAndQuickChangesDoNotUndoEachOther)
{
    open();
    // The switches come from their own request, so they can appear after open() has returned.
    ASSERT_TRUE(test::waitUntil([&] { return pushSwitches().size() == 3; }));
    EXPECT_EQ(pushSwitches(), (QList<bool>{true, false, true}));
    // E-mail switches: only categories that send e-mails, each by its own email_muted.
    QStringList mails;
    for (auto* r : _window->findChildren<SwitchRow*>())
        if (r->objectName().startsWith("profile.mail:") && r->isVisibleTo(_window.get()))
            mails << r->objectName() + (r->value() ? "=on" : "=off");
    // Chat is missing because its email flag is false. Approvals is listed but off, as its
    // email_muted flag is true.
    EXPECT_EQ(mails, (QStringList{"profile.mail:tasks=on", "profile.mail:approvals=off"}));
    EXPECT_EQ(text("profile.emailLine"), "Also sent to zia@x.in. Codes and account emails always go.");

    // Two quick changes before the settings come back: the second starts from the first.
    _server.on("PATCH", "/api/v1/me/notification-settings/", [this](const test::Request& r) {
        const QJsonObject sent = r.object();
        for (auto it = sent.begin(); it != sent.end(); ++it)
            _settings.insert(it.key(), it.value());
        // The delay keeps the first change unanswered while the second switch is tapped. With an
        // immediate reply the overlap might not happen.
        return test::Reply::json(_settings).after(30);
    });
    tap("profile.push:tasks");
    tap("profile.push:chat");
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/me/notification-settings/", 2));
    const auto sent = _server.requests("PATCH", "/api/v1/me/notification-settings/");
    // Traced from ["chat"]: turning tasks off gives ["chat", "tasks"], then turning chat on gives
    // ["tasks"]. Had the second tap started from the server's old list, it would have sent [] and
    // switched tasks back on.
    EXPECT_EQ(sent[0].object(), (QJsonObject{{"muted", QJsonArray{"chat", "tasks"}}}));
    EXPECT_EQ(sent[1].object(), (QJsonObject{{"muted", QJsonArray{"tasks"}}}));
    ASSERT_TRUE(test::waitUntil([&] { return pushSwitches() == QList<bool>({false, true, true}); }));

    // An e-mail change edits the top-level list; a new key goes last.
    tap("profile.mail:tasks");
    // The count includes the two push changes, so this is the third request, at index 2. It holds
    // email_muted alone, so the push list cannot be overwritten by an e-mail change.
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/me/notification-settings/", 3));
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/me/notification-settings/").at(2).object(),
              (QJsonObject{{"email_muted", QJsonArray{"approvals", "tasks"}}}));

    // A refused change is a toast, and the switch keeps its place.
    _server.on("PATCH", "/api/v1/me/notification-settings/", test::Reply::error(400, "Not now"));
    tap("profile.push:approvals");
    ASSERT_TRUE(_toasts.waitFor("Not now"));
    test::settle();
    // Approvals, the last of the three, is still on after the refusal, and the two earlier changes
    // are still in place.
    EXPECT_EQ(pushSwitches(), QList<bool>({false, true, true}));
}

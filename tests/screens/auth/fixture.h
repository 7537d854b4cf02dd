/*
 * Runs the whole application against a scripted server and gives tests short calls to act on it
 * and read it. The constructor scripts the default replies, a test or its SetUp may replace them,
 * and start() then builds the container and the window. From there input goes to the window
 * through the driver's functions, and the requests it caused are read back from the server's log.
 * start() has to come before the helpers that use the window or the container, as both are null
 * until then. Waiting calls such as reach() return false when time runs out, so their result must
 * be checked.
 */
#pragma once
// The real application in a window against the scripted server, for the screens before the
// shell: type into their fields, press their buttons, read what they show and what was sent.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "screens/auth/driver.h"
#include "core/api.h"
#include "core/services.h"
#include "core/prefs.h"
#include "core/session.h"
#include "kit/theme.h"
#include "screens/auth.h"
#include "support/app_window.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/toasts.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/text.h"
#include "kit/inputs.h"
#include "kit/buttons.h"
#include "kit/toast.h"

namespace authtest {

using test::Reply;

// Server routes are scripted with this prefix in the path; lastBody(), count() and waitCount() add
// it themselves and take "/me/", not "/api/v1/me/".
inline const QString apiRoot = "/api/v1";
inline const QString stamp = "2024-03-01T09:00:00Z";

inline QJsonObject me(const QString& first = "Ann")
{
    return {{"id", "u1"},
            {"email", "ann@example.com"},
            {"first_name", first},
            {"full_name", first + " Smith"},
            {"created_at", stamp}};
}

// Being in one organisation is what takes a signed-in person to /home; with an empty list the
// application goes to /waiting.
inline QJsonArray oneOrg()
{
    return {QJsonObject{{"id", "o1"}, {"name", "Acme"}, {"my_role", "member"}, {"created_at", stamp}}};
}

// Differs from the a1 and r1 that start() stores, so a test can tell new tokens from the ones it
// began with.
inline QJsonObject tokens() { return {{"tokens", QJsonObject{{"access", "a2"}, {"refresh", "r2"}}}}; }

class Screens : public ::testing::Test {
protected:
    test::TestServer _server;
    test::ToastLog _toasts; // every toast shown during the test
    QTemporaryDir _dir;
    // Opened here and not in start(), so a test can set a preference before the application reads
    // it. It needs _dir, which therefore has to be declared above it.
    std::shared_ptr<core::Prefs> _prefs = core::Prefs::openFile(_dir.filePath("prefs.ini"));
    std::shared_ptr<test::MemoryTokenStore> _store;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;

    Screens()
    {
        kit::foundation::setAnimationsEnabled(false);
        // Plays the server's side of the live connection: "auth" gets "ready" and "ping" gets
        // "pong". Other frames, and text that is no JSON object, give another or an empty type and
        // get no reply.
        _server.onFrame([](test::TestServer& s, int index, const QString& frame) {
            const QString type = QJsonDocument::fromJson(frame.toUtf8()).object().value("type").toString();
            if (type == "auth")
                s.send(QJsonObject{{"type", "ready"}}, index);
            else if (type == "ping")
                s.send(QJsonObject{{"type", "pong"}}, index);
        });
        _server.on("GET", apiRoot + "/me/", Reply::json(me()));
        _server.on("GET", apiRoot + "/orgs/", Reply::json(oneOrg()));
        _server.on("GET", apiRoot + "/orgs/my-join-requests/", Reply::json(QJsonArray{}));
    }

    ~Screens() override
    {
        _window.reset();
        if (_box)
            core::closeServices(*_box); // a request under way ends while its providers exist
        _box.reset();
    }

    // The application, signed in (with tokens) or not, in a window of this size.
    void start(bool signedIn, QSize size = {1280, 720}, std::function<void(test::MemoryTokenStore&)> prepare = {})
    {
        _store = signedIn ? std::make_shared<test::MemoryTokenStore>("a1", "r1")
                          : std::make_shared<test::MemoryTokenStore>();
        // Runs before the container exists, so a store told to fail does so from the application's
        // first read.
        if (prepare)
            prepare(*_store);
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            core::serverProvider.overrideWithValue(_server.base()),
            core::tokenStoreProvider.overrideWithValue(std::shared_ptr<core::TokenStore>(_store)),
            core::prefsProvider.overrideWithValue(_prefs),
        });
        _window = test::showApp(*_box, size);
        test::require(QTest::qWaitForWindowExposed(_window.get()), "the window shown");
    }

    std::shared_ptr<platform::router::Router> router() { return _box->read(app::routerProvider); }
    QString location() { return router()->location(); }
    bool reach(const QString& path)
    {
        return test::waitUntil([&] { return location() == path; });
    }
    core::SessionStatus status() { return _box->read(core::sessionProvider).status; }

    template<class T = QWidget>
    T* find(const QString& name)
    {
        return drive::find<T>(_window.get(), name);
    }
    kit::VeField* field(const QString& name) { return find<kit::VeField>(name); }
    // Looks once, without the wait of up to 2 s in find(), which makes it the one to use for
    // things that should be absent.
    bool shows(const QString& name)
    {
        for (QWidget* w : _window->findChildren<QWidget*>(name))
            if (w->isVisible())
                return true;
        return false;
    }
    void type(const QString& name, const QString& text) { drive::type(_window.get(), name, text); }
    void press(const QString& name) { drive::press(_window.get(), name); }
    // Blank stands for a hidden message and also for a field that was not found.
    QString errorOf(const QString& name)
    {
        kit::VeField* f = field(name);
        return f && f->errorText()->isVisible() ? f->errorText()->text() : QString();
    }
    QString noteOf(const QString& name)
    {
        kit::VeField* f = field(name);
        return f && f->noteText()->isVisible() ? f->noteText()->text() : QString();
    }
    QString toast()
    {
        kit::Toast* t = kit::ToastHost::of(_window.get())->current();
        return t ? t->text() : QString();
    }
    bool waitToast(const QString& text) { return _toasts.waitFor(text); }

    // An empty object means that no such request was sent.
    QJsonObject lastBody(const QByteArray& method, const QString& path)
    {
        const auto list = _server.requests(method, apiRoot + path);
        return list.isEmpty() ? QJsonObject() : list.last().object();
    }
    int count(const QByteArray& method, const QString& path) { return _server.count(method, apiRoot + path); }
    // The number is a total for the log, not an increase: to await one more request, take count()
    // first and pass that plus 1.
    bool waitCount(const QByteArray& method, const QString& path, int n)
    {
        return _server.waitForRequests(method, apiRoot + path, n);
    }
};

} // namespace authtest

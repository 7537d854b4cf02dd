#pragma once
// The real app against a scripted server with a secure store of the test's own: Ann of Acme's
// answers, and the app opened over them. Shared by the keyring states' tests.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/services.h"
#include "core/session.h"
#include "platform/router/router.h"
#include "support/app_window.h"
#include "support/private_keyring.h"
#include "support/test_server.h"
#include "support/wait.h"

namespace test {

class StoreApp : public ::testing::Test {
protected:
    // Ann of Acme signed in: her profile, her one organisation, the live connection, the logout.
    void answerAnn()
    {
        answerLive(_server);
        _server.on("GET", "/api/v1/me/",
                   Reply::json(QJsonObject{{"id", "u1"},
                                           {"email", "ann@example.com"},
                                           {"full_name", "Ann Smith"},
                                           {"created_at", "2024-03-01T09:00:00Z"}}));
        _server.on(
            "GET", "/api/v1/orgs/",
            Reply::json(QJsonArray{QJsonObject{
                {"id", "o1"}, {"name", "Acme"}, {"my_role", "member"}, {"created_at", "2024-03-01T09:00:00Z"}}}));
        _server.on("POST", "/api/v1/auth/logout/", Reply::withStatus(204));
    }
    void TearDown() override
    {
        _window.reset();
        if (_box)
            core::closeServices(*_box);
        _box.reset();
    }

    void openApp()
    {
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            core::serverProvider.overrideWithValue(_server.base()),
            core::tokenStoreProvider.overrideWithValue(std::shared_ptr<core::TokenStore>(_store)),
            core::prefsProvider.overrideWithValue(core::Prefs::openFile(_dir.filePath("prefs.ini"))),
        });
        _window = showApp(*_box);
        require(QTest::qWaitForWindowExposed(_window.get()), "the window shown");
    }
    QString location() { return _box->read(app::routerProvider)->location(); }
    QString noteText() { return keyringNoteText(*_window); }

    TestServer _server;
    QTemporaryDir _dir;
    std::shared_ptr<core::SecureTokenStore> _store;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;
};

} // namespace test

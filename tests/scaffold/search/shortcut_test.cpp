// Ctrl+K in the real application root: the search opens from 900 wide, in the form the
// window has then, and never twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/realtime.h"
#include "core/session.h"
#include "platform/router/router.h"
#include "support/app_window.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "scaffold/search.h"

using namespace core;
using namespace kit::foundation;
using namespace scaffold;

using test::Reply;

namespace {

class ShortcutTest : public ::testing::Test {
protected:
    test::TestServer _server;
    QTemporaryDir _dir;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;

    // The scripted replies go in before the application is shown, because its start asks for the
    // account and its organisations. The tokens a1 and r1 make it a signed-in start, and with one
    // organisation in the list it ends at /home.
    void SetUp() override
    {
        kit::foundation::setAnimationsEnabled(false);
        const QString stamp = "2024-03-01T09:00:00Z";
        test::answerLive(_server);
        _server.on("GET", "/api/v1/me/",
                   Reply::json(QJsonObject{
                       {"id", "u1"}, {"email", "u1@example.com"}, {"full_name", "Ann Smith"}, {"created_at", stamp}}));
        _server.on("GET", "/api/v1/orgs/",
                   Reply::json(QJsonArray{
                       QJsonObject{{"id", "o1"}, {"name", "Acme"}, {"my_role", "owner"}, {"created_at", stamp}}}));
        _server.on("GET", "/api/v1/orgs/my-join-requests/", Reply::json(QJsonArray{}));
        // Server address, tokens and preferences are replaced here, so the run talks to the
        // scripted server and keeps its settings in the temporary directory.
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(
                std::shared_ptr<TokenStore>(std::make_shared<test::MemoryTokenStore>("a1", "r1"))),
            prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini"))),
        });
        _window = test::showApp(*_box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        // ctrlK() sends its keys to the router's top page, so the route has to be settled before a
        // test begins.
        ASSERT_TRUE(test::waitUntil([&] { return _box->read(app::routerProvider)->location() == "/home"; }));
    }

    void TearDown() override
    {
        // The window goes before the container it was built on; the other order would leave its
        // widgets with a destroyed container.
        _window.reset();
        test::settle(10);
        _box.reset();
    }

    void ctrlK()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, "k");
        // Sent straight to the page, so keyboard focus plays no part. sendEvent returns only after
        // the handlers have run, which lets a test count the panels at once.
        QApplication::sendEvent(_box->read(app::routerProvider)->topPage(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier, "k");
        QApplication::sendEvent(_box->read(app::routerProvider)->topPage(), &release);
    }

    int panels() const
    {
        int n = 0;
        // A layer adds 1 if its name matches and 0 if not, so overlays of other kinds don't count.
        for (Overlay* o : OverlayHost::of(_window.get())->layers())
            n += o->objectName() == "search";
        return n;
    }
    void closeAll()
    {
        for (Overlay* o : OverlayHost::of(_window.get())->layers())
            o->dismiss();
        // A failed ASSERT here leaves only this helper; the test itself goes on after the call.
        ASSERT_TRUE(test::waitUntil([] { return !search::isOpen(); }));
    }
};

TEST_F(ShortcutTest, OpensFrom900WideOnceInTheFormOfTheWindow)
{
    _window->resize(899, 720);
    // The new size has to be handled before the key arrives.
    QCoreApplication::processEvents();
    ctrlK();
    // An absence needs a little time: a panel that opened late would be missed by counting at
    // once.
    test::settle(10);
    EXPECT_EQ(panels(), 0) << "899 wide";

    _window->resize(900, 720);
    QCoreApplication::processEvents();
    ctrlK();
    ASSERT_EQ(panels(), 1) << "900 wide";
    EXPECT_EQ(_window->findChild<QWidget*>("search.cancel"), nullptr) << "the wide card";
    ctrlK();
    EXPECT_EQ(panels(), 1) << "no second panel";
    closeAll();

    // Only the width counts for the key; a window too low for the wide layout gets the sheet.
    _window->resize(1000, 470);
    QCoreApplication::processEvents();
    ctrlK();
    ASSERT_EQ(panels(), 1);
    EXPECT_NE(_window->findChild<QWidget*>("search.cancel"), nullptr) << "the narrow sheet";
    closeAll();
}

} // namespace

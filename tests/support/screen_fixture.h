#pragma once
// A screen under test: a window that shows a router, a state container signed in to
// organisation "o1" over the scripted loopback server (the real Api, tokens "a1"/"r1"), and
// bounded waits for the widgets the screen builds.
//
//   class InboxTest : public test::ScreenFixture {
//       void SetUp() override
//       {
//           ScreenFixture::SetUp();
//           server.on("GET", "/api/v1/me/notifications/", ...);
//           signIn({isOwnerProvider.overrideWithValue(true)});
//       }
//   };
//   TEST_F(InboxTest, ...) { open({420, 860}, {Route{.path = "/inbox", ...}}, "/inbox"); ... }
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/router/router.h"
#include "platform/state/state.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/toasts.h"
#include "support/wait.h"
#include "velmo_app.h"

namespace test {

class ScreenFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite(); // the app's fonts, so sizes are the real ones

    // Animations off, timers fifty times shorter, the live connection answered.
    void SetUp() override;
    // The router and the window go, then the services (a request under way ends), then the
    // container they read from.
    void TearDown() override;

    // The container, signed in to "o1"; `more` sets further providers (the user, the owner flag,
    // prefs...). The Api has loaded its tokens when this returns.
    void signIn(std::vector<platform::state::Override> more = {});

    // A window of `size` whose only content is `shown`'s root.
    void show(std::shared_ptr<platform::router::Router> shown, QSize size);
    // A router over `routes` starting at `first`, shown as the wide frame lays pages out.
    void open(QSize size, QList<platform::router::RouteEntry> routes, const QString& first);

    template<class T = QWidget>
    T* find(const QString& name = {}) const
    {
        return _window ? _window->findChild<T*>(name) : nullptr;
    }
    // The widget of that type and name once the screen has built it; null after `ms`.
    template<class T = QWidget>
    T* waitFor(const QString& name = {}, int ms = 5000) const
    {
        T* found = nullptr;
        waitUntil([&] { return (found = find<T>(name)) != nullptr; }, ms);
        return found;
    }
    // The text of the toast on show; empty when none. To wait for one, wait on `toasts`: a
    // toast is up for 80 ms here.
    QString toast() const;
    // Waits for the next toast reading `text` (see ToastLog::waitFor).
    bool waitForToast(const QString& text, int ms = 5000) { return _toasts.waitFor(text, ms); }

    // A blank page named after the route's pattern, for where a screen leads.
    static QWidget* stub(const platform::router::RouteState& state);

    TestServer _server;
    ToastLog _toasts; // every toast shown during the test
    std::shared_ptr<MemoryTokenStore> _store = std::make_shared<MemoryTokenStore>("a1", "r1");
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<platform::state::ContainerScope> _scope;
    std::unique_ptr<QWidget> _window;
    std::shared_ptr<platform::router::Router> _router;
};

} // namespace test

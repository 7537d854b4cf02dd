/*
 * Sets up and takes down what a screen test runs in: a scripted server, a state container signed
 * in over it, and a window showing a router. A test calls signIn first, then open, which builds a
 * router and hands it to show. TearDown undoes this in reverse, since the services still read from
 * the container while they close.
 */
#include "support/screen_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/services.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/time/timing.h"
#include "kit/foundation/animation.h"
#include "kit/toast.h"
#include "kit/wide.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace test {

void ScreenFixture::SetUpTestSuite() { registerFonts(); }

void ScreenFixture::SetUp()
{
    kit::foundation::setAnimationsEnabled(false);
    // UI waits only: the network time-outs (the Api's, the live connection's, the update feed's)
    // are real ones whatever the scale.
    platform::time::setScale(0.02);
    answerLive(_server);
}

void ScreenFixture::TearDown()
{
    _router.reset();
    _window.reset();
    // A request the test left under way ends here, while the providers it comes back to exist.
    if (_box)
        closeServices(*_box);
    _scope.reset();
    _box.reset();
    // The scale outlives the fixture, so it is put back for tests that do not use it. At 0.02 a UI
    // wait of 500 ms takes 10 ms.
    platform::time::setScale(1.0);
}

void ScreenFixture::signIn(std::vector<platform::state::Override> more)
{
    std::vector<platform::state::Override> overrides{
        serverProvider.overrideWithValue(_server.base()),
        tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(_store)),
        orgIdProvider.overrideWithValue(QStringLiteral("o1")),
    };
    // The test's own overrides follow the three defaults.
    for (platform::state::Override& o : more)
        overrides.push_back(std::move(o));
    // The scope refers to the container, so on a second signIn it must go before the old container
    // is replaced.
    _scope.reset();
    _box = std::make_unique<platform::state::Container>(std::move(overrides));
    _scope = std::make_unique<platform::state::ContainerScope>(*_box);
    // Waits for the load to end, so that a screen's first request already has its tokens.
    require(run(_box->read(apiProvider)->load()).ok(), "the tokens loaded");
}

void ScreenFixture::show(std::shared_ptr<platform::router::Router> shown, QSize size)
{
    _router = std::move(shown);
    _window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(_window.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The layout makes the router's root a child of the window, which is how find reaches the
    // screen's widgets.
    column->addWidget(_router->root());
    _window->resize(size);
    _window->show();
    require(QTest::qWaitForWindowExposed(_window.get()), "the window shown");
}

void ScreenFixture::open(QSize size, QList<platform::router::RouteEntry> routes, const QString& first)
{
    platform::router::RouterConfig config{
        .routes = std::move(routes), .initialLocation = first, .presenter = std::make_shared<WidePresenter>()};
    show(std::make_shared<platform::router::Router>(std::move(config)), size);
}

QString ScreenFixture::toast() const
{
    // Before show there is no window; that, a missing host and no current toast all give the empty
    // string.
    ToastHost* host = _window ? ToastHost::of(_window.get()) : nullptr;
    return host && host->current() ? host->current()->text() : QString();
}

QWidget* ScreenFixture::stub(const platform::router::RouteState& state)
{
    auto* w = new QWidget;
    // A test can tell where a screen led by this name: the stub for the pattern "/inbox" is what
    // find("/inbox") returns.
    w->setObjectName(state.pattern);
    return w;
}

} // namespace test

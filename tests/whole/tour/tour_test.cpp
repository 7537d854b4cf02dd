// The program a person runs, walked through: the real client (route table, Api, live connection)
// signed in to the demo server in this process opens every route with ids from the demo's seed,
// as the owner and as a member, at a phone and a wide size, and each screen must settle on its
// content: no error, no stand-in, no request the demo could not answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "screens/auth/driver.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/realtime.h"
#include "core/session.h"
#include "kit/theme.h"
#include "demo.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "support/app_window.h"
#include "support/memory_token_store.h"
#include "support/wait.h"
#include "whole/tour/stops.h"
#include "kit/foundation/animation.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/loaded.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

using tour::owners;
using tour::pending;
using tour::ready;
using tour::Stop;
using tour::stops;

// One run of the walk: a person signed in at one window size, who opens the stops one after
// another in a single session, so what a screen leaves behind goes along to the next. The fixture
// owns the demo server, the providers and the window. The server's replies gather in `_answers`,
// which the test empties before each stop; once nothing visible is loading, `faults()` judges the
// stop by those replies and by the widgets on show.
struct Visit {
    const char* user;
    const char* email;
    QSize size;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside `Visit`; without it
// a failing case would print the struct as raw bytes.
void PrintTo(const Visit& v, std::ostream* out)
{
    *out << v.user << " at " << v.size.width() << "x" << v.size.height();
}

// Becomes part of the test's name, which may hold only letters, digits and underscores and must be
// unique: "owner_420" and "owner_1280" differ by width alone.
std::string label(const Visit& v) { return std::string(v.user) + "_" + std::to_string(v.size.width()); }

// A widget under a hidden parent is not visible to Qt, so pages that are kept but covered by a
// hidden ancestor drop out here.
template<class T>
QList<T*> shown(QWidget* root)
{
    QList<T*> out;
    for (T* w : root->findChildren<T*>())
        if (w->isVisible())
            out << w;
    return out;
}

class Tour : public ::testing::TestWithParam<Visit> {
protected:
    struct Answer {
        QByteArray method;
        QString path;
        int status;
    };
    // Declared before `_world`, whose reply callback writes to it, so it is destroyed after it.
    QList<Answer> _answers;
    demo::World _world{[this] {
        demo::Options o;
        o.seedDir = QStringLiteral(VELMO_DEMO_SEED);
        o.quiet = true;
        o.onReply = [this](const QByteArray& method, const QString& path, int status) {
            _answers << Answer{method, path, status};
        };
        return o;
    }()};
    demo::ServerPtr _server;
    QTemporaryDir _dir;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;

    static void SetUpTestSuite() { registerFonts(); }

    void SetUp() override
    {
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(0.02);
        QString why;
        ASSERT_TRUE(_world.load(&why)) << why.toStdString();
        // Port 0 lets the system pick a free one; `portOf()` reads it back for the client's
        // address.
        _server = demo::startServer(_world, 0, &why);
        ASSERT_TRUE(_server) << why.toStdString();
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*_server));
        // The client gets this server's address, a preferences file in a temporary directory and
        // an empty token store, so it starts signed out, whatever the machine holds.
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(base),
            prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini"))),
            tokenStoreProvider.overrideWithValue(
                std::shared_ptr<TokenStore>(std::make_shared<test::MemoryTokenStore>()))});
        _window = test::showApp(*_box, GetParam().size);
    }

    void TearDown() override
    {
        // Each part goes before what it was built on: widgets, then providers, then the server.
        // The time scale is global and would otherwise stay shortened for the tests that follow.
        _window.reset();
        _box.reset();
        _server.reset();
        platform::time::setScale(1.0);
    }

    std::shared_ptr<platform::router::Router> router() { return _box->read(app::routerProvider); }

    // A spinner outside a `LoadedBase` counts too. A screen that has not begun its fetch shows
    // neither and passes for loaded, which is why the test waits before it asks.
    bool loading()
    {
        for (LoadedBase* l : shown<LoadedBase>(_window.get()))
            if (l->view() == LoadedBase::View::loading)
                return true;
        return !shown<Spinner>(_window.get()).isEmpty();
    }

    // What is wrong with the screen on show; empty when nothing is.
    QStringList faults(bool refused)
    {
        QStringList out;
        bool told = false;
        for (LoadedBase* l : shown<LoadedBase>(_window.get())) {
            if (l->view() != LoadedBase::View::error)
                continue;
            // Only this exact message is the expected refusal. Another error is a fault even on an
            // owners' stop, and so is a refused stop that shows no message.
            if (refused && l->errorMessage() == QLatin1String("You cannot do that."))
                told = true;
            else
                out << "shows the error \"" + l->errorMessage() + "\"";
        }
        if (refused && !told)
            out << QStringLiteral("does not say that a member cannot see it");
        for (const char* name : {"notFoundScreen", "taskForm.loadError"})
            if (QWidget* w = _window->findChild<QWidget*>(name); w && w->isVisible())
                out << QStringLiteral("shows %1").arg(QLatin1String(name));
        ToastHost* host = ToastHost::of(_window.get());
        if (host && host->current())
            out << "shows the toast \"" + host->current()->text() + "\"";
        // A 403 passes, since a refused member is meant to get one; a 404 or a 503 is reported
        // with its request.
        for (const Answer& a : _answers)
            if (a.status == 404 || a.status >= 500)
                out << QStringLiteral("the demo answered %1 %2 with %3")
                           .arg(QString::fromLatin1(a.method), a.path)
                           .arg(a.status);
        return out;
    }
};

TEST_P(Tour, EveryRouteSettlesOnItsContent)
{
    const Visit& v = GetParam();
    const std::string who =
        std::string(v.user) + " at " + std::to_string(v.size.width()) + "x" + std::to_string(v.size.height());
    ASSERT_TRUE(test::waitUntil([&] { return router()->location() == "/signin"; }));
    drive::type(_window.get(), "signIn.email", v.email);
    drive::type(_window.get(), "signIn.password", "velmo-demo");
    drive::press(_window.get(), "signIn.submit");
    ASSERT_TRUE(test::waitUntil([&] { return router()->location() == "/home"; })) << who;
    auto live = _box->read(realtimeProvider);
    ASSERT_TRUE(test::waitUntil([&] { return live->connected(); })) << who;

    QStringList nowReady;
    for (const Stop& stop : stops) {
        const QString path = QString::fromLatin1(stop.path);
        const std::string where = std::string(stop.path) + " as " + who;
        // Emptied before the route opens, so that an answer is held against the stop that asked
        // for it.
        _answers.clear();
        router()->go(path);
        const bool arrived = test::waitUntil([&] { return router()->location() == path; }, 3000);
        EXPECT_TRUE(arrived) << where << ": went to " << router()->location().toStdString();
        // Settled twice in a row: a screen may start its fetch a turn after it is built.
        bool settled = false;
        // The second round overwrites the first, so what counts is that the screen is quiet at the
        // end.
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(20);
            settled = test::waitUntil([&] { return !loading(); }, 5000);
        }
        EXPECT_TRUE(settled) << where << ": still loading";
        const bool refused = stop.who == owners && QLatin1String(v.user) == QLatin1String("member");
        const QStringList found = faults(refused);
        // A ready stop fails once for each fault, and the walk goes on; a pending stop's faults
        // are dropped, and only a faultless one is noted.
        if (stop.expect == ready)
            for (const QString& fault : found)
                ADD_FAILURE() << where << ": " << fault.toStdString();
        else if (found.isEmpty())
            nowReady << path;
    }
    // Not a fault: the table is behind the screens; the coordinator marks them ready.
    if (!nowReady.isEmpty())
        std::printf("[tour] %s: these pass as ready now: %s\n", who.c_str(),
                    qPrintable(nowReady.join(QStringLiteral(", "))));
}

INSTANTIATE_TEST_SUITE_P(Demo, Tour,
                         ::testing::Values(Visit{"owner", "anita@brightline.example", {420, 860}},
                                           Visit{"owner", "anita@brightline.example", {1280, 720}},
                                           Visit{"member", "rahul@brightline.example", {420, 860}},
                                           Visit{"member", "rahul@brightline.example", {1280, 720}}),
                         [](const ::testing::TestParamInfo<Visit>& test) { return label(test.param); });

} // namespace

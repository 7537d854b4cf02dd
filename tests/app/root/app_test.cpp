// The real application root in a 1280 by 720 window against the loopback server: the session
// it starts, the pages the router shows, Ctrl+K, coming back to the foreground and opening the
// task of a clicked pop-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app.h"
#include "core/alarms.h"
#include "core/services.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/session.h"
#include "core/sync.h"
#include "core/theme_mode.h"
#include "kit/theme.h"
#include "platform/time/timing.h"
#include "screens/auth.h"
#include "screens/task.h"
#include "screens/task/screen.h"
#include "support/gated_store.h"
#include "support/memory_token_store.h"
#include "support/qt_print.h"
#include "support/session_print.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "scaffold/shell.h"
#include "kit/wide.h"
#include "velmo_app.h"
#include "kit/appearance.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

using test::Reply;
using test::TestServer;

namespace {

const QString mePath = "/api/v1/me/";
const QString orgsPath = "/api/v1/orgs/";
const QString requestsPath = "/api/v1/orgs/my-join-requests/";
const QString stamp = "2024-03-01T09:00:00Z";

// Counts the key presses that reach a widget: one that the root consumed never arrives.
class KeyProbe : public QObject {
public:
    // Every press that arrives, repeats included.
    int presses = 0;
    int repeats = 0;

protected:
    // Returns false so that the event goes on to the widget: the probe watches and changes
    // nothing.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            ++presses;
            if (static_cast<QKeyEvent*>(e)->isAutoRepeat())
                ++repeats;
        }
        return false;
    }
};

// Runs the whole application against a scripted server, with real preferences in a temporary
// directory and a token store chosen by each test. A test may change the script, then calls
// start() or startReady(). The container must outlive the window, because the root holds a
// reference to it.
class AppTest : public ::testing::Test {
protected:
    TestServer _server;
    QTemporaryDir _dir;
    // Uses the directory above it, so the order of these two members matters.
    std::shared_ptr<Prefs> _prefs = Prefs::openFile(_dir.filePath("prefs.ini"));
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;
    // Turns null by itself when the root is deleted, whether by the window or by a test.
    QPointer<app::VelmoApp> _root;
    // Set only when the store in use is a gated one, so that stop() can release a read that still
    // waits.
    std::shared_ptr<test::GatedTokenStore> _gate;

    AppTest() { script(); }

    // A signed-in user with one organisation; the server accepts every "auth" and answers
    // every "ping".
    void script()
    {
        // Starts from nothing, so that a failing answer set by an earlier case, such as the 503,
        // does not survive into the next.
        _server.clearScript();
        test::answerLive(_server);
        _server.on("GET", mePath,
                   Reply::json(QJsonObject{
                       {"id", "u1"}, {"email", "u1@example.com"}, {"full_name", "Ann Smith"}, {"created_at", stamp}}));
        _server.on("GET", orgsPath,
                   Reply::json(QJsonArray{
                       QJsonObject{{"id", "o1"}, {"name", "Acme"}, {"my_role", "owner"}, {"created_at", stamp}}}));
        _server.on("GET", requestsPath, Reply::json(QJsonArray{}));
    }

    // The application goes first, then the settings that belong to the whole process are put back.
    // Left as they were, they would reach the next test: pop-ups switched on, a handler of a root
    // that is gone, or shortened times.
    ~AppTest() override
    {
        stop();
        setPopupsSupported(std::nullopt);
        onPopUpTap = {};
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(1.0);
    }

    // The root as the engine hosts it: the only child of a top-level window.
    void start(std::shared_ptr<TokenStore> store, QSize size = {1280, 720})
    {
        // Tests that loop over cases start several times, so each start first takes down the run
        // before it.
        stop();
        // Has to come before the store is moved into the container below. For other kinds of store
        // the cast gives null.
        _gate = std::dynamic_pointer_cast<test::GatedTokenStore>(store);
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(std::move(store)),
            prefsProvider.overrideWithValue(_prefs),
        });
        _window = std::make_unique<QWidget>();
        _window->setWindowTitle("Velmo");
        auto* column = new QVBoxLayout(_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        _root = new app::VelmoApp(*_box);
        column->addWidget(_root);
        _window->resize(size);
        _window->show();
        // A failure here ends only this function, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Home can show before the live connection stands, so both are awaited. Tests that count pings
    // or refreshes need that settled starting point.
    void startReady(QSize size = {1280, 720})
    {
        start(std::make_shared<test::MemoryTokenStore>("a1", "r1"), size);
        ASSERT_TRUE(reach("/home"));
        ASSERT_TRUE(test::waitUntil([&] { return _box->read(realtimeProvider)->connected(); }));
    }

    void stop()
    {
        // A read left waiting would keep the session's restore suspended past the container.
        if (_gate)
            _gate->open();
        _gate.reset();
        // The widgets use the container, so they are destroyed while it still exists. The checks
        // for null let stop() run before the first start and twice in a row.
        _window.reset();
        if (_box)
            core::closeServices(*_box); // a request under way ends while its providers exist
        _box.reset();
    }

    std::shared_ptr<platform::router::Router> router() { return _box->read(app::routerProvider); }
    QString location() { return router()->location(); }
    SessionStatus status() { return _box->read(sessionProvider).status; }
    // The router follows the session later, in the event loop, so a path is awaited and not read
    // once.
    bool reach(const QString& path)
    {
        return test::waitUntil([&] { return location() == path; });
    }
    // A counter that grows with each refresh of the topic. Tests compare it with an earlier
    // reading.
    int ticks(const QString& topic) { return _box->read(tickProvider(topic)); }
    // Null when no such widget exists at the moment. It needs a window, so it may be called only
    // after start().
    QWidget* find(const QString& name) const { return _window->findChild<QWidget*>(name); }

    // Counts what the server received on the live connection. It is a running total, so tests take
    // a reading first and look at the difference.
    int pings() const
    {
        int n = 0;
        for (const QString& f : _server.frames())
            n += QJsonDocument::fromJson(f.toUtf8()).object().value("type").toString() == "ping";
        return n;
    }
};

// Sends one key event to `target` as the keyboard would; true when it was consumed before
// reaching the target.
struct Keys {
    // A target may be destroyed while this object lives, and the destructor must not touch it
    // then.
    QPointer<QWidget> target;
    KeyProbe probe;

    explicit Keys(QWidget* t) : target(t) { target->installEventFilter(&probe); }
    ~Keys()
    {
        if (target)
            target->removeEventFilter(&probe);
    }

    bool consumed(QEvent::Type type, Qt::KeyboardModifiers mods, int key = Qt::Key_K, bool repeat = false)
    {
        // Qt shows an event to the filters on the application before those on the widget. A press
        // taken there never reaches the probe, so an unchanged count means it was consumed.
        const int before = probe.presses;
        QKeyEvent event(type, key, mods, key == Qt::Key_K ? "k" : QString(), repeat);
        // Delivered at once, not queued, so the count is final when the call returns.
        QApplication::sendEvent(target, &event);
        return type == QEvent::KeyPress && probe.presses == before;
    }
    bool press(Qt::KeyboardModifiers mods = Qt::ControlModifier, int key = Qt::Key_K, bool repeat = false)
    {
        return consumed(QEvent::KeyPress, mods, key, repeat);
    }
};

// The gated store holds back its answer, which keeps the application on the starting screen for as
// long as the test wants to look at it.
TEST_F(AppTest, WithoutStoredTokensItShowsStartingThenSignIn)
{
    auto store = std::make_shared<test::GatedTokenStore>();
    start(store);
    EXPECT_EQ(location(), "/starting");
    EXPECT_EQ(status(), SessionStatus::starting);
    ASSERT_NE(find("StartingScreen"), nullptr);
    EXPECT_TRUE(find("StartingScreen")->isVisible());
    EXPECT_EQ(_root->window(), _window.get());

    store->open();
    ASSERT_TRUE(reach("/signin"));
    EXPECT_EQ(status(), SessionStatus::signedOut);
    // The path changes first and the screen may appear later, so it is awaited on its own.
    ASSERT_TRUE(test::waitUntil([&] { return find("SignInScreen") && find("SignInScreen")->isVisible(); }));
    EXPECT_EQ(_server.count("GET", mePath), 0) << "nothing to ask the server without tokens";
}

// The stored access token must be the one sent with the first question to the server, and home
// must sit inside the shell that surrounds the main pages.
TEST_F(AppTest, WithStoredTokensItReachesHomeInsideTheShell)
{
    start(std::make_shared<test::MemoryTokenStore>("a1", "r1"));
    EXPECT_EQ(location(), "/starting") << "the tokens are being checked";
    ASSERT_TRUE(reach("/home"));
    EXPECT_EQ(status(), SessionStatus::ready);
    ASSERT_TRUE(_server.waitForRequests("GET", orgsPath, 1));
    EXPECT_EQ(_server.requests("GET", mePath).value(0).bearer(), "a1");
    QWidget* home = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (home = find("HomeScreen")) && home->isVisible(); }));
    EXPECT_TRUE(InShell::of(home));
    EXPECT_NE(router()->shell(), nullptr);
    // The session started the live connection for the organisation.
    ASSERT_TRUE(test::waitUntil([&] { return _box->read(realtimeProvider)->connected(); }));
    EXPECT_TRUE(_box->read(realtimeProvider)->topics().contains("org:o1"));
}

// The same path gives a side panel or a dialog over home in a wide window, but a full page in a
// narrow one. The width given for the full pages is not used, since they are compared with the
// window itself.
TEST_F(AppTest, TaskPagesOpenAsPanelOrDialogInAWideWindowAndAsPagesInANarrowOne)
{
    const struct {
        QSize window;
        QString path;
        PageKind kind;
        QString layer; // empty: no overlay
        int cardWidth;
    } cases[] = {
        {{1280, 720}, "/task/1", PageKind::slide, "slideOverPage", 480},
        {{1280, 720}, "/task/new", PageKind::dialog, "dialogPage", 880},
        {{800, 600}, "/task/1", PageKind::standard, "", 0},
        {{800, 600}, "/task/new", PageKind::standard, "", 0},
    };
    startReady();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.path + " in " + QString::number(c.window.width()) + "x" + QString::number(c.window.height()))
                         .toStdString());
        _window->resize(c.window);
        // Lets the resize take effect before the push, because the kind of page depends on the
        // width.
        QCoreApplication::processEvents();
        router()->push(c.path);
        ASSERT_EQ(location(), c.path);
        EXPECT_EQ(pageKindOf(router()->topPage()), c.kind);
        // Null when nothing lies over the window, which is what the narrow cases expect.
        Overlay* layer = OverlayHost::of(_window.get())->top();
        if (c.layer.isEmpty()) {
            EXPECT_EQ(layer, nullptr);
            EXPECT_TRUE(router()->topPage()->isVisible());
            EXPECT_EQ(router()->topPage()->width(), c.window.width());
        } else {
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->objectName(), c.layer);
            EXPECT_EQ(layer->cardRect().width(), c.cardWidth);
            EXPECT_TRUE(find("HomeScreen")->isVisible()) << "home stays behind the barrier";
        }
        router()->pop();
        ASSERT_TRUE(reach("/home"));
        test::settle(20); // let the closed layer go
    }
}

// The limit is a width of 900, itself included: 899 lets the key pass and 900 takes it. Ctrl must
// be held, and Shift in addition does not matter.
TEST_F(AppTest, CtrlKIsTakenOnlyInAWideEnoughWindowWhenReady)
{
    startReady();
    // Home stays the target for all rows, since resizing does not leave it.
    Keys keys(find("HomeScreen"));
    const struct {
        QSize window;
        Qt::KeyboardModifiers mods;
        int key;
        bool consumed;
    } cases[] = {
        {{899, 720}, Qt::ControlModifier, Qt::Key_K, false},
        {{900, 720}, Qt::ControlModifier, Qt::Key_K, true},
        {{900, 400}, Qt::ControlModifier, Qt::Key_K, true}, // only the width counts
        {{1280, 720}, Qt::ControlModifier, Qt::Key_K, true},
        {{1280, 720}, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K, true},
        {{1280, 720}, Qt::NoModifier, Qt::Key_K, false},
        {{1280, 720}, Qt::ShiftModifier, Qt::Key_K, false},
        {{1280, 720}, Qt::ControlModifier, Qt::Key_J, false},
    };
    for (const auto& c : cases) {
        _window->resize(c.window);
        QCoreApplication::processEvents();
        // No release is sent between the rows, yet neighbouring matching presses are each expected
        // to be taken, as none of them is marked as a repeat.
        EXPECT_EQ(keys.press(c.mods, c.key), c.consumed)
            << c.window.width() << "x" << c.window.height() << " key " << c.key << " mods " << int(c.mods);
    }
    EXPECT_FALSE(keys.consumed(QEvent::KeyRelease, Qt::ControlModifier));
}

// Holding the keys sends one press and then presses marked as repeats. Only the first is taken.
// The three repeats arrive at the widget, and the probe never sees the first.
TEST_F(AppTest, HeldCtrlKIsTakenOnceAndItsRepeatsPassOn)
{
    startReady();
    Keys keys(find("HomeScreen"));
    EXPECT_TRUE(keys.press());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(keys.press(Qt::ControlModifier, Qt::Key_K, true));
    EXPECT_EQ(keys.probe.repeats, 3);
    keys.consumed(QEvent::KeyRelease, Qt::ControlModifier);
    EXPECT_TRUE(keys.press()) << "a new press after letting go";
}

// The window is 1280 wide here, so width is not what lets the key pass: it is the state of the
// session. Each case brings about one such state through its store and its change to the script.
TEST_F(AppTest, CtrlKOnAGateScreenIsNotTaken)
{
    const struct {
        const char* name;
        QString path;
        std::function<std::shared_ptr<TokenStore>(TestServer&)> setUp;
    } cases[] = {
        {"starting", "/starting", [](TestServer&) { return std::make_shared<test::GatedTokenStore>(); }},
        {"signed out", "/signin", [](TestServer&) { return std::make_shared<test::MemoryTokenStore>(); }},
        {"offline", "/offline",
         [](TestServer& s) {
             s.on("GET", mePath, Reply::error(503, "Down for maintenance."));
             return std::make_shared<test::MemoryTokenStore>("a1", "r1");
         }},
        {"no organisation", "/waiting",
         [](TestServer& s) {
             s.on("GET", orgsPath, Reply::json(QJsonArray{}));
             return std::make_shared<test::MemoryTokenStore>("a1", "r1");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script();
        // The case changes the script while the argument is worked out, so the answer is in place
        // before the new application asks for anything.
        start(c.setUp(_server));
        ASSERT_TRUE(reach(c.path));
        Keys keys(router()->topPage());
        EXPECT_FALSE(keys.press());
        EXPECT_FALSE(keys.press(Qt::ControlModifier | Qt::ShiftModifier));
    }
}

// The session asks once and gives up to the offline screen, which then asks on its own schedule.
// The request count follows both: one at the failure, two after the screen's first try, three when
// the server is back.
TEST_F(AppTest, AServerThatFailsAtStartShowsTheOfflineScreenAtTheFirstFailureThenRetriesFromThere)
{
    _server.on("GET", mePath, Reply::error(503, "Down for maintenance."));
    start(std::make_shared<test::MemoryTokenStore>("a1", "r1"));
    ASSERT_TRUE(test::waitUntil([&] { return find("OfflineScreen") && find("OfflineScreen")->isVisible(); }));
    EXPECT_EQ(location(), "/offline");
    EXPECT_EQ(_server.count("GET", mePath), 1) << "shown at the first failure";
    auto* offline = static_cast<screens::auth::OfflineScreen*>(find("OfflineScreen"));
    // The first request was the session's, so the screen has none of its own yet.
    EXPECT_EQ(offline->ownTries(), 0);

    // From there the screen's own schedule: a second ask a second later, and the screen stays.
    ASSERT_TRUE(test::waitUntil([&] { return _server.count("GET", mePath) == 2; }, 3000));
    EXPECT_EQ(location(), "/offline");
    // Comparing the address shows that the failed try did not build a new screen, which would have
    // started the schedule and its count afresh.
    EXPECT_EQ(find("OfflineScreen"), offline) << "the same screen, its schedule going on";
    EXPECT_EQ(offline->ownTries(), 1);

    // The server is back: the next try leaves.
    script();
    ASSERT_TRUE(test::waitUntil([&] { return location() == "/home"; }, 5000));
    // Counted from the start of the test: replacing the script leaves the record of earlier
    // requests in place.
    EXPECT_EQ(_server.count("GET", mePath), 3);
}

TEST_F(AppTest, ComingBackWhileReadyWakesTheConnectionAndRefreshesEverything)
{
    startReady();
    const int before = pings();
    const int all = ticks("all");

    // The signal is sent by hand, since a test cannot rely on a desktop to move the window to the
    // back and forward again.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    test::settle(120);
    EXPECT_EQ(pings(), before) << "only coming back counts";
    EXPECT_EQ(ticks("all"), all);

    // One return must give exactly one ping and one refresh of everything, so both are compared
    // with the earlier reading plus one.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(test::waitUntil([&] { return pings() == before + 1; })) << "the live connection is checked";
    ASSERT_TRUE(test::waitUntil([&] { return ticks("all") == all + 1; })) << "every view fetches again";
}

// Without a ready session there is no connection to wake and no view to refresh, so coming back
// must leave the server and the counters alone.
TEST_F(AppTest, ComingBackWhileOfflineOrSignedOutDoesNothing)
{
    const struct {
        const char* name;
        QString path;
        std::function<std::shared_ptr<TokenStore>(TestServer&)> setUp;
    } cases[] = {
        {"offline", "/offline",
         [](TestServer& s) {
             s.on("GET", mePath, Reply::error(503, "Down for maintenance."));
             return std::make_shared<test::MemoryTokenStore>("a1", "r1");
         }},
        {"signed out", "/signin", [](TestServer&) { return std::make_shared<test::MemoryTokenStore>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script();
        start(c.setUp(_server));
        ASSERT_TRUE(reach(c.path));
        // The server keeps its handshakes across cases, so the number before the signal is
        // compared, not zero.
        const auto handshakes = _server.wsHandshakes().size();
        const int all = ticks("all");
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        test::settle(150); // longer than the hub's 80 ms gathering
        EXPECT_EQ(_server.wsHandshakes().size(), handshakes) << "no connection is woken";
        EXPECT_EQ(ticks("all"), all) << "nothing is refreshed";
    }
}

// Clicks that come too early are kept and opened once the session is ready and the router has
// moved to home. Opened sooner, their pages would lie above the starting screen or be swept away
// by the move.
TEST_F(AppTest, PopUpsClickedWhileStartingOpenTheirTasksOnceTheSessionIsReady)
{
    // Must come before the start, because the root decides while it is built whether to set the
    // handler.
    setPopupsSupported(true);
    auto store = std::make_shared<test::GatedTokenStore>(TokenPair{"a1", "r1"});
    start(store);
    ASSERT_TRUE(onPopUpTap);
    // Nothing may open yet: the store is still closed, so the session cannot become ready.
    onPopUpTap("7");
    onPopUpTap("a/b?x=1"); // one segment however it is spelt
    test::settle(20);
    EXPECT_EQ(location(), "/starting");

    QString atReady;
    auto sub = _box->listen(sessionProvider, [&](const SessionState& s) {
        // Notes the path at the first ready state only. The path is never empty by then, so later
        // changes of the session are passed over.
        if (s.status == SessionStatus::ready && atReady.isEmpty()) {
            atReady = location();
            // A click in the very turn the session became ready, before the router followed.
            onPopUpTap("5");
        }
    });
    store->open();
    // The slash, question mark and equals sign of the identifier are escaped as %2F, %3F and %3D,
    // so it remains one part of the path and brings no query with it.
    ASSERT_TRUE(reach("/task/a%2Fb%3Fx%3D1"));
    sub.close();
    EXPECT_EQ(atReady, "/starting") << "opened a frame after the ready state, not in it";

    // Gives a second, unwanted opening the time to appear before the screens are counted.
    test::settle(100);
    QStringList ids;
    for (auto* screen : _window->findChildren<screens::task::TaskScreen*>())
        ids << screen->id();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"5", "7", "a/b?x=1"})) << "each task opens once";

    // Above home, not above the starting screen.
    router()->pop();
    // Going back reveals the order of opening: 5 at the bottom, then 7, then the one with the
    // slash, although 5 was clicked last.
    EXPECT_EQ(location(), "/task/7");
    router()->pop();
    EXPECT_EQ(location(), "/task/5");
    router()->pop();
    EXPECT_EQ(location(), "/home");

    // While ready a click opens its task at once.
    onPopUpTap("9");
    EXPECT_EQ(location(), "/task/9");
}

// Pop-up support is not forced here, so the root finds none and leaves the handler empty.
TEST_F(AppTest, ThePopUpHandlerIsSetOnlyWhereThereArePopUps)
{
    start(std::make_shared<test::MemoryTokenStore>());
    EXPECT_FALSE(onPopUpTap) << "no pop-ups under the test runner";
}

// Each choice must reach the theme in use while the application runs, without a restart, and the
// last one must be written to the preferences.
TEST_F(AppTest, TheThemeFollowsTheChosenMode)
{
    startReady();
    _box->read(core::themeModeProvider.notifier)->set(core::ThemeMode::dark);
    ASSERT_TRUE(test::waitUntil([] { return theme::current().brightness == Brightness::dark; }));
    // The system's appearance: light on the offscreen platform.
    _box->read(core::themeModeProvider.notifier)->set(core::ThemeMode::system);
    ASSERT_TRUE(test::waitUntil([] { return theme::current().brightness == theme::systemBrightness(); }));
    EXPECT_EQ(theme::current().brightness, Brightness::light);
    // The theme is already light from the step before, so the stored text is what tells this
    // choice from following the system.
    _box->read(core::themeModeProvider.notifier)->set(core::ThemeMode::light);
    ASSERT_TRUE(test::waitUntil([] { return theme::current().brightness == Brightness::light; }));
    EXPECT_EQ(_prefs->getString("theme"), "light");
}

TEST_F(AppTest, AChangeOfThemeCrossFadesOverTheWindow)
{
    startReady();
    // Switched on only once home is reached, so the start itself is not animated.
    kit::foundation::setAnimationsEnabled(true);
    platform::time::setScale(0.25); // 200 ms become 50
    _box->read(core::themeModeProvider.notifier)->set(core::ThemeMode::dark);
    QWidget* fade = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (fade = find("themeFade")) != nullptr; }));
    // The fade covers the window edge to edge but lets the mouse through, so the page beneath can
    // be used while it runs.
    EXPECT_EQ(fade->geometry(), _window->rect());
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(theme::current().brightness, Brightness::dark) << "the new theme is in place below the fade";
    // The fade has to remove itself when done. The limit is far above its shortened duration, to
    // allow for a slow machine.
    EXPECT_TRUE(test::waitUntil([&] { return find("themeFade") == nullptr; }, 2000));
}

// Deletes the root alone, while the window, the container and the session live on. Whatever the
// root hooked into the application must be gone or harmless afterwards.
TEST_F(AppTest, AfterTheRootIsGoneKeysPassAndLateClicksDoNothing)
{
    setPopupsSupported(true);
    auto store = std::make_shared<test::GatedTokenStore>(TokenPair{"a1", "r1"});
    start(store);
    onPopUpTap("7"); // still waiting for the session
    delete _root.data();
    ASSERT_TRUE(_root.isNull());

    // Wide enough for Ctrl+K to be taken by a living root in a ready session.
    QWidget other;
    other.resize(1280, 720);
    other.show();
    Keys keys(&other);
    EXPECT_FALSE(keys.press()) << "the key handler went with the root";

    store->open();
    // The session still becomes ready without the root, which is the moment the waiting click for
    // 7 would have opened its task.
    ASSERT_TRUE(test::waitUntil([&] { return status() == SessionStatus::ready; }));
    // The handler is called after the deletion, so it must not reach into the root that is gone.
    // Neither 7 nor 8 may open a screen.
    onPopUpTap("8");
    test::settle(50);
    EXPECT_TRUE(_window->findChildren<screens::task::TaskScreen*>().isEmpty());
}

} // namespace

// The engine window: starting the engine in the window, the message order, and the shutdown.
#include "engine_window.h"
#include "fakes.h"

#include <gtest/gtest.h>

using host::EngineWindow;
using host::Win32Window;

namespace {

// Drives an EngineWindow on top of the recording system and engine from fakes.h and judges it by
// their shared log and state. open() gives a window with a started engine; the tests then draw
// frames, route messages or drop the window. destroys() adds up the destructions of all
// controllers since the map was last cleared. Each test has to let go of its windows before
// TearDown, which checks that no controller was destroyed twice and then lets the base fixture
// check that no window is left.
struct EngineHost : fake::Host {
    std::unique_ptr<EngineWindow> open()
    {
        auto window = std::make_unique<EngineWindow>(win, engine, host::ProjectForFolder("data"));
        EXPECT_TRUE(window->Open(u"Velmo", {10, 10}, {1280, 720}));
        return window;
    }
    int destroys() const
    {
        int n = 0;
        for (auto& [c, times] : engine.destroyed)
            n += times;
        return n;
    }
    void TearDown() override
    {
        // A controller enters this map with its first destruction, so the loop catches a second
        // one. A destruction that never came shows in the counts the tests take with destroys().
        for (auto& [c, times] : engine.destroyed)
            EXPECT_EQ(times, 1) << "view controller " << c;
        fake::Host::TearDown();
    }
};

} // namespace

TEST_F(EngineHost, StartsTheEngineInTheClientAreaAndShowsTheWindowOnlyAfterAFrame)
{
    auto window = open();
    HWND h = window->Handle();
    // The child window the fake engine made while the controller was created.
    const std::string view = fake::str(engine.view);
    // In this order; the callback is in place before the redraw it waits for.
    const std::vector<std::string> order = {
        "ViewControllerCreate 1264 681",
        "Registrar " VELMO_FILE_SELECTION_PLUGIN,
        "RegisterFileSelection " + fake::str(fake::Engine::kFileRegistrar),
        "Registrar " VELMO_SECURE_STORAGE_PLUGIN,
        "RegisterSecureStorage " + fake::str(fake::Engine::kStoreRegistrar),
        "SetParent " + view + " " + fake::str(h),
        "MoveWindow " + view + " 0 0 1264 681 1",
        "SetFocus " + view,
        "SetNextFrameCallback " + fake::str(fake::Engine::kEngine),
        "ForceRedraw",
    };
    // The sizes are those of the client area: the fake takes 16 off the width and 39 off the
    // height, so 1280 x 720 leaves 1264 x 681. Steps match by prefix, which is why "ForceRedraw"
    // can stand without its controller.
    EXPECT_TRUE(fake::inOrder(log, order));
    EXPECT_EQ(win.windows.at(engine.view).parent, h);
    EXPECT_FALSE(win.windows.at(h).visible);
    EXPECT_FALSE(fake::hasPrefix(log, "ShowWindow"));

    // The fake's ForceRedraw only logs. The callback runs here and not earlier, which makes the
    // hidden state above observable.
    engine.drawFrame();
    EXPECT_TRUE(win.windows.at(h).visible);
    EXPECT_TRUE(fake::has(log, "ShowWindow " + fake::str(h) + " 1"));

    const auto& started = engine.started.at(0);
    EXPECT_EQ(started.assets, "data\\assets");
    EXPECT_EQ(started.icu, "data\\icudtl.dat");
    EXPECT_EQ(started.app, "data\\app.so");
}

TEST_F(EngineHost, AnEngineThatDoesNotStartLeavesTheWindowClosedAndHidden)
{
    using Fail = fake::Engine::Fail;
    const struct {
        Fail fail;
        int destroyed; // once when a controller came back, never when none did
    } rows[] = {{Fail::Controller, 0}, {Fail::Engine, 1}, {Fail::View, 1}};
    for (const auto& r : rows) {
        engine.fail = r.fail;
        // The fixture lives through all rows, so the counts and the log start anew for each.
        engine.destroyed.clear();
        log.clear();
        auto window = std::make_unique<EngineWindow>(win, engine, host::ProjectForFolder("data"));
        EXPECT_FALSE(window->Open(u"Velmo", {10, 10}, {1280, 720}));
        // Taken while the object exists; the fake can still be asked about the handle after the
        // object is gone.
        HWND h = window->Handle();
        EXPECT_FALSE(fake::hasPrefix(log, "Registrar"));
        EXPECT_FALSE(fake::hasPrefix(log, "SetNextFrameCallback"));
        window.reset();
        EXPECT_FALSE(win.alive(h));
        EXPECT_FALSE(fake::hasPrefix(log, "ShowWindow"));
        EXPECT_EQ(destroys(), r.destroyed);
    }
}

// With an answer, the engine's result has to come back unchanged and the window's own handling
// must not run; without one, that handling follows the offer. WM_SIZE is 5: answered with 7, the
// route returns 7 and the view is not moved; unanswered, the view is moved and the result is 0.
TEST_F(EngineHost, TheEngineSeesEveryMessageFirst)
{
    // WM_DPICHANGED carries a pointer to the suggested rectangle in its LPARAM, so a real one is
    // passed, here in every row.
    RECT suggested{0, 0, 100, 100};
    const struct {
        const char* name;
        UINT message;
        std::optional<ptrdiff_t> answer;
        LRESULT result;
        std::vector<std::string> expectInOrder;
        std::vector<std::string> absent;
    } rows[] = {
        {"answered size", WM_SIZE, 7, 7, {"Engine offered 5"}, {"MoveWindow", "DefWindowProcW"}},
        {"answered activate", WM_ACTIVATE, 0, 0, {"Engine offered 6"}, {"SetFocus"}},
        {"answered dpi change", WM_DPICHANGED, 1, 1, {"Engine offered 736"}, {"SetWindowPos"}},
        {"answered colourisation", WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0, {"Engine offered 800"}, {"RegGetValueW"}},
        {"unanswered size", WM_SIZE, std::nullopt, 0, {"Engine offered 5", "MoveWindow"}, {}},
        {"font change",
         WM_FONTCHANGE,
         std::nullopt,
         fake::kDefault,
         {"Engine offered 29", "ReloadSystemFonts " + fake::str(fake::Engine::kEngine), "DefWindowProcW 29"},
         {}},
        {"answered font change", WM_FONTCHANGE, 3, 3, {"Engine offered 29"}, {"ReloadSystemFonts", "DefWindowProcW"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        engine.answers.clear();
        if (r.answer)
            engine.answers[r.message] = *r.answer;
        auto window = open();
        // Opening logs MoveWindow and SetFocus itself, which would spoil the checks on absent
        // entries.
        log.clear();
        EXPECT_EQ(Win32Window::RouteMessage(window->Handle(), r.message, 0, reinterpret_cast<LPARAM>(&suggested)),
                  r.result);
        EXPECT_TRUE(fake::inOrder(log, r.expectInOrder));
        for (const auto& e : r.absent)
            EXPECT_FALSE(fake::hasPrefix(log, e)) << e;
        engine.answers.clear();
    }
}

TEST_F(EngineHost, TheViewControllerIsDestroyedExactlyOnce)
{
    {
        SCOPED_TRACE("the user closes the window");
        auto window = open();
        window->SetQuitWhenClosed(true);
        Win32Window::RouteMessage(window->Handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(destroys(), 1);
        // The engine is down before the loop is told to end.
        EXPECT_LT(fake::at(log, "ViewControllerDestroy"), fake::at(log, "PostQuitMessage 0"));
        window.reset();
        EXPECT_EQ(destroys(), 1);
    }
    {
        SCOPED_TRACE("the object goes with its window open");
        engine.destroyed.clear();
        auto window = open();
        HWND h = window->Handle();
        window.reset();
        EXPECT_EQ(destroys(), 1);
        EXPECT_FALSE(win.alive(h));
    }
    {
        SCOPED_TRACE("opened twice");
        engine.destroyed.clear();
        // Only the destructions were cleared; the starts add up over the whole test, so the check
        // is relative to this number.
        const size_t before = engine.started.size();
        auto window = open();
        ASSERT_TRUE(window->Open(u"Velmo", {10, 10}, {1280, 720}));
        // The second Open has ended the first controller, and the reset below ends the second: 1,
        // then 2.
        EXPECT_EQ(destroys(), 1);
        EXPECT_EQ(engine.started.size(), before + 2);
        window.reset();
        EXPECT_EQ(destroys(), 2);
    }
}

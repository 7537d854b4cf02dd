// The host window: its class, DPI scaling, creation, the message table and the title bar.
#include "fakes.h"
#include "win32_window.h"

#include <gtest/gtest.h>

using host::Win32Window;

namespace {

// Base of the window tests. Calls made through the fake system are written to a shared log as
// text, one line per call with its arguments, and the tests compare those lines or look up the
// fake's own state. A test clears the log right before the step it studies, so earlier calls
// cannot satisfy or spoil a check.
struct HostWindow : fake::Host {
    // Builds the log line that a creation must leave: extended style 0, class, title, style,
    // position, size, then no parent, no menu and the module. Position and size are the scaled
    // values, not those given to Open.
    std::string created(int x, int y, int w, int h) const
    {
        return "CreateWindowExW 0 ENGINE_RUNNER_WIN32_WINDOW Velmo " + std::to_string(WS_OVERLAPPEDWINDOW) + " "
            + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " 0 0 "
            + fake::str(fake::Win::kModule);
    }
};

// A window whose hook after creation says no, so Open fails at a point where the system window
// already exists.
struct Refusing : Win32Window {
    using Win32Window::Win32Window;
    bool AfterCreate() override { return false; }
};

} // namespace

// Both sides of each row are widened to 64 bits, so signed and pointer-like constants compare by
// their full pattern. GWLP_USERDATA is -21 and HKEY_CURRENT_USER is sign-extended from 32 bits,
// giving 0xFFFFFFFF80000001.
TEST(HostShim, DeclaresTheSystemsValues)
{
    const struct {
        const char* name;
        std::uint64_t value, expected;
    } rows[] = {
        {"WM_DESTROY", WM_DESTROY, 0x0002},
        {"WM_SIZE", WM_SIZE, 0x0005},
        {"WM_ACTIVATE", WM_ACTIVATE, 0x0006},
        {"WM_CLOSE", WM_CLOSE, 0x0010},
        {"WM_FONTCHANGE", WM_FONTCHANGE, 0x001D},
        {"WM_NCCREATE", WM_NCCREATE, 0x0081},
        {"WM_NCDESTROY", WM_NCDESTROY, 0x0082},
        {"WM_DPICHANGED", WM_DPICHANGED, 0x02E0},
        {"WM_DWMCOLORIZATIONCOLORCHANGED", WM_DWMCOLORIZATIONCOLORCHANGED, 0x0320},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW, 0x00CF0000},
        {"WS_VISIBLE", WS_VISIBLE, 0x10000000},
        {"CS_HREDRAW", CS_HREDRAW, 0x2},
        {"CS_VREDRAW", CS_VREDRAW, 0x1},
        {"SW_SHOWNORMAL", SW_SHOWNORMAL, 1},
        {"SWP_NOZORDER", SWP_NOZORDER, 0x4},
        {"SWP_NOACTIVATE", SWP_NOACTIVATE, 0x10},
        {"GWLP_USERDATA", std::uint64_t(GWLP_USERDATA), std::uint64_t(-21)},
        {"MONITOR_DEFAULTTONEAREST", MONITOR_DEFAULTTONEAREST, 2},
        {"ATTACH_PARENT_PROCESS", ATTACH_PARENT_PROCESS, 0xFFFFFFFF},
        {"COINIT_APARTMENTTHREADED", COINIT_APARTMENTTHREADED, 2},
        {"CP_UTF8", CP_UTF8, 65001},
        {"WC_ERR_INVALID_CHARS", WC_ERR_INVALID_CHARS, 0x80},
        {"RRF_RT_REG_DWORD", RRF_RT_REG_DWORD, 0x10},
        {"HKEY_CURRENT_USER", std::uint64_t(reinterpret_cast<std::intptr_t>(HKEY_CURRENT_USER)),
         std::uint64_t(std::int64_t(std::int32_t(0x80000001)))},
        {"dark mode attribute", host::kDwmUseImmersiveDarkMode, 20},
        {"arrow cursor", std::uint64_t(host::kIdcArrow), 32512},
        {"icon resource", std::uint64_t(host::kAppIconResource), 101},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.value, r.expected) << r.name;
    // Windows keeps these two at 32 bits even in 64-bit programs, whereas a plain long has 8 bytes
    // on many other systems.
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(BOOL), 4u);
    // Some messages carry a pointer in this parameter, as the DPI change does with its rectangle,
    // so it must be as wide as one.
    EXPECT_EQ(sizeof(LPARAM), sizeof(void*));
}

// The monitor is chosen by the origin as given, and its DPI divided by 96 then scales both origin
// and size. At 120 the factor is 1.25: 1280 by 720 becomes 1600 by 900, and -10 becomes -12.5, cut
// to -12.
TEST_F(HostWindow, ScalesToTheMonitorNearestTheUnscaledOriginTruncatingTowardsZero)
{
    const struct {
        unsigned leftDpi;
        int ox, oy;
        int x, y, w, h;
    } rows[] = {
        {96, 10, 10, 10, 10, 1280, 720},      {144, 10, 10, 15, 15, 1920, 1080},
        {120, 10, 10, 12, 12, 1600, 900}, // 12.5 gives 12
        {168, 10, 10, 17, 17, 2240, 1260},    {192, 10, 10, 20, 20, 2560, 1440},
        {120, -10, -10, -12, -12, 1600, 900}, // towards zero, not down
        {96, 2000, 10, 3000, 15, 1920, 1080}, // the right monitor is at 144
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.leftDpi) + " " + std::to_string(r.ox));
        // Only the left monitor changes from row to row. The row at x 2000 leaves it at 96 and
        // still expects a factor of 1.5, which proves that the DPI comes from the monitor under
        // the point.
        engine.dpi[fake::Win::kLeftMonitor] = r.leftDpi;
        log.clear();
        Win32Window window(win, engine);
        ASSERT_TRUE(window.Open(u"Velmo", {r.ox, r.oy}, {1280, 720}));
        // The closing 2 is MONITOR_DEFAULTTONEAREST, so a point outside every monitor still gets
        // one.
        EXPECT_TRUE(fake::has(log, "MonitorFromPoint " + std::to_string(r.ox) + " " + std::to_string(r.oy) + " 2"));
        EXPECT_TRUE(fake::has(log, created(r.x, r.y, r.w, r.h)));
        // Open leaves the window hidden, and the style given at creation must not show it either.
        EXPECT_FALSE(win.windows.at(window.Handle()).visible);
        EXPECT_EQ(win.windows.at(window.Handle()).style & WS_VISIBLE, 0u);
    }
}

// The window class is shared by all host windows: the first Open registers it, and it goes when
// the number of live objects falls to zero. Objects are counted, not open windows.
TEST_F(HostWindow, RegistersItsClassOnceAndDropsItWithTheLastObject)
{
    auto a = std::make_unique<Win32Window>(win, engine);
    auto b = std::make_unique<Win32Window>(win, engine);
    // Both count from construction, before either has opened a window.
    EXPECT_EQ(Win32Window::LiveObjects(), 2);
    ASSERT_TRUE(a->Open(u"Velmo", {10, 10}, {1280, 720}));
    ASSERT_TRUE(b->Open(u"Velmo", {10, 10}, {1280, 720}));
    EXPECT_EQ(fake::count(log, "RegisterClassW"), 1);

    // Throws when the class is missing, which fails the test before the fields are read.
    const host::WindowClass& c = win.classes.at(host::kWindowClassName);
    EXPECT_EQ(c.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(c.procedure, &Win32Window::RouteMessage);
    EXPECT_EQ(c.instance, fake::Win::kModule);
    EXPECT_TRUE(fake::has(log, "LoadIconW " + fake::str(fake::Win::kModule) + " 101"));
    EXPECT_TRUE(fake::has(log, "LoadCursorW 0 32512"));
    EXPECT_EQ(c.icon, fake::handle<HICON>(0x1C0));
    EXPECT_EQ(c.cursor, fake::handle<HCURSOR>(0xC50));
    EXPECT_EQ(c.background, nullptr);
    EXPECT_EQ(c.menuName, nullptr);
    EXPECT_EQ(c.classExtraBytes + c.windowExtraBytes, 0);

    a.reset();
    EXPECT_EQ(Win32Window::LiveObjects(), 1);
    EXPECT_TRUE(win.classes.count(host::kWindowClassName));
    win.DestroyWindow(b->Handle()); // closed while its object lives: the class stays
    EXPECT_EQ(b->Handle(), nullptr);
    EXPECT_TRUE(Win32Window::ClassRegistered());
    EXPECT_TRUE(win.classes.count(host::kWindowClassName));
    // The last object takes the class with it, although its window was closed earlier.
    b.reset();
    EXPECT_EQ(Win32Window::LiveObjects(), 0);
    EXPECT_FALSE(win.classes.count(host::kWindowClassName));

    // After the drop a new object has to register again. The log was not cleared in between, hence
    // two registrations in all.
    Win32Window again(win, engine);
    ASSERT_TRUE(again.Open(u"Velmo", {10, 10}, {1280, 720}));
    EXPECT_EQ(fake::count(log, "RegisterClassW"), 2);
}

TEST_F(HostWindow, KeepsItsObjectOnTheWindowAndScalesTheFrameWhereTheSystemCan)
{
    // EnableNonClientDpiScaling is missing from older systems, so the host looks it up in user32
    // while running. Without it the window must still open, and the library reference is released
    // either way.
    for (bool exported : {true, false}) {
        win.user32Exports = exported;
        log.clear();
        Win32Window window(win, engine);
        ASSERT_TRUE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
        HWND h = window.Handle();
        // The window's user data holds the address of its object, which is how the static
        // procedure finds it. It has to be stored before WM_NCCREATE, number 129, goes on to the
        // default handling.
        EXPECT_EQ(win.windows.at(h).userData, reinterpret_cast<LONG_PTR>(&window));
        EXPECT_EQ(fake::has(log, "EnableNonClientDpiScaling " + fake::str(h)), exported);
        EXPECT_TRUE(fake::has(log, "FreeLibrary " + fake::str(fake::Win::kUser32)));
        // Creation goes on through the default handling.
        EXPECT_LT(fake::at(log, "SetWindowLongPtrW"), fake::at(log, "DefWindowProcW 129"));
    }
}

// A failure is remembered: the second Open fails too, without another call to the system.
// ClassRegistered() therefore answers true here, after an attempt that did not succeed.
TEST_F(HostWindow, AFailedRegistrationIsNotTriedAgain)
{
    win.registerFails = true;
    Win32Window window(win, engine);
    EXPECT_FALSE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
    EXPECT_FALSE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
    EXPECT_EQ(fake::count(log, "RegisterClassW"), 1);
    EXPECT_TRUE(Win32Window::ClassRegistered());
}

// One object owns at most one window. Opening again destroys the old one first and reuses the
// class, so no second registration appears in the cleared log.
TEST_F(HostWindow, OpenTwiceDestroysTheFirstWindowBeforeCreatingTheNext)
{
    Win32Window window(win, engine);
    ASSERT_TRUE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
    HWND first = window.Handle();
    log.clear();
    ASSERT_TRUE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
    EXPECT_NE(window.Handle(), first);
    EXPECT_FALSE(win.alive(first));
    EXPECT_TRUE(win.alive(window.Handle()));
    EXPECT_LT(fake::at(log, "DestroyWindow " + fake::str(first)), fake::at(log, "CreateWindowExW"));
    EXPECT_FALSE(fake::hasPrefix(log, "RegisterClassW"));
}

TEST_F(HostWindow, CreationFailures)
{
    {
        // The class is registered before the window is created, so it is there even though
        // creation fails. With no window, no title bar attribute may be set.
        win.createFails = true;
        Win32Window window(win, engine);
        EXPECT_FALSE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
        EXPECT_TRUE(win.classes.count(host::kWindowClassName)); // kept until the last object goes
        EXPECT_FALSE(fake::hasPrefix(log, "DwmSetWindowAttribute"));
        win.createFails = false;
    }
    {
        // Held by pointer so that the test decides when the object goes. Open returns false, yet
        // Handle() is not null: a false result does not mean that no window exists, and the
        // destructor must still destroy it.
        auto window = std::make_unique<Refusing>(win, engine);
        EXPECT_FALSE(window->Open(u"Velmo", {10, 10}, {1280, 720}));
        HWND h = window->Handle();
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(win.alive(h)); // hidden, until the object goes
        EXPECT_FALSE(win.windows.at(h).visible);
        window.reset();
        EXPECT_FALSE(win.alive(h));
    }
}

// Sends one message per row straight to the window procedure and checks its result, the calls it
// makes and the calls it must not make.
TEST_F(HostWindow, MessageTable)
{
    // The rectangle suggested with a DPI change gives edges, while SetWindowPos takes a size: 2020
    // - 100 is 1920 and 1130 - 50 is 1080. The flags 20 are SWP_NOZORDER, 4, plus SWP_NOACTIVATE,
    // 16.
    RECT suggested{100, 50, 2020, 1130};
    const LPARAM lp = reinterpret_cast<LPARAM>(&suggested);
    const struct {
        const char* name;
        UINT message;
        bool content;
        std::vector<std::string> expect; // {w} is the window, {c} the content
        std::vector<std::string> absent;
        LRESULT result;
    } rows[] = {
        {"size", WM_SIZE, true, {"MoveWindow {c} 0 0 1264 681 1"}, {"DefWindowProcW"}, 0},
        {"size without content", WM_SIZE, false, {}, {"MoveWindow", "DefWindowProcW"}, 0},
        {"activate", WM_ACTIVATE, true, {"SetFocus {c}"}, {"DefWindowProcW"}, 0},
        {"activate without content", WM_ACTIVATE, false, {}, {"SetFocus", "DefWindowProcW"}, 0},
        {"dpi change", WM_DPICHANGED, true, {"SetWindowPos {w} 0 100 50 1920 1080 20"}, {"DefWindowProcW"}, 0},
        {"colourisation", WM_DWMCOLORIZATIONCOLORCHANGED, false, {"RegGetValueW"}, {"DefWindowProcW"}, 0},
        {"anything else", 0x0100, true, {"DefWindowProcW 256"}, {"MoveWindow", "SetFocus"}, fake::kDefault},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Win32Window window(win, engine);
        ASSERT_TRUE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
        HWND h = window.Handle();
        HWND content = nullptr;
        if (r.content) {
            content = win.AddChildWindow(u"child");
            window.SetContent(content);
        }
        // Opening and SetContent make calls of the same kinds as those looked for below, so they
        // must be out of the log first.
        log.clear();
        EXPECT_EQ(Win32Window::RouteMessage(h, r.message, 0, lp), r.result);
        // Handles differ from row to row, so the table uses placeholders. Each is three characters
        // long and replaced once.
        auto fill = [&](std::string s) {
            for (auto [key, value] : {std::pair{"{w}", h}, std::pair{"{c}", content}})
                if (auto at = s.find(key); at != std::string::npos)
                    s.replace(at, 3, fake::str(value));
            return s;
        };
        for (const auto& e : r.expect)
            EXPECT_TRUE(fake::hasPrefix(log, fill(e))) << fill(e);
        // Only the start of a line is compared, so a bare call name rules out that call with
        // whatever arguments.
        for (const auto& e : r.absent)
            EXPECT_FALSE(fake::hasPrefix(log, e)) << e;
    }
}

// The whole log is compared, so order counts and nothing more may be called. Adoption comes first
// because a child's position is relative to its parent's client area, here 1264 by 681 inside the
// 1280 by 720 frame.
TEST_F(HostWindow, ContentIsAdoptedFillsTheClientAreaAndTakesTheFocus)
{
    Win32Window window(win, engine);
    ASSERT_TRUE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
    HWND content = win.AddChildWindow(u"child");
    log.clear();
    window.SetContent(content);
    const fake::Log expected = {"SetParent " + fake::str(content) + " " + fake::str(window.Handle()),
                                "MoveWindow " + fake::str(content) + " 0 0 1264 681 1",
                                "SetFocus " + fake::str(content)};
    EXPECT_EQ(log, expected);
}

TEST_F(HostWindow, DestroyingPostsTheQuitMessageOnlyWhenAsked)
{
    for (bool quit : {false, true}) {
        Win32Window window(win, engine);
        ASSERT_TRUE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
        window.SetQuitWhenClosed(quit);
        log.clear();
        // Destroyed from the system's side, not through the object, so the object can learn of it
        // only from the messages and must clear its handle then.
        win.DestroyWindow(window.Handle());
        EXPECT_EQ(window.Handle(), nullptr);
        EXPECT_EQ(fake::has(log, "PostQuitMessage 0"), quit);
        EXPECT_FALSE(fake::has(log, "DefWindowProcW 2")); // handled
    }
}

// First the pure rule from registry value to dark or light, then its use when a window opens and
// when the system reports a colour change.
TEST_F(HostWindow, TheTitleBarFollowsTheSystemsSetting)
{
    // Zero means dark and every other number light. A missing value gives no answer at all, which
    // is different from light.
    const struct {
        std::optional<DWORD> value;
        std::optional<bool> dark;
    } rule[] = {{std::nullopt, std::nullopt}, {0u, true}, {1u, false}, {2u, false}, {0xFFFFFFFFu, false}};
    for (const auto& r : rule)
        EXPECT_EQ(host::DarkFromAppsUseLightTheme(r.value), r.dark);

    // The text after the handle is attribute, value and size in bytes: " 20 1 4" switches
    // attribute 20, dark mode, on. Where the setting is missing the attribute is left untouched.
    const struct {
        std::optional<DWORD> atOpen, later;
        const char* openAttribute; // the attribute set when the window opens, "" for none
        const char* laterAttribute;
    } rows[] = {
        {std::nullopt, std::nullopt, "", ""},
        {1u, 0u, " 20 0 4", " 20 1 4"}, // the user switched to dark
        {0u, 1u, " 20 1 4", " 20 0 4"},
        {std::nullopt, 0u, "", " 20 1 4"},
    };
    for (const auto& r : rows) {
        win.appsUseLightTheme = r.atOpen;
        log.clear();
        Win32Window window(win, engine);
        ASSERT_TRUE(window.Open(u"Velmo", {10, 10}, {1280, 720}));
        const std::string w = "DwmSetWindowAttribute " + fake::str(window.Handle());
        EXPECT_TRUE(fake::has(log,
                              "RegGetValueW " + fake::str(HKEY_CURRENT_USER)
                                  + " Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"
                                    " AppsUseLightTheme 16 4"));
        // The first character of an empty text is the terminating zero, so the empty entries
        // expect no call.
        EXPECT_EQ(fake::count(log, "DwmSetWindowAttribute"), *r.openAttribute ? 1 : 0);
        if (*r.openAttribute) {
            EXPECT_TRUE(fake::has(log, w + r.openAttribute));
        }
        win.appsUseLightTheme = r.later;
        log.clear();
        // The message carries nothing of use here: the host reads the registry again, which now
        // gives the later value.
        Win32Window::RouteMessage(window.Handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        EXPECT_EQ(fake::count(log, "DwmSetWindowAttribute"), *r.laterAttribute ? 1 : 0);
        if (*r.laterAttribute) {
            EXPECT_TRUE(fake::has(log, w + r.laterAttribute));
        }
    }
}

// Recording stand-ins for the system and the engine. Both write one ordered log, so a test can
// check the order of calls across the two. Windows are delivered messages the way the system
// does: creation sends WM_NCCREATE, destruction WM_DESTROY then WM_NCDESTROY.
#pragma once

#include "engine_api.h"
#include "text.h"
#include "velmo_plugins.h"
#include "win32_window.h"
#include "win_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fake {

using Log = std::vector<std::string>;

// Replaces the system and the engine with in-memory objects that note calls as text, the name
// followed by its arguments, in one log. Win keeps windows and classes in maps and delivers
// messages by calling the registered class procedure directly, so everything runs nested on the
// test's own stack. Engine makes and destroys its child window through Win, which puts both sides'
// effects in one sequence. Public fields set before a call choose failures and answers. Tests
// compare the log by whole entry, by prefix or by order, and the Host fixture ties the objects
// together and checks for leftovers.
inline std::string u8(const char16_t* text) { return text ? host::Utf16ToUtf8(text).value_or("<invalid>") : "<null>"; }
// Handles appear in the log as decimal numbers, null as 0. Expected entries have to be built with
// this function too: 0xE0 is logged as "224".
inline std::string str(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }
// Turns a number into an opaque handle. It is good for comparing and logging only; nothing lies
// behind it, so it must not be dereferenced.
template<typename T>
T handle(std::uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

inline bool has(const Log& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}
inline bool hasPrefix(const Log& log, const std::string& prefix)
{
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix. Numbers are not delimited: "DefWindowProcW 2" would match "DefWindowProcW 29" as
    // well.
    return std::any_of(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}
inline int count(const Log& log, const std::string& prefix)
{
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
}
// Position of the first entry starting with prefix; -1 when there is none.
inline int at(const Log& log, const std::string& prefix)
{
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind(prefix, 0) == 0)
            return int(i);
    return -1;
}

// Each step's first entry stands after the one of the step before.
inline ::testing::AssertionResult inOrder(const Log& log, const std::vector<std::string>& steps)
{
    // Starting at -1 lets one comparison cover both failures: a missing step gives -1 and is never
    // above last, not even as the first step. Steps found at 0, 3 and 2 fail at the third. A step
    // listed twice fails too, since at() finds the same first entry again.
    int last = -1;
    for (const auto& step : steps) {
        const int i = at(log, step);
        if (i <= last)
            return ::testing::AssertionFailure() << "out of order or missing: " << step;
        last = i;
    }
    return ::testing::AssertionSuccess();
}

// The function below is called through a plain pointer with no room for a context, so its log has
// to be global. Win sets it when built and clears it when destroyed, which allows for one Win at a
// time.
inline Log* g_enableLog = nullptr;
inline BOOL WINAPI enableNonClientDpiScaling(HWND window)
{
    if (g_enableLog)
        g_enableLog->push_back("EnableNonClientDpiScaling " + str(window));
    return 1;
}

// What DefWindowProcW returns for messages other than WM_NCCREATE, so a test can tell that a
// result came from there.
inline constexpr LRESULT kDefault = 0xDEF;

// The window system in memory. A destroyed window stays in the map, marked as not alive, so tests
// can still ask about its handle and no handle is given out twice. Most calls look a handle up
// with at(), which throws for one this object did not make.
class Win : public host::WinApi {
public:
    struct Window {
        std::u16string className;
        std::u16string title;
        DWORD style = 0;
        int x = 0, y = 0, width = 0, height = 0;
        HWND parent = nullptr;
        bool visible = false;
        bool alive = true;
        // One slot, written whatever index SetWindowLongPtrW is given; only GWLP_USERDATA reads it
        // back.
        LONG_PTR userData = 0;
    };

    explicit Win(Log& log) : log(log) { g_enableLog = &log; }
    ~Win() override { g_enableLog = nullptr; }

    Log& log;
    // Knobs.
    bool attachSucceeds = true;
    bool debuggerPresent = false;
    bool allocSucceeds = true;
    bool reopenSucceeds = true;
    bool registerFails = false;
    bool createFails = false;
    bool user32Exports = true;
    std::optional<DWORD> appsUseLightTheme; // none: no such value
    // None makes CommandLineToArgvW fail with null.
    std::optional<std::vector<std::u16string>> commandLine = std::vector<std::u16string>{u"velmo.exe"};
    std::deque<MSG> queue;                // messages GetMessageW hands out
    std::function<void()> whenQueueEmpty; // what the user does once the queue is empty

    // State.
    std::map<HWND, Window> windows;
    std::map<std::u16string, host::WindowClass> classes;
    // Keeps whenQueueEmpty from running after a quit. Messages still queued are handed out first
    // all the same.
    bool quitPosted = false;
    HWND focus = nullptr;

    // Adds a window without sending WM_NCCREATE and without a parent; SetParent links it later.
    // Unless its class is registered, its messages go to DefWindowProcW.
    HWND AddChildWindow(const std::u16string& className)
    {
        HWND h = handle<HWND>(_next += 0x10);
        windows[h].className = className;
        return h;
    }
    bool alive(HWND h) const { return windows.count(h) && windows.at(h).alive; }
    int liveWindowsOf(const std::u16string& cls) const
    {
        return int(std::count_if(windows.begin(), windows.end(),
                                 [&](const auto& w) { return w.second.alive && w.second.className == cls; }));
    }
    // Calls the window's procedure at once and returns its result. The class is looked up by name
    // for each message, so a window whose class is not registered gets the default handling.
    LRESULT send(HWND h, UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
    {
        const auto& w = windows.at(h);
        auto c = classes.find(w.className);
        if (c == classes.end() || !c->second.procedure)
            return DefWindowProcW(h, message, wparam, lparam);
        return c->second.procedure(h, message, wparam, lparam);
    }
    RECT clientOf(HWND h) const
    {
        const Window& w = windows.at(h);
        // The same amounts come off whatever the style or the DPI: a window of 200 x 100 has a
        // client area of 184 x 61.
        return RECT{0, 0, w.width - 16, w.height - 39}; // frame and title bar
    }

    BOOL AttachConsole(DWORD pid) override
    {
        log.push_back("AttachConsole " + std::to_string(pid));
        return attachSucceeds;
    }
    BOOL IsDebuggerPresent() override
    {
        log.push_back("IsDebuggerPresent");
        return debuggerPresent;
    }
    BOOL AllocConsole() override
    {
        log.push_back("AllocConsole");
        return allocSucceeds;
    }
    bool ReopenStream(int fd, const char* path, const char* mode) override
    {
        log.push_back("ReopenStream " + std::to_string(fd) + " " + path + " " + mode);
        return reopenSucceeds;
    }
    int StdoutDescriptor() override { return 7; }
    int Dup2(int from, int to) override
    {
        log.push_back("Dup2 " + std::to_string(from) + " " + std::to_string(to));
        return 0;
    }
    void SyncWithStdio() override { log.push_back("SyncWithStdio"); }
    HRESULT CoInitializeEx(void*, DWORD model) override
    {
        log.push_back("CoInitializeEx " + std::to_string(model));
        return 0;
    }
    void CoUninitialize() override { log.push_back("CoUninitialize"); }

    const char16_t* GetCommandLineW() override
    {
        log.push_back("GetCommandLineW");
        // CommandLineToArgvW logs the text it is given, so this one shows there when the line was
        // passed on.
        return u"<the command line>";
    }
    char16_t** CommandLineToArgvW(const char16_t* line, int* count) override
    {
        log.push_back("CommandLineToArgvW " + u8(line));
        if (!commandLine)
            return nullptr;
        // The strings are copied first and pointed to afterwards: _argv holds pointers into
        // _argvStore, and they last only until the next call.
        _argvStore = *commandLine;
        _argv.clear();
        for (auto& a : _argvStore)
            _argv.push_back(a.data());
        *count = int(_argv.size());
        return _argv.data();
    }
    void LocalFree(void* memory) override
    {
        // Nothing is freed, as Win owns the memory. The entry "LocalFree argv" shows that the
        // array from the latest CommandLineToArgvW was given back.
        log.push_back(memory == _argv.data() ? "LocalFree argv" : "LocalFree " + str(memory));
    }
    // The system's rules: -1 counts the terminator; no room asks for the size; invalid text with
    // WC_ERR_INVALID_CHARS fails.
    int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* text, int length, char* out,
                            int outSize) override
    {
        log.push_back("WideCharToMultiByte " + std::to_string(codePage) + " " + std::to_string(flags) + " "
                      + std::to_string(length) + " " + std::to_string(outSize));
        // For the text "ab", a length of -1 takes three units, the terminator included, while a
        // length of 2 takes two and writes no terminator.
        std::u16string_view in = length < 0 ? std::u16string_view(text, std::char_traits<char16_t>::length(text) + 1)
                                            : std::u16string_view(text, size_t(length));
        auto converted = host::Utf16ToUtf8(in);
        // The flags are only logged; invalid text gives 0 whatever they hold.
        if (!converted)
            return 0;
        // The size query has to come before the room check, which would otherwise turn it into a
        // failure. The output pointer is not touched here and may be null.
        if (outSize == 0)
            return int(converted->size());
        if (int(converted->size()) > outSize)
            return 0;
        std::memcpy(out, converted->data(), converted->size());
        return int(converted->size());
    }

    BOOL GetMessageW(MSG* msg, HWND window, UINT lo, UINT hi) override
    {
        log.push_back("GetMessageW " + str(window) + " " + std::to_string(lo) + " " + std::to_string(hi));
        // The action is moved out and cleared before it runs, so it runs once and may install a
        // follow-up for the next empty queue. It may also queue messages or post the quit, which
        // is why the queue is looked at again below.
        if (queue.empty() && !quitPosted && whenQueueEmpty) {
            auto act = std::move(whenQueueEmpty);
            whenQueueEmpty = nullptr;
            act();
        }
        if (!queue.empty()) {
            *msg = queue.front();
            queue.pop_front();
            // A queued message numbered 0xFFFF plays a failed call: it is taken off the queue like
            // others but reported as -1, so a loop that goes on can reach the next one.
            return msg->message == 0xFFFF ? -1 : 1;
        }
        return 0; // the quit message, or nothing more to do
    }
    BOOL TranslateMessage(const MSG* msg) override
    {
        log.push_back("TranslateMessage " + std::to_string(msg->message));
        return 0;
    }
    LRESULT DispatchMessageW(const MSG* msg) override
    {
        log.push_back("DispatchMessageW " + std::to_string(msg->message));
        // A message for a destroyed window, or for none, is dropped with 0 instead of reaching a
        // procedure.
        return alive(msg->hwnd) ? send(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
    }
    void PostQuitMessage(int code) override
    {
        log.push_back("PostQuitMessage " + std::to_string(code));
        quitPosted = true;
    }
    LRESULT DefWindowProcW(HWND h, UINT message, WPARAM, LPARAM) override
    {
        log.push_back("DefWindowProcW " + std::to_string(message));
        // CreateWindowExW takes 0 from WM_NCCREATE as a refusal, so the default has to be 1 for a
        // window to come into being.
        if (message == WM_NCCREATE)
            return 1;
        // The destruction runs nested: WM_DESTROY and WM_NCDESTROY have been delivered before this
        // call returns.
        if (message == WM_CLOSE)
            DestroyWindow(h);
        return kDefault;
    }

    HINSTANCE GetModuleHandleW(const char16_t* name) override { return name ? nullptr : kModule; }
    HICON LoadIconW(HINSTANCE instance, int resource) override
    {
        log.push_back("LoadIconW " + str(instance) + " " + std::to_string(resource));
        return handle<HICON>(0x1C0);
    }
    HCURSOR LoadCursorW(HINSTANCE instance, int resource) override
    {
        log.push_back("LoadCursorW " + str(instance) + " " + std::to_string(resource));
        return handle<HCURSOR>(0xC50);
    }
    ATOM RegisterClassW(const host::WindowClass& c) override
    {
        log.push_back("RegisterClassW " + u8(c.className));
        // A name that is still registered is refused, so a class must be unregistered before it
        // can be registered again.
        if (registerFails || classes.count(c.className))
            return 0;
        classes[c.className] = c;
        return 0xC001;
    }
    BOOL UnregisterClassW(const char16_t* name, HINSTANCE instance) override
    {
        log.push_back("UnregisterClassW " + u8(name) + " " + str(instance));
        // The system refuses while a window of the class exists.
        if (!classes.count(name) || liveWindowsOf(name) > 0)
            return 0;
        classes.erase(name);
        return 1;
    }
    HMONITOR MonitorFromPoint(POINT p, DWORD flags) override
    {
        log.push_back("MonitorFromPoint " + std::to_string(p.x) + " " + std::to_string(p.y) + " "
                      + std::to_string(flags));
        // Only x decides: 1919 is on the left monitor and 1920 on the right one, which by default
        // have 96 and 144 DPI.
        return p.x < 1920 ? kLeftMonitor : kRightMonitor;
    }
    HWND CreateWindowExW(DWORD exStyle, const char16_t* cls, const char16_t* title, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) override
    {
        log.push_back("CreateWindowExW " + std::to_string(exStyle) + " " + u8(cls) + " " + u8(title) + " "
                      + std::to_string(style) + " " + std::to_string(x) + " " + std::to_string(y) + " "
                      + std::to_string(width) + " " + std::to_string(height) + " " + str(parent) + " " + str(menu) + " "
                      + str(instance));
        if (createFails || !classes.count(cls))
            return nullptr;
        HWND h = handle<HWND>(_next += 0x10);
        // The entry has to exist before WM_NCCREATE goes out, because send() finds the class
        // through it and the procedure may already store its user data.
        windows[h] = Window{cls, title, style, x, y, width, height, parent};
        CREATESTRUCTW create{};
        create.lpCreateParams = param;
        // Only lpCreateParams is filled in, and the structure lives just for this call. On a
        // refusal the entry stays as a dead window and no destroy messages follow.
        if (!send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
            windows[h].alive = false;
            return nullptr;
        }
        return h;
    }
    BOOL DestroyWindow(HWND h) override
    {
        log.push_back("DestroyWindow " + str(h));
        // A second call for the same window ends here, after it was logged.
        if (!alive(h))
            return 0;
        send(h, WM_DESTROY);
        // Children go between the parent's two messages. Those that the WM_DESTROY handler has
        // already destroyed are skipped. Entries are marked and never erased, so the loop stays
        // valid through the nested calls.
        for (auto& [child, w] : windows)
            if (w.parent == h && w.alive)
                DestroyWindow(child);
        send(h, WM_NCDESTROY);
        // Cleared last, so the window still counts as alive while its procedure handles both
        // messages.
        windows[h].alive = false;
        return 1;
    }
    BOOL ShowWindow(HWND h, int command) override
    {
        log.push_back("ShowWindow " + str(h) + " " + std::to_string(command));
        if (!alive(h))
            return 0;
        const bool was = windows[h].visible;
        // Visible whatever the command was; a test that cares about the command has to read it
        // from the log.
        windows[h].visible = true;
        return was;
    }
    HWND SetParent(HWND child, HWND parent) override
    {
        log.push_back("SetParent " + str(child) + " " + str(parent));
        HWND old = windows.at(child).parent;
        windows.at(child).parent = parent;
        return old;
    }
    BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) override
    {
        log.push_back("MoveWindow " + str(h) + " " + std::to_string(x) + " " + std::to_string(y) + " "
                      + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(repaint));
        auto& w = windows.at(h);
        // Stores the new place but sends no WM_SIZE; a test that needs the message sends it
        // itself.
        w.x = x, w.y = y, w.width = width, w.height = height;
        return 1;
    }
    HWND SetFocus(HWND h) override
    {
        log.push_back("SetFocus " + str(h));
        return std::exchange(focus, h);
    }
    BOOL GetClientRect(HWND h, RECT* rect) override
    {
        if (!alive(h))
            return 0;
        *rect = clientOf(h);
        return 1;
    }
    BOOL SetWindowPos(HWND h, HWND after, int x, int y, int width, int height, UINT flags) override
    {
        // Only logged: the stored size stays, and GetClientRect goes on answering with the old
        // one.
        log.push_back("SetWindowPos " + str(h) + " " + str(after) + " " + std::to_string(x) + " " + std::to_string(y)
                      + " " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(flags));
        return 1;
    }
    LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value) override
    {
        log.push_back("SetWindowLongPtrW " + str(h) + " " + std::to_string(index));
        return std::exchange(windows.at(h).userData, value);
    }
    LONG_PTR GetWindowLongPtrW(HWND h, int index) override
    {
        // An unknown handle gives 0 here instead of throwing, the same as a window whose user data
        // was never set.
        return index == GWLP_USERDATA && windows.count(h) ? windows.at(h).userData : 0;
    }

    HMODULE LoadLibraryA(const char* name) override
    {
        log.push_back(std::string("LoadLibraryA ") + name);
        return std::string(name) == "User32.dll" ? kUser32 : nullptr;
    }
    FARPROC GetProcAddress(HMODULE module, const char* name) override
    {
        log.push_back(std::string("GetProcAddress ") + name);
        if (module != kUser32 || !user32Exports || std::string(name) != "EnableNonClientDpiScaling")
            return nullptr;
        // The casts only change the pointer's type; the caller has to cast it back to the
        // function's real signature before calling it.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&enableNonClientDpiScaling));
    }
    BOOL FreeLibrary(HMODULE module) override
    {
        log.push_back("FreeLibrary " + str(module));
        return 1;
    }

    LSTATUS RegGetValueW(HKEY key, const char16_t* subKey, const char16_t* value, DWORD flags, DWORD* type, void* data,
                         DWORD* size) override
    {
        log.push_back("RegGetValueW " + str(key) + " " + u8(subKey) + " " + u8(value) + " " + std::to_string(flags)
                      + " " + std::to_string(*size));
        if (!appsUseLightTheme)
            return 2; // not found
        // Copies a whole DWORD whatever size says, so the caller's buffer must hold one. The type
        // and size outputs are left as they were.
        std::memcpy(data, &*appsUseLightTheme, sizeof(DWORD));
        return ERROR_SUCCESS;
    }
    HRESULT DwmSetWindowAttribute(HWND h, DWORD attribute, const void* data, DWORD size) override
    {
        BOOL on = 0;
        std::memcpy(&on, data, sizeof on);
        log.push_back("DwmSetWindowAttribute " + str(h) + " " + std::to_string(attribute) + " " + std::to_string(on)
                      + " " + std::to_string(size));
        return 0;
    }

    static inline const HINSTANCE kModule = handle<HINSTANCE>(0x400000);
    static inline const HMODULE kUser32 = handle<HMODULE>(0x77000000);
    static inline const HMONITOR kLeftMonitor = handle<HMONITOR>(0x1001);
    static inline const HMONITOR kRightMonitor = handle<HMONITOR>(0x1002);

private:
    // Shared by both ways of making a window, so handles are unique and rise by 0x10: the first is
    // 0x5010, the next 0x5020.
    std::uintptr_t _next = 0x5000;
    std::vector<std::u16string> _argvStore;
    std::vector<char16_t*> _argv;
};

// The engine in memory. Controller, engine and view are mere numbers, but the view's native window
// is a real entry in Win, so it can be given a parent, moved and destroyed along with the others.
class Engine : public host::EngineApi {
public:
    Engine(Log& log, Win& win) : log(log), win(win) {}

    Log& log;
    Win& win;
    // Knobs.
    enum class Fail { Nothing, Controller, Engine, View } fail = Fail::Nothing;
    // By the usual 96 DPI base, scales of 1 and 1.5. A monitor that is not listed makes MonitorDpi
    // throw.
    std::map<HMONITOR, unsigned> dpi{{Win::kLeftMonitor, 96}, {Win::kRightMonitor, 144}};
    std::map<UINT, ptrdiff_t> answers; // messages the engine handles, with its result

    // State.
    struct Started {
        int width, height;
        std::string assets, icu, app;
        std::vector<std::string> args;
    };
    std::vector<Started> started;
    // Counts for each controller; one that was never destroyed has no entry.
    std::map<velmo_view_controller*, int> destroyed;
    velmo_frame_callback frameCallback = nullptr;
    void* frameData = nullptr;
    HWND view = nullptr;

    // The engine draws a frame: the next-frame callback runs once.
    void drawFrame()
    {
        // The callback is taken out before it runs, so it may register the next one without losing
        // it. With none registered, nothing happens.
        if (auto cb = std::exchange(frameCallback, nullptr))
            cb(frameData);
    }

    velmo_view_controller* ViewControllerCreate(int width, int height, const velmo_project* p) override
    {
        log.push_back("ViewControllerCreate " + std::to_string(width) + " " + std::to_string(height));
        // Copies the strings, so the record stays good after the caller's project is gone. The
        // three paths must not be null.
        Started s{width, height, p->assets_path, p->icu_data_path, p->app_library_path, {}};
        for (int i = 0; i < p->argc; ++i)
            s.args.push_back(p->argv[i]);
        // Recorded before the failure check, so a start that fails counts as well.
        started.push_back(s);
        if (fail == Fail::Controller)
            return nullptr;
        view = win.AddChildWindow(u"view");
        // The number of starts makes each handle distinct, 0xC1 for the first and 0xC2 for the
        // second, which keeps their counts in destroyed apart.
        return handle<velmo_view_controller*>(0xC0 + started.size());
    }
    velmo_engine* ViewControllerEngine(velmo_view_controller* c) override
    {
        return c && fail != Fail::Engine ? kEngine : nullptr;
    }
    velmo_view* ViewControllerView(velmo_view_controller* c) override
    {
        return c && fail != Fail::View ? kView : nullptr;
    }
    void* ViewNativeWindow(velmo_view* v) override { return v == kView ? view : nullptr; }
    int ViewControllerHandleMessage(velmo_view_controller* c, void* window, unsigned message, size_t, ptrdiff_t,
                                    ptrdiff_t* result) override
    {
        log.push_back("Engine offered " + std::to_string(message));
        auto a = answers.find(message);
        // Without an answer the result is left untouched, and 0 tells the caller that the message
        // is still its to handle.
        if (a == answers.end())
            return 0;
        *result = a->second;
        return 1;
    }
    void ViewControllerForceRedraw(velmo_view_controller* c) override { log.push_back("ForceRedraw " + str(c)); }
    void ViewControllerDestroy(velmo_view_controller* c) override
    {
        log.push_back("ViewControllerDestroy " + str(c));
        ++destroyed[c];
        // A frame drawn after this must not call back with data whose owner may be gone.
        frameCallback = nullptr;
        // The view may have gone with its parent already. Otherwise it is destroyed here, nested,
        // so its entries follow this call's own in the log.
        if (view && win.alive(view))
            win.DestroyWindow(view);
    }
    void EngineReloadSystemFonts(velmo_engine* e) override { log.push_back("ReloadSystemFonts " + str(e)); }
    void EngineSetNextFrameCallback(velmo_engine* e, velmo_frame_callback cb, void* data) override
    {
        log.push_back("SetNextFrameCallback " + str(e));
        frameCallback = cb;
        frameData = data;
    }
    velmo_plugin_registrar* EngineRegistrar(velmo_engine* e, const char* name) override
    {
        log.push_back(std::string("Registrar ") + name);
        // Any name but the file selection plug-in's gets the store registrar.
        return std::string(name) == VELMO_FILE_SELECTION_PLUGIN ? kFileRegistrar : kStoreRegistrar;
    }
    unsigned MonitorDpi(void* monitor) override
    {
        log.push_back("MonitorDpi " + str(monitor));
        return dpi.at(static_cast<HMONITOR>(monitor));
    }
    void ResyncOutputStreams() override { log.push_back("ResyncOutputStreams"); }
    void RegisterFileSelectionPlugin(velmo_plugin_registrar* r) override
    {
        log.push_back("RegisterFileSelection " + str(r));
    }
    void RegisterSecureStoragePlugin(velmo_plugin_registrar* r) override
    {
        log.push_back("RegisterSecureStorage " + str(r));
    }

    static inline velmo_engine* const kEngine = handle<velmo_engine*>(0xE0);
    static inline velmo_view* const kView = handle<velmo_view*>(0xF0);
    static inline velmo_plugin_registrar* const kFileRegistrar = handle<velmo_plugin_registrar*>(0xF11E);
    static inline velmo_plugin_registrar* const kStoreRegistrar = handle<velmo_plugin_registrar*>(0x5EC);
};

// A system and an engine that record into one log; every test leaves the process's window
// state as it found it.
struct Host : ::testing::Test {
    // The order matters: Win and Engine keep references to what is declared before them, and the
    // log is destroyed last.
    Log log;
    Win win{log};
    Engine engine{log, win};

    void TearDown() override
    {
        // GoogleTest calls this before the fixture's members are destroyed, so a window has to be
        // released in the test itself. A derived fixture with its own TearDown has to call this
        // one, as EngineHost does.
        EXPECT_EQ(host::Win32Window::LiveObjects(), 0);
        EXPECT_FALSE(host::Win32Window::ClassRegistered());
    }
};

} // namespace fake

// The host's top-level window: its own window class, created hidden at a logical position and
// size scaled to its monitor, a title bar that follows the system's light or dark setting, and
// at most one child window as its content.
#pragma once

#include "engine_api.h"
#include "win_api.h"

#include <optional>
#include <string>
#include <string_view>

namespace host {

inline constexpr char16_t kWindowClassName[] = u"ENGINE_RUNNER_WIN32_WINDOW";

struct Point {
    int x;
    int y;
};
struct Size {
    int width;
    int height;
};

// A logical value at a monitor's DPI, truncated towards zero.
int ScaleLogical(int value, unsigned dpi);

// The system's "AppsUseLightTheme" value as a title-bar choice: dark for 0, light for any
// other value, no change when it could not be read.
std::optional<bool> DarkFromAppsUseLightTheme(std::optional<DWORD> value);

void ApplySystemTheme(WinApi& api, HWND window);

class Win32Window {
public:
    Win32Window(WinApi& api, EngineApi& engine);
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    bool Open(std::u16string_view title, Point origin, Size size);
    bool ShowNormal();
    void Teardown();
    void SetContent(HWND content);
    RECT ClientArea();
    void SetQuitWhenClosed(bool quit) { _quitWhenClosed = quit; }
    HWND Handle() const { return _window; }

    static LRESULT CALLBACK RouteMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    static int LiveObjects() { return s_liveObjects; }
    static bool ClassRegistered() { return s_classRegistered; }

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() {}

    WinApi& _api;
    EngineApi& _engine;

private:
    void RegisterWindowClass();
    void UnregisterWindowClass();

    bool _quitWhenClosed = false;
    HWND _window = nullptr;
    HWND _content = nullptr;

    // One process, one thread: plain values with no lock.
    static inline int s_liveObjects = 0;
    static inline bool s_classRegistered = false;
    static inline WinApi* s_api = nullptr; // for the window procedure
};

} // namespace host

/*
 * Wraps a native top-level window in an object whose virtual methods handle its messages. Open
 * creates the window and passes the object along, RouteMessage ties the two together at
 * WM_NCCREATE, and later messages go to HandleMessage. The window class, the live-object count and
 * the Api pointer used for routing are shared by all instances, and the class is unregistered when
 * the count reaches zero. Teardown can start from the object or from the system's WM_DESTROY, so
 * its steps must bear being run twice.
 */
#include "win32_window.h"

using namespace kit;

namespace host {

namespace {

constexpr char16_t kPersonalizeKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void EnableNonClientDpiScaling(WinApi& api, HWND window)
{
    // The function is looked up at run time, so a system whose User32 lacks it simply skips the
    // call.
    HMODULE user32 = api.LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using Enable = BOOL(WINAPI*)(HWND);
    // Through a plain function pointer type, which any function pointer may be cast to and from.
    if (auto enable = reinterpret_cast<Enable>(
            reinterpret_cast<void (*)()>(api.GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    api.FreeLibrary(user32);
}

} // namespace

// 96 dpi is a scale of one. At 144 dpi 10 becomes 15; at 120 dpi it is 12.5, which the cast cuts
// to 12.
int ScaleLogical(int value, unsigned dpi) { return static_cast<int>(value * (dpi / 96.0)); }

std::optional<bool> DarkFromAppsUseLightTheme(std::optional<DWORD> value)
{
    if (!value)
        return std::nullopt;
    // The setting asks about light, so 0 means dark and any other value light. An absent setting
    // stays nullopt, and the window's theme is then left alone.
    return *value == 0;
}

void ApplySystemTheme(WinApi& api, HWND window)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = api.RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, u"AppsUseLightTheme", RRF_RT_REG_DWORD,
                                            nullptr, &value, &size);
    const auto dark = DarkFromAppsUseLightTheme(status == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt);
    if (!dark)
        return;
    const BOOL on = *dark ? 1 : 0;
    api.DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &on, sizeof on);
}

Win32Window::Win32Window(WinApi& api, EngineApi& engine) : _api(api), _engine(engine)
{
    // RouteMessage is static and needs an api before it knows its object, so this must be set
    // before a window is created. The latest constructed object's api is the one used.
    s_api = &api;
    ++s_liveObjects;
}

Win32Window::~Win32Window()
{
    // Counted down before Teardown, so that the last object sees zero there and unregisters the
    // class. Virtual calls from here reach this class's versions, so derived classes must release
    // their own things in their destructors.
    --s_liveObjects;
    Teardown();
}

bool Win32Window::Open(std::u16string_view title, Point origin, Size size)
{
    // Opening again closes the earlier window first. This object is still counted, so the class
    // stays registered.
    Teardown();
    if (!s_classRegistered) {
        RegisterWindowClass();
        s_classRegistered = true; // a failed registration is not tried again
    }
    HMONITOR monitor = _api.MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const unsigned dpi = _engine.MonitorDpi(monitor);
    const std::u16string text(title);
    // The last argument carries this object to WM_NCCREATE, which is handled inside this call;
    // _window is therefore already set when it returns.
    HWND window =
        _api.CreateWindowExW(0, kWindowClassName, text.c_str(), WS_OVERLAPPEDWINDOW, ScaleLogical(origin.x, dpi),
                             ScaleLogical(origin.y, dpi), ScaleLogical(size.width, dpi), ScaleLogical(size.height, dpi),
                             nullptr, nullptr, _api.GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    ApplySystemTheme(_api, window);
    return AfterCreate();
}

// ShowWindow reports whether the window was visible before, so false on a first showing is not a
// failure.
bool Win32Window::ShowNormal() { return _api.ShowWindow(_window, SW_SHOWNORMAL) != 0; }

void Win32Window::Teardown()
{
    BeforeDestroy();
    if (_window) {
        // The system sends WM_DESTROY during this call, and its handler clears _window and runs
        // BeforeDestroy a second time.
        _api.DestroyWindow(_window);
        _window = nullptr;
    }
    if (s_liveObjects == 0)
        UnregisterWindowClass();
}

void Win32Window::SetContent(HWND content)
{
    _content = content;
    // The content must be a child of this window before it is placed, as its position is then
    // taken relative to the client area.
    _api.SetParent(content, _window);
    const RECT frame = ClientArea();
    _api.MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, 1);
    _api.SetFocus(content);
}

RECT Win32Window::ClientArea()
{
    RECT frame{};
    _api.GetClientRect(_window, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::RouteMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WinApi& api = *s_api;
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        // Stores the object with the window so that later messages can find it. Messages sent
        // before WM_NCCREATE find nothing stored and get the default handling.
        api.SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientDpiScaling(api, window);
        if (self)
            self->_window = window;
        return api.DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(api.GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return api.DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // The handle is dying, so it is forgotten first; a later Teardown then does not destroy it
        // again.
        _window = nullptr;
        BeforeDestroy();
        if (s_liveObjects == 0)
            UnregisterWindowClass();
        if (_quitWhenClosed)
            _api.PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        // Sizing messages can come before there is any content, for instance during creation.
        if (_content) {
            RECT frame{};
            _api.GetClientRect(window, &frame);
            _api.MoveWindow(_content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, 1);
        }
        return 0;
    case WM_ACTIVATE:
        if (_content)
            _api.SetFocus(_content);
        return 0;
    case WM_DPICHANGED: {
        // The system supplies a rectangle already scaled for the new dpi. Using it as given keeps
        // the window's size in step with the monitor, and the flags leave stacking order and
        // activation unchanged.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        _api.SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                          suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // This message serves as the cue to read the light or dark setting again.
    case WM_DWMCOLORIZATIONCOLORCHANGED: ApplySystemTheme(_api, window); return 0;
    default: return _api.DefWindowProcW(window, message, wparam, lparam);
    }
}

void Win32Window::RegisterWindowClass()
{
    HINSTANCE module = _api.GetModuleHandleW(nullptr);
    WindowClass windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    // One static procedure serves each window of the class; it finds the right object through the
    // window's user data.
    windowClass.procedure = &Win32Window::RouteMessage;
    windowClass.instance = module;
    windowClass.icon = _api.LoadIconW(module, kAppIconResource);
    windowClass.cursor = _api.LoadCursorW(nullptr, kIdcArrow);
    windowClass.className = kWindowClassName;
    _api.RegisterClassW(windowClass);
}

void Win32Window::UnregisterWindowClass()
{
    _api.UnregisterClassW(kWindowClassName, _api.GetModuleHandleW(nullptr));
    // Lets the next Open register the class again.
    s_classRegistered = false;
}

} // namespace host

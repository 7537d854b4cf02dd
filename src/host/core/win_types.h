// The Windows types and values the host's window logic uses. On Windows they come from the
// system headers; elsewhere they are declared here with the same names and values, so the logic
// builds and is tested on any machine.
#pragma once

#include <cstdint>

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>

#else

// These structs are declared but never defined, so a handle can be passed, stored and compared
// with null but not dereferenced. A separate struct for each kind makes the compiler reject an
// HWND where an HMONITOR is expected. HMODULE and HCURSOR are aliases, so they mix freely with
// HINSTANCE and HICON.
struct HWND__;
struct HINSTANCE__;
struct HICON__;
struct HMENU__;
struct HBRUSH__;
struct HMONITOR__;
struct HKEY__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HICON = HICON__*;
using HCURSOR = HICON;
using HMENU = HMENU__*;
using HBRUSH = HBRUSH__*;
using HMONITOR = HMONITOR__*;
using HKEY = HKEY__*;

using BOOL = int;
using UINT = unsigned int;
using ATOM = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using HRESULT = std::int32_t;
using LSTATUS = LONG;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

#define WINAPI
#define CALLBACK

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = std::intptr_t (*)();

struct POINT {
    LONG x;
    LONG y;
};
// The right and bottom edges lie just outside the area, so width is right - left: 10 to 110 is 100
// wide.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
// Only the first member is read; the rest of the system's layout is never touched here.
struct CREATESTRUCTW {
    // Carries the last argument of CreateWindowExW to the window procedure during WM_NCCREATE.
    void* lpCreateParams;
};

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_FONTCHANGE = 0x001D;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
inline constexpr UINT WM_DWMCOLORIZATIONCOLORCHANGED = 0x0320;

// Does not include WS_VISIBLE, so a window created with this style alone starts hidden.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Negative indexes name the window's built-in slots; indexes from zero up address its extra bytes.
inline constexpr int GWLP_USERDATA = -21;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 0x00000002;

inline constexpr DWORD ATTACH_PARENT_PROCESS = 0xFFFFFFFF;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// The inner cast to a signed 32-bit value makes the widening extend the sign, so a 64-bit build
// gets 0xFFFFFFFF80000001, as the system's own definition does. It is const and not constexpr
// because a constant expression cannot contain reinterpret_cast.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::intptr_t(std::int32_t(0x80000001)));
inline constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
inline constexpr LONG ERROR_SUCCESS = 0;

#endif

namespace host {

// Not in every SDK's headers; the value is the system's.
inline constexpr DWORD kDwmUseImmersiveDarkMode = 20;
// Both are integer resource identifiers, which RealWinApi turns into the pointer form the system's
// load functions take.
inline constexpr int kIdcArrow = 32512;
inline constexpr int kAppIconResource = 101;

} // namespace host

#if defined(_WIN32)
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide text is UTF-16 on Windows");
// On Windows the names below come from the system headers, so these checks stop the build if a
// literal in the branch for other platforms differs. A value added there needs its check here.
static_assert(WM_DESTROY == 0x0002 && WM_SIZE == 0x0005 && WM_ACTIVATE == 0x0006 && WM_CLOSE == 0x0010);
static_assert(WM_FONTCHANGE == 0x001D && WM_NCCREATE == 0x0081 && WM_NCDESTROY == 0x0082);
static_assert(WM_DPICHANGED == 0x02E0 && WM_DWMCOLORIZATIONCOLORCHANGED == 0x0320);
static_assert(WS_OVERLAPPEDWINDOW == 0x00CF0000 && WS_VISIBLE == 0x10000000);
static_assert(CS_VREDRAW == 0x0001 && CS_HREDRAW == 0x0002 && SW_SHOWNORMAL == 1);
static_assert(SWP_NOZORDER == 0x0004 && SWP_NOACTIVATE == 0x0010 && GWLP_USERDATA == -21);
static_assert(MONITOR_DEFAULTTONEAREST == 2 && ATTACH_PARENT_PROCESS == DWORD(-1));
static_assert(COINIT_APARTMENTTHREADED == 2 && CP_UTF8 == 65001 && WC_ERR_INVALID_CHARS == 0x80);
static_assert(RRF_RT_REG_DWORD == 0x10 && ERROR_SUCCESS == 0);
#endif

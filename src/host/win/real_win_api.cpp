/*
 * Carries out the host's system interface by passing each call to the Windows or run-time library
 * function behind it. Text crosses from char16_t to wchar_t by pointer cast, without copying, and
 * integer resource identifiers become the pointer form the system expects. Results come back
 * untranslated, so callers handle the system's own failure values, and no state is kept between
 * calls. The leading :: on the system calls is essential: without it the name would resolve to the
 * member itself and recurse.
 */
#include "real_win_api.h"

#include <dwmapi.h>
#include <io.h>
#include <shellapi.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>

using namespace kit;

namespace host {

namespace {
// Reinterprets the pointer only, so null stays null and the text must live as long as the system
// needs it. It relies on both character types having the same size, which win_types.h asserts.
const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
} // namespace

BOOL RealWinApi::AttachConsole(DWORD processId) { return ::AttachConsole(processId); }
BOOL RealWinApi::IsDebuggerPresent() { return ::IsDebuggerPresent(); }
BOOL RealWinApi::AllocConsole() { return ::AllocConsole(); }

bool RealWinApi::ReopenStream(int fd, const char* path, const char* mode)
{
    FILE* stream = nullptr;
    // Only 2 selects standard error; any other number reopens standard output. freopen_s returns 0
    // on success, hence the comparison that turns it into true.
    return freopen_s(&stream, path, mode, fd == 2 ? stderr : stdout) == 0;
}

int RealWinApi::StdoutDescriptor() { return _fileno(stdout); }
int RealWinApi::Dup2(int fromFd, int toFd) { return _dup2(fromFd, toFd); }
// The default argument is true, so this keeps the C++ streams in step with the C ones.
void RealWinApi::SyncWithStdio() { std::ios::sync_with_stdio(); }
HRESULT RealWinApi::CoInitializeEx(void* reserved, DWORD concurrency)
{
    // The result is passed on whole because S_FALSE, for a thread already initialized, is also a
    // success and needs its own CoUninitialize.
    return ::CoInitializeEx(reserved, concurrency);
}
void RealWinApi::CoUninitialize() { ::CoUninitialize(); }

const char16_t* RealWinApi::GetCommandLineW() { return reinterpret_cast<const char16_t*>(::GetCommandLineW()); }

char16_t** RealWinApi::CommandLineToArgvW(const char16_t* commandLine, int* count)
{
    // The array and its strings are one allocation owned by the caller, who releases it with a
    // single LocalFree on the array pointer.
    return reinterpret_cast<char16_t**>(::CommandLineToArgvW(W(commandLine), count));
}

void RealWinApi::LocalFree(void* memory) { ::LocalFree(memory); }

int RealWinApi::WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* text, int length, char* out,
                                    int outSize)
{
    // The two trailing arguments, for a default character and whether it was used, must be null
    // when converting to UTF-8; otherwise the call fails.
    return ::WideCharToMultiByte(codePage, flags, W(text), length, out, outSize, nullptr, nullptr);
}

BOOL RealWinApi::GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    // Despite its BOOL type this can return -1 on an error as well as 0 for WM_QUIT, so the value
    // must not be narrowed to bool.
    return ::GetMessageW(msg, window, filterMin, filterMax);
}
BOOL RealWinApi::TranslateMessage(const MSG* msg) { return ::TranslateMessage(msg); }
LRESULT RealWinApi::DispatchMessageW(const MSG* msg) { return ::DispatchMessageW(msg); }
void RealWinApi::PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

LRESULT RealWinApi::DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ::DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE RealWinApi::GetModuleHandleW(const char16_t* name) { return ::GetModuleHandleW(W(name)); }
HICON RealWinApi::LoadIconW(HINSTANCE instance, int resource)
{
    return ::LoadIconW(instance, MAKEINTRESOURCEW(resource));
}

HCURSOR RealWinApi::LoadCursorW(HINSTANCE instance, int resource)
{
    // A system cursor such as kIdcArrow is loaded with a null instance; a program's own resource
    // needs its module handle.
    return ::LoadCursorW(instance, MAKEINTRESOURCEW(resource));
}

ATOM RealWinApi::RegisterClassW(const WindowClass& c)
{
    // Starts zeroed and is then filled field by field, because WindowClass is the host's own type
    // and not layout-compatible by promise. A field added there has no effect until it is copied
    // here.
    WNDCLASSW windowClass{};
    windowClass.style = c.style;
    windowClass.lpfnWndProc = c.procedure;
    windowClass.cbClsExtra = c.classExtraBytes;
    windowClass.cbWndExtra = c.windowExtraBytes;
    windowClass.hInstance = c.instance;
    windowClass.hIcon = c.icon;
    windowClass.hCursor = c.cursor;
    windowClass.hbrBackground = c.background;
    windowClass.lpszMenuName = W(c.menuName);
    windowClass.lpszClassName = W(c.className);
    // Returns 0 on failure, for instance when this module has already registered the name.
    return ::RegisterClassW(&windowClass);
}

BOOL RealWinApi::UnregisterClassW(const char16_t* className, HINSTANCE instance)
{
    return ::UnregisterClassW(W(className), instance);
}

HMONITOR RealWinApi::MonitorFromPoint(POINT point, DWORD flags) { return ::MonitorFromPoint(point, flags); }

HWND RealWinApi::CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, int x,
                                 int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    // param is handed to the window procedure in the creation messages, which are sent before this
    // call returns.
    return ::CreateWindowExW(exStyle, W(className), W(title), style, x, y, width, height, parent, menu, instance,
                             param);
}

BOOL RealWinApi::DestroyWindow(HWND window) { return ::DestroyWindow(window); }
BOOL RealWinApi::ShowWindow(HWND window, int command) { return ::ShowWindow(window, command); }
HWND RealWinApi::SetParent(HWND child, HWND parent) { return ::SetParent(child, parent); }

BOOL RealWinApi::MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return ::MoveWindow(window, x, y, width, height, repaint);
}

HWND RealWinApi::SetFocus(HWND window) { return ::SetFocus(window); }
BOOL RealWinApi::GetClientRect(HWND window, RECT* rect) { return ::GetClientRect(window, rect); }

BOOL RealWinApi::SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    return ::SetWindowPos(window, insertAfter, x, y, width, height, flags);
}

LONG_PTR RealWinApi::SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    // Returns the slot's previous value, so 0 can mean an empty slot as well as a failure.
    return ::SetWindowLongPtrW(window, index, value);
}
LONG_PTR RealWinApi::GetWindowLongPtrW(HWND window, int index) { return ::GetWindowLongPtrW(window, index); }

HMODULE RealWinApi::LoadLibraryA(const char* name) { return ::LoadLibraryA(name); }
FARPROC RealWinApi::GetProcAddress(HMODULE module, const char* name) { return ::GetProcAddress(module, name); }
BOOL RealWinApi::FreeLibrary(HMODULE module) { return ::FreeLibrary(module); }

LSTATUS RealWinApi::RegGetValueW(HKEY key, const char16_t* subKey, const char16_t* value, DWORD flags, DWORD* type,
                                 void* data, DWORD* size)
{
    // size is read and written: the buffer's capacity in bytes goes in and the size of the data
    // comes out.
    return ::RegGetValueW(key, W(subKey), W(value), flags, type, data, size);
}

HRESULT RealWinApi::DwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size)
{
    return ::DwmSetWindowAttribute(window, attribute, data, size);
}

} // namespace host

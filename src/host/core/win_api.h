// The system calls the host makes, one virtual per call, so that the start-up and window logic
// runs against the real system on Windows and against a recording stand-in in tests.
// Wide text is UTF-16 as char16_t; on Windows it is the system's wchar_t.
#pragma once

#include "win_types.h"

namespace host {

// The fields of the system's window class description, with wide text as char16_t.
struct WindowClass {
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtraBytes = 0;
    int windowExtraBytes = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    const char16_t* menuName = nullptr;
    const char16_t* className = nullptr;
};

class WinApi {
public:
    virtual ~WinApi() = default;

    // Console and run-time library streams. fd 1 is standard output, 2 standard error.
    virtual BOOL AttachConsole(DWORD processId) = 0;
    virtual BOOL IsDebuggerPresent() = 0;
    virtual BOOL AllocConsole() = 0;
    virtual bool ReopenStream(int fd, const char* path, const char* mode) = 0; // freopen_s
    virtual int StdoutDescriptor() = 0;                                        // _fileno(stdout)
    virtual int Dup2(int fromFd, int toFd) = 0;                                // _dup2
    virtual void SyncWithStdio() = 0;                                          // std::ios::sync_with_stdio

    virtual HRESULT CoInitializeEx(void* reserved, DWORD concurrency) = 0;
    virtual void CoUninitialize() = 0;

    virtual const char16_t* GetCommandLineW() = 0;
    virtual char16_t** CommandLineToArgvW(const char16_t* commandLine, int* count) = 0;
    virtual void LocalFree(void* memory) = 0;
    virtual int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* text, int length, char* out,
                                    int outSize) = 0;

    // Messages.
    virtual BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) = 0;
    virtual BOOL TranslateMessage(const MSG* msg) = 0;
    virtual LRESULT DispatchMessageW(const MSG* msg) = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    virtual LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;

    // Window classes and windows.
    virtual HINSTANCE GetModuleHandleW(const char16_t* name) = 0;
    virtual HICON LoadIconW(HINSTANCE instance, int resource) = 0;
    virtual HCURSOR LoadCursorW(HINSTANCE instance, int resource) = 0;
    virtual ATOM RegisterClassW(const WindowClass& windowClass) = 0;
    virtual BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance) = 0;
    virtual HMONITOR MonitorFromPoint(POINT point, DWORD flags) = 0;
    virtual HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, int x,
                                 int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                 void* param) = 0;
    virtual BOOL DestroyWindow(HWND window) = 0;
    virtual BOOL ShowWindow(HWND window, int command) = 0;
    virtual HWND SetParent(HWND child, HWND parent) = 0;
    virtual BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) = 0;
    virtual HWND SetFocus(HWND window) = 0;
    virtual BOOL GetClientRect(HWND window, RECT* rect) = 0;
    virtual BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) = 0;
    virtual LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) = 0;
    virtual LONG_PTR GetWindowLongPtrW(HWND window, int index) = 0;

    // Libraries.
    virtual HMODULE LoadLibraryA(const char* name) = 0;
    virtual FARPROC GetProcAddress(HMODULE module, const char* name) = 0;
    virtual BOOL FreeLibrary(HMODULE module) = 0;

    // Registry and desktop window manager.
    virtual LSTATUS RegGetValueW(HKEY key, const char16_t* subKey, const char16_t* value, DWORD flags, DWORD* type,
                                 void* data, DWORD* size) = 0;
    virtual HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size) = 0;
};

} // namespace host

// The system's own calls behind the host's system interface.
#pragma once

#include "engine_api.h"
#include "win_api.h"

namespace host {

// Has no data members, so an object costs almost nothing and holds no system resource. It must
// still outlive the code given a reference to it; wWinMain keeps it on the stack for the whole of
// RunHost. A call added to WinApi needs an override here, or this class stays abstract and
// wWinMain no longer compiles.
class RealWinApi final : public WinApi {
public:
    BOOL AttachConsole(DWORD processId) override;
    BOOL IsDebuggerPresent() override;
    BOOL AllocConsole() override;
    // Returns true on success, unlike the run-time function it wraps, which reports success as 0.
    bool ReopenStream(int fd, const char* path, const char* mode) override;
    int StdoutDescriptor() override;
    // Makes toFd refer to the same open file as fromFd, closing whatever toFd had open; -1 means
    // failure.
    int Dup2(int fromFd, int toFd) override;
    void SyncWithStdio() override;
    HRESULT CoInitializeEx(void* reserved, DWORD concurrency) override;
    void CoUninitialize() override;
    const char16_t* GetCommandLineW() override;
    // Stores the number of arguments in count and returns null on failure.
    char16_t** CommandLineToArgvW(const char16_t* commandLine, int* count) override;
    void LocalFree(void* memory) override;
    // An outSize of 0 writes nothing and returns the bytes needed. A length of -1 reads up to the
    // terminator and counts it in the result.
    int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* text, int length, char* out,
                            int outSize) override;
    BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) override;
    BOOL TranslateMessage(const MSG* msg) override;
    LRESULT DispatchMessageW(const MSG* msg) override;
    void PostQuitMessage(int exitCode) override;
    LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    HINSTANCE GetModuleHandleW(const char16_t* name) override;
    HICON LoadIconW(HINSTANCE instance, int resource) override;
    HCURSOR LoadCursorW(HINSTANCE instance, int resource) override;
    ATOM RegisterClassW(const WindowClass& windowClass) override;
    BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance) override;
    HMONITOR MonitorFromPoint(POINT point, DWORD flags) override;
    // Sizes and positions here are physical pixels of the whole window, frame included, so logical
    // values must be scaled first.
    HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) override;
    BOOL DestroyWindow(HWND window) override;
    BOOL ShowWindow(HWND window, int command) override;
    HWND SetParent(HWND child, HWND parent) override;
    BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) override;
    HWND SetFocus(HWND window) override;
    // The rectangle is relative to the client area itself, so left and top are 0, and right and
    // bottom are its width and height.
    BOOL GetClientRect(HWND window, RECT* rect) override;
    BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) override;
    LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) override;
    LONG_PTR GetWindowLongPtrW(HWND window, int index) override;
    HMODULE LoadLibraryA(const char* name) override;
    // The result has a generic function type, so it must be cast to the real signature before it
    // is called.
    FARPROC GetProcAddress(HMODULE module, const char* name) override;
    BOOL FreeLibrary(HMODULE module) override;
    LSTATUS RegGetValueW(HKEY key, const char16_t* subKey, const char16_t* value, DWORD flags, DWORD* type, void* data,
                         DWORD* size) override;
    HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size) override;
};

// The engine-side counterpart of RealWinApi, equally without data members. It does not own the
// handles it returns, so destroying this object releases no view controller; that takes an
// explicit ViewControllerDestroy.
class RealEngineApi final : public EngineApi {
public:
    velmo_view_controller* ViewControllerCreate(int width, int height, const velmo_project* project) override;
    velmo_engine* ViewControllerEngine(velmo_view_controller* controller) override;
    velmo_view* ViewControllerView(velmo_view_controller* controller) override;
    void* ViewNativeWindow(velmo_view* view) override;
    // Window and parameters use plain C types in place of HWND, WPARAM and LPARAM. The sizes match
    // those of the Windows types, so message values pass through without loss.
    int ViewControllerHandleMessage(velmo_view_controller* controller, void* window, unsigned message, size_t wparam,
                                    ptrdiff_t lparam, ptrdiff_t* result) override;
    void ViewControllerForceRedraw(velmo_view_controller* controller) override;
    void ViewControllerDestroy(velmo_view_controller* controller) override;
    void EngineReloadSystemFonts(velmo_engine* engine) override;
    void EngineSetNextFrameCallback(velmo_engine* engine, velmo_frame_callback callback, void* data) override;
    velmo_plugin_registrar* EngineRegistrar(velmo_engine* engine, const char* pluginName) override;
    // The monitor is an untyped pointer, so an HMONITOR converts to it without a cast, but the
    // compiler cannot catch a wrong handle.
    unsigned MonitorDpi(void* monitor) override;
    void ResyncOutputStreams() override;
    void RegisterFileSelectionPlugin(velmo_plugin_registrar* registrar) override;
    void RegisterSecureStoragePlugin(velmo_plugin_registrar* registrar) override;
};

} // namespace host

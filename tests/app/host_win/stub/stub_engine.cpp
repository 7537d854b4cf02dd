// A stand-in for the engine on Windows: the engine's C interface over a plain child window, so
// that the host program can be started without the toolkit. It loads the application library
// like the engine does, by its absolute path beside the program.
//   VELMO_STUB_FAIL=controller|engine|view   the start fails that way
//   VELMO_STUB_CLOSE_AFTER_MS=N               the main window is closed N ms after the first frame
//   VELMO_STUB_REPORT=path                    what happened, one line at a time
#include "stub_report.h"
#include "velmo_engine.h"

#include <shellscalingapi.h>

#include <map>
#include <string>

// Implements the engine's C interface with a plain child window, and reports each notable step as
// a line of text. Creating a controller starts the application library first and then makes the
// view under a hidden parking window, from where the host can move it into its own. A forced
// redraw posts a message to the view, whose window procedure paints, runs the pending frame
// callback once and reports the geometry. The controller contains the engine and the view, so
// pointers to them are valid only until it is destroyed.
struct velmo_engine {
    velmo_frame_callback callback = nullptr;
    void* callbackData = nullptr;
    // Owned here through raw pointers and deleted with the controller.
    std::map<std::string, velmo_plugin_registrar*> registrars;
};
struct velmo_view {
    HWND window = nullptr;
};
struct velmo_plugin_registrar {
    std::string plugin;
    // Keyed by method name; each value pairs the handler with the user data registered for it.
    std::map<std::string, std::pair<velmo_plugin_method, void*>> methods;
};
struct velmo_view_controller {
    velmo_engine engine;
    velmo_view view;
    // Top-level window that is never shown. It is the view's first parent, because a WS_CHILD
    // window cannot be created without one.
    HWND parking = nullptr;
    // When either flag is false, the matching accessor returns null although the controller itself
    // exists.
    bool hasEngine = true;
    bool hasView = true;
};

namespace {

constexpr UINT kDrawFrame = WM_APP + 1;
constexpr UINT_PTR kCloseTimer = 1;
constexpr wchar_t kViewClass[] = L"VelmoStubView";
constexpr wchar_t kParkingClass[] = L"VelmoStubParking";

std::wstring Wide(const char* text)
{
    if (!text || !*text)
        return {};
    // A length of -1 counts the terminator: "ab" measures 3, so the string gets 2 characters and
    // the second call writes its terminator onto the string's own. A failed measurement gives an
    // empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(size_t(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result equal to the buffer size means the path was cut off, so it is treated like a
    // failure.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// Relative paths are the program folder's, never the working directory's.
std::wstring Resolve(const char* path)
{
    std::wstring p = Wide(path);
    // A drive letter or a leading double backslash counts as absolute. "data\app.so" is neither,
    // so the program folder is put in front. The size test comes first to keep the indexing in
    // range.
    const bool absolute = p.size() > 2 && (p[1] == L':' || (p[0] == L'\\' && p[1] == L'\\'));
    return absolute ? p : ProgramFolder() + L"\\" + p;
}

// Null until creation has stored the pointer, so messages that arrive while the window is being
// created find no controller.
velmo_view_controller* ControllerOf(HWND view)
{
    return reinterpret_cast<velmo_view_controller*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

std::string Size(const RECT& r) { return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top); }

// Where the main window stands, what its frame leaves of it at the monitor's DPI, and what the
// content fills: the smoke run compares them with the logical size the host asked for.
void ReportGeometry(HWND root, HWND content)
{
    RECT outer{}, client{}, view{};
    GetWindowRect(root, &outer);
    GetClientRect(root, &client);
    GetClientRect(content, &view);
    const UINT dpi = velmo_monitor_dpi(MonitorFromWindow(root, MONITOR_DEFAULTTONEAREST));
    RECT frame{0, 0, 0, 0};
    // Growing an empty rectangle yields the frame alone. With a frame of -8,-31,8,8, an outer size
    // of 1296x759 leaves 1280x720.
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    RECT expected{0, 0, (outer.right - outer.left) - (frame.right - frame.left),
                  (outer.bottom - outer.top) - (frame.bottom - frame.top)};
    stub::Report("dpi " + std::to_string(dpi));
    stub::Report("window at " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " " + Size(outer));
    stub::Report("client " + Size(client) + " frame leaves " + Size(expected));
    stub::Report("content " + Size(view));
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case kDrawFrame:
        if (velmo_view_controller* c = ControllerOf(window)) {
            // Paints synchronously, so the content is drawn before the callback hears of the
            // frame.
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            if (auto callback = c->engine.callback) {
                // Cleared before the call, so it runs once, and a callback that registers a
                // successor does not have it wiped out.
                c->engine.callback = nullptr;
                callback(c->engine.callbackData);
                HWND root = GetAncestor(window, GA_ROOT);
                // Read after the callback, so it shows whether the callback made the window
                // visible.
                stub::Report("frame drawn; main window visible=" + std::to_string(IsWindowVisible(root) ? 1 : 0));
                ReportGeometry(root, window);
                const std::string after = stub::Setting("VELMO_STUB_CLOSE_AFTER_MS");
                if (!after.empty())
                    SetTimer(window, kCloseTimer, UINT(std::stoul(after)), nullptr);
            }
        }
        return 0;
    case WM_TIMER:
        if (wparam == kCloseTimer) {
            // A window timer repeats until it is killed; without this the close would be posted
            // again and again.
            KillTimer(window, kCloseTimer);
            stub::Report("closing the main window");
            // Posted rather than sent, so this handler returns before the window and its children
            // are torn down.
            PostMessageW(GetAncestor(window, GA_ROOT), WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint validates the update region; without it WM_PAINT would keep coming back.
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        HBRUSH brush = CreateSolidBrush(RGB(0xF4, 0xF6, 0xFA));
        FillRect(dc, &area, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, L"Velmo", -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
        return 0;
    }
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

void RegisterClasses()
{
    // Window classes last for the whole process, so a second controller must not register them
    // again.
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSW view{};
    view.lpfnWndProc = ViewProc;
    view.hInstance = GetModuleHandleW(nullptr);
    view.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    view.lpszClassName = kViewClass;
    RegisterClassW(&view);
    WNDCLASSW parking{};
    parking.lpfnWndProc = DefWindowProcW;
    parking.hInstance = GetModuleHandleW(nullptr);
    parking.lpszClassName = kParkingClass;
    RegisterClassW(&parking);
}

} // namespace

extern "C" {

velmo_view_controller* velmo_view_controller_create(int width, int height, const velmo_project* project)
{
    stub::Report("create " + std::to_string(width) + "x" + std::to_string(height));
    // A smaller struct_size means the caller's structure lacks fields this code was built with, so
    // nothing beyond that field is read.
    if (!project || project->struct_size < sizeof(velmo_project) || !project->app_library_path)
        return nullptr;
    const std::string fail = stub::Setting("VELMO_STUB_FAIL");
    if (fail == "controller") {
        stub::Report("create failed");
        return nullptr;
    }
    const std::wstring library = Resolve(project->app_library_path);
    // Searching the library's own folder for its dependencies requires a fully qualified path,
    // which is why the path is resolved first.
    HMODULE app =
        LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    using Start = void* (*)(int, const char* const*);
    auto start =
        app ? reinterpret_cast<Start>(reinterpret_cast<void (*)()>(GetProcAddress(app, "velmo_app_start"))) : nullptr;
    // A null result from the start function counts as a failure too, and no window has been
    // created at this point.
    if (!start || !start(project->argc, project->argv)) {
        stub::Report("no application library");
        return nullptr;
    }

    RegisterClasses();
    auto* c = new velmo_view_controller;
    // These two failures still return a controller. The caller notices them through a null engine
    // or view and has to destroy the controller itself.
    c->hasEngine = fail != "engine";
    c->hasView = fail != "view";
    c->parking = CreateWindowExW(0, kParkingClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    c->view.window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, c->parking,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(c->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
    if (!c->hasEngine || !c->hasView)
        stub::Report("create failed");
    return c;
}

velmo_engine* velmo_view_controller_engine(velmo_view_controller* c)
{
    return c && c->hasEngine ? &c->engine : nullptr;
}

velmo_view* velmo_view_controller_view(velmo_view_controller* c) { return c && c->hasView ? &c->view : nullptr; }

void* velmo_view_native_window(velmo_view* view) { return view ? view->window : nullptr; }

// It only watches: answering would keep the message from the host's own handling.
int velmo_view_controller_handle_message(velmo_view_controller* c, void*, unsigned message, size_t, ptrdiff_t,
                                         ptrdiff_t*)
{
    if (c && message == WM_DESTROY)
        stub::Report("engine saw the window go");
    return 0;
}

void velmo_view_controller_force_redraw(velmo_view_controller* c)
{
    // Posted, so the frame is drawn when the message loop runs; a callback registered after this
    // call but before then is still served.
    if (c && c->view.window)
        PostMessageW(c->view.window, kDrawFrame, 0, 0);
}

void velmo_view_controller_destroy(velmo_view_controller* c)
{
    if (!c)
        return;
    stub::Report("engine stopped");
    // The view dies with its parent, so it may already be gone if the host's window was destroyed
    // first. The parking window is separate and still has to be destroyed.
    if (IsWindow(c->view.window))
        DestroyWindow(c->view.window);
    DestroyWindow(c->parking);
    // The map lives inside the controller, so its registrars must be deleted before the controller
    // is.
    for (auto& [name, registrar] : c->engine.registrars)
        delete registrar;
    delete c;
}

void velmo_engine_reload_system_fonts(velmo_engine* engine)
{
    if (engine)
        stub::Report("fonts reloaded");
}

void velmo_engine_set_next_frame_callback(velmo_engine* engine, velmo_frame_callback cb, void* user_data)
{
    if (!engine)
        return;
    // There is a single slot: a new callback replaces one still waiting, and null cancels it.
    engine->callback = cb;
    engine->callbackData = user_data;
}

velmo_plugin_registrar* velmo_engine_registrar(velmo_engine* engine, const char* plugin_name)
{
    if (!engine || !plugin_name)
        return nullptr;
    stub::Report(std::string("registrar ") + plugin_name);
    // Looking up an unknown name inserts a null entry, which is filled next. Asking again for the
    // same name returns the same registrar.
    auto& registrar = engine->registrars[plugin_name];
    if (!registrar)
        registrar = new velmo_plugin_registrar{plugin_name, {}};
    return registrar;
}

int velmo_plugin_registrar_add_method(velmo_plugin_registrar* registrar, const char* method,
                                      velmo_plugin_method handler, void* user_data)
{
    if (!registrar || !method || !handler)
        return 0;
    // Adding a method name again replaces its earlier handler and user data.
    registrar->methods[method] = {handler, user_data};
    stub::Report("method " + registrar->plugin + " " + method);
    return 1;
}

unsigned velmo_monitor_dpi(void* monitor)
{
    // 96 is Windows' DPI at 100 % scaling and the answer when the query fails; a monitor at 150 %
    // gives 144.
    UINT x = 96, y = 96;
    if (FAILED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y)))
        return 96;
    return x;
}

void velmo_resync_output_streams(void)
{
    // One run-time library is shared with the program: its streams are already the console's.
    stub::Report("streams resynchronised");
}

} // extern "C"

/*
 * Hosts the engine's view in a native window. Once the base class has created the window, a
 * controller is made at the client area's size, the plug-ins are registered, the view becomes the
 * content, and a callback shows the window on the first frame. From then on the controller gets
 * each message before the base class does. The controller belongs to this class and goes through
 * one teardown function, whichever way the window ends.
 */
#include "engine_window.h"

#include "velmo_plugins.h"

namespace host {

// With "data" the assets path becomes "data\assets". The arguments stay empty for the caller to
// fill in.
ProjectDescription ProjectForFolder(const std::string& folder)
{
    ProjectDescription project;
    project.assetsPath = folder + "\\assets";
    project.icuDataPath = folder + "\\icudtl.dat";
    project.appLibraryPath = folder + "\\app.so";
    return project;
}

void RegisterNativePlugins(EngineApi& api, velmo_engine* engine)
{
    api.RegisterFileSelectionPlugin(api.EngineRegistrar(engine, VELMO_FILE_SELECTION_PLUGIN));
    api.RegisterSecureStoragePlugin(api.EngineRegistrar(engine, VELMO_SECURE_STORAGE_PLUGIN));
}

EngineWindow::EngineWindow(WinApi& api, EngineApi& engine, ProjectDescription project)
    : Win32Window(api, engine), _project(std::move(project))
{}

EngineWindow::~EngineWindow()
{
    // The base destructor's teardown no longer reaches this class's BeforeDestroy.
    DestroyController();
}

bool EngineWindow::AfterCreate()
{
    if (!Win32Window::AfterCreate())
        return false;
    const RECT frame = ClientArea();

    // These pointers borrow the strings held in _project, so neither that list nor this vector may
    // change before the create call below has returned.
    std::vector<const char*> argv;
    argv.reserve(_project.arguments.size());
    for (const std::string& arg : _project.arguments)
        argv.push_back(arg.c_str());
    velmo_project project{};
    project.struct_size = sizeof project;
    project.assets_path = _project.assetsPath.c_str();
    project.icu_data_path = _project.icuDataPath.c_str();
    project.app_library_path = _project.appLibraryPath.c_str();
    project.argc = int(argv.size());
    project.argv = argv.data();

    velmo_view_controller* created =
        _engine.ViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, &project);
    // Any earlier controller is dropped before the new one is stored, so a failed creation leaves
    // null here and not a stale handle.
    DestroyController();
    _controller = created;
    if (!_controller)
        return false;
    velmo_engine* engine = _engine.ViewControllerEngine(_controller);
    velmo_view* view = _engine.ViewControllerView(_controller);
    // Returning false keeps the controller in the member; BeforeDestroy or the destructor releases
    // it later.
    if (!engine || !view)
        return false;

    RegisterNativePlugins(_engine, engine);
    SetContent(static_cast<HWND>(_engine.ViewNativeWindow(view)));
    // The callback must be in place before the frame it waits for is asked for.
    _engine.EngineSetNextFrameCallback(engine, &EngineWindow::ShowOnFirstFrame, this);
    _engine.ViewControllerForceRedraw(_controller);
    return true;
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages already arrive while the window is being created, before there is a controller;
    // those go straight to the base class.
    if (_controller) {
        ptrdiff_t result = 0;
        if (_engine.ViewControllerHandleMessage(_controller, window, message, size_t(wparam), ptrdiff_t(lparam),
                                                &result))
            return LRESULT(result);
    }
    // Reached only when the engine has not claimed the message. The base class still gets it
    // afterwards.
    if (message == WM_FONTCHANGE && _controller)
        _engine.EngineReloadSystemFonts(_engine.ViewControllerEngine(_controller));
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void EngineWindow::BeforeDestroy()
{
    // The controller goes first, while the base class has yet to do its own part. A repeated call
    // does no harm, because the member is null by then.
    DestroyController();
    Win32Window::BeforeDestroy();
}

void EngineWindow::ShowOnFirstFrame(void* self) { static_cast<EngineWindow*>(self)->ShowNormal(); }

void EngineWindow::DestroyController()
{
    if (velmo_view_controller* controller = _controller) {
        // Cleared before the destroy call, so a message that arrives during it finds no controller
        // in HandleMessage and a nested call does nothing.
        _controller = nullptr;
        _engine.ViewControllerDestroy(controller);
    }
}

} // namespace host

#include "engine_window.h"

#include "velmo_plugins.h"

namespace host {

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
    : Win32Window(api, engine), project_(std::move(project))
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

    std::vector<const char*> argv;
    argv.reserve(project_.arguments.size());
    for (const std::string& arg : project_.arguments)
        argv.push_back(arg.c_str());
    velmo_project project{};
    project.struct_size = sizeof project;
    project.assets_path = project_.assetsPath.c_str();
    project.icu_data_path = project_.icuDataPath.c_str();
    project.app_library_path = project_.appLibraryPath.c_str();
    project.argc = int(argv.size());
    project.argv = argv.data();

    velmo_view_controller* created =
        engine_.ViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, &project);
    DestroyController();
    controller_ = created;
    if (!controller_)
        return false;
    velmo_engine* engine = engine_.ViewControllerEngine(controller_);
    velmo_view* view = engine_.ViewControllerView(controller_);
    if (!engine || !view)
        return false;

    RegisterNativePlugins(engine_, engine);
    SetContent(static_cast<HWND>(engine_.ViewNativeWindow(view)));
    // The callback must be in place before the frame it waits for is asked for.
    engine_.EngineSetNextFrameCallback(engine, &EngineWindow::ShowOnFirstFrame, this);
    engine_.ViewControllerForceRedraw(controller_);
    return true;
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (controller_) {
        ptrdiff_t result = 0;
        if (engine_.ViewControllerHandleMessage(controller_, window, message, size_t(wparam), ptrdiff_t(lparam),
                                                &result))
            return LRESULT(result);
    }
    if (message == WM_FONTCHANGE && controller_)
        engine_.EngineReloadSystemFonts(engine_.ViewControllerEngine(controller_));
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void EngineWindow::BeforeDestroy()
{
    DestroyController();
    Win32Window::BeforeDestroy();
}

void EngineWindow::ShowOnFirstFrame(void* self) { static_cast<EngineWindow*>(self)->ShowNormal(); }

void EngineWindow::DestroyController()
{
    if (velmo_view_controller* controller = controller_) {
        controller_ = nullptr;
        engine_.ViewControllerDestroy(controller);
    }
}

} // namespace host

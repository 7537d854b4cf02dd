// The main window: a host window whose content is the engine's view, shown once the engine has
// drawn its first frame. Every message is offered to the engine first.
#pragma once

#include "win32_window.h"

#include <string>
#include <vector>

namespace host {

// What the engine is started with; paths are relative to the program's folder. No entry point
// is named: the engine runs the application's default one.
struct ProjectDescription {
    std::string assetsPath;
    std::string icuDataPath;
    std::string appLibraryPath;
    std::vector<std::string> arguments;
};

ProjectDescription ProjectForFolder(const std::string& folder);

// File selection first, then secure storage.
void RegisterNativePlugins(EngineApi& api, velmo_engine* engine);

class EngineWindow : public Win32Window {
public:
    EngineWindow(WinApi& api, EngineApi& engine, ProjectDescription project);
    ~EngineWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    static void ShowOnFirstFrame(void* self);
    void DestroyController();

    ProjectDescription _project;
    velmo_view_controller* _controller = nullptr;
};

} // namespace host

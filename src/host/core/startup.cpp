#include "startup.h"

#include "engine_window.h"
#include "text.h"

namespace host {

void OpenDebugConsole(WinApi& api, EngineApi& engine)
{
    if (!api.AllocConsole())
        return;
    if (!api.ReopenStream(1, "CONOUT$", "w"))
        api.Dup2(api.StdoutDescriptor(), 1);
    if (!api.ReopenStream(2, "CONOUT$", "w"))
        api.Dup2(api.StdoutDescriptor(), 2);
    api.SyncWithStdio();
    engine.ResyncOutputStreams();
}

int RunHost(WinApi& api, EngineApi& engine)
{
    // A parent's console is shared; a new one only under a debugger.
    if (!api.AttachConsole(ATTACH_PARENT_PROCESS) && api.IsDebuggerPresent())
        OpenDebugConsole(api, engine);
    api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    ProjectDescription project = ProjectForFolder("data");
    project.arguments = ReadArguments(api);

    EngineWindow window(api, engine, project);
    if (!window.Open(u"Velmo", {10, 10}, {1280, 720}))
        return 1;
    window.SetQuitWhenClosed(true);

    MSG msg{};
    // -1 is an error, not a message: the loop ends rather than spinning on it.
    while (api.GetMessageW(&msg, nullptr, 0, 0) > 0) {
        api.TranslateMessage(&msg);
        api.DispatchMessageW(&msg);
    }
    api.CoUninitialize();
    return 0;
}

} // namespace host

// The Windows program's entry point. Its parameters go unused: the arguments are read again as
// wide text, and the window shows itself once the engine has drawn.
#include "real_win_api.h"
#include "startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Libraries load from the program's folder and the system's, never the working directory.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    host::RealWinApi win;
    host::RealEngineApi engine;
    return host::RunHost(win, engine);
}

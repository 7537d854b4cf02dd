// The program's start-up: console, COM, the project, the main window and the message loop.
#pragma once

#include "engine_api.h"
#include "win_api.h"

namespace host {

// A console of the process's own, with the standard streams pointed at it.
void OpenDebugConsole(WinApi& api, EngineApi& engine);

// The whole run; the program's exit code.
int RunHost(WinApi& api, EngineApi& engine);

} // namespace host

// The stand-ins write what happened, one line at a time, to the file named by VELMO_STUB_REPORT.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace stub {

inline void Report(const std::string& line)
{
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("VELMO_STUB_REPORT", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

inline std::string Setting(const char* name)
{
    char value[256];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

} // namespace stub

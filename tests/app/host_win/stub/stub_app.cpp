// A stand-in for the application library: it reports the arguments it was started with and the
// version it reads from the running program, as the application does.
#include "stub_report.h"

#include <cstdio>
#include <vector>

namespace {

std::string ProductVersion()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data()))
        return {};
    wchar_t* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040904e4\\ProductVersion", reinterpret_cast<void**>(&text),
                        &length)
        || !text)
        return {};
    std::string out;
    for (const wchar_t* c = text; *c; ++c)
        out += char(*c); // the version is ASCII
    return out;
}

} // namespace

extern "C" __declspec(dllexport) void* velmo_app_start(int argc, const char* const* argv)
{
    stub::Report("app version " + ProductVersion());
    stub::Report("app argc=" + std::to_string(argc));
    for (int i = 0; i < argc; ++i) {
        std::string hex;
        for (const char* c = argv[i]; *c; ++c) {
            char b[4];
            std::snprintf(b, sizeof b, "%02X", unsigned(static_cast<unsigned char>(*c)));
            hex += b;
        }
        stub::Report("app arg " + std::to_string(i) + " [" + argv[i] + "] hex=" + hex);
    }
    static int root;
    return &root;
}

// A stand-in for the application library: it reports the arguments it was started with.
#include "stub_report.h"

#include <cstdio>

extern "C" __declspec(dllexport) void* velmo_app_start(int argc, const char* const* argv)
{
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

// Runs the system's UTF-16 to UTF-8 conversion over the host's table and prints one line per
// case; it ends with 0 when every case agrees.
#include "../utf8_cases.h"
#include "real_win_api.h"
#include "text.h"

#include <cstdio>

int wmain()
{
    host::RealWinApi win;
    int failures = 0;
    for (const auto& r : Utf8Cases()) {
        const std::string system = host::ToUtf8(win, r.in.c_str());
        const bool same = system == r.out.value_or("") && host::Utf16ToUtf8(r.in).value_or("") == system;
        failures += same ? 0 : 1;
        std::printf("%s %s\n", same ? "agrees" : "DIFFERS", r.name);
    }
    std::printf("%d passed, %d failed\n", int(Utf8Cases().size()) - failures, failures);
    return failures == 0 ? 0 : 1;
}

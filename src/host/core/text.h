// Wide text to UTF-8 and the process's arguments.
#pragma once

#include "win_api.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Strict conversion: an unpaired surrogate anywhere gives no result.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// The system's conversion of one wide text; null, empty or not valid UTF-16 gives "".
std::string ToUtf8(WinApi& api, const char16_t* text);

// The command line's arguments without the program's own name; "" stands in for one that
// cannot be converted, and a command line that cannot be split gives none.
std::vector<std::string> ReadArguments(WinApi& api);

} // namespace host

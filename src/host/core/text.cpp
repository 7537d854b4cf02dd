/*
 * Converts UTF-16 to UTF-8 in two ways, one by hand and one through the system call, and uses the
 * latter on the process's arguments. The first reports bad input as nullopt, the second as an
 * empty string.
 */
#include "text.h"

using namespace kit;

namespace host {

std::optional<std::string> Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return std::nullopt;
            // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string ToUtf8(WinApi& api, const char16_t* text)
{
    if (!text)
        return {};
    // Measured with the terminator, which the result does not keep.
    const int size = api.WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0) - 1;
    // A failed call returns 0, which makes size -1, and an empty text measures 1, which makes it
    // 0; both end here.
    if (size <= 0)
        return {};
    std::string out(size_t(size), '\0');
    // An explicit length keeps the terminator out of the second call, since the buffer has no room
    // for it.
    const int length = int(std::char_traits<char16_t>::length(text));
    if (api.WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size) == 0)
        return {};
    return out;
}

std::vector<std::string> ReadArguments(WinApi& api)
{
    std::vector<std::string> args;
    int count = 0;
    char16_t** argv = api.CommandLineToArgvW(api.GetCommandLineW(), &count);
    if (!argv)
        return args;
    // Starts at 1 to skip the program's name. A failed conversion still adds an entry, so the
    // positions of later arguments hold.
    for (int i = 1; i < count; ++i)
        args.push_back(ToUtf8(api, argv[i]));
    // The strings and the pointer array share one block from the system, so a single free releases
    // them, after the copies are made.
    api.LocalFree(argv);
    return args;
}

} // namespace host

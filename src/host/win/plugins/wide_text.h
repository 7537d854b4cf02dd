// UTF-8 and the system's wide text, for the plug-ins' arguments and replies.
#pragma once

#include <windows.h>

#include <string>

namespace plugin {

inline std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    // The first call measures and the second fills. The explicit length leaves the terminator out
    // of the count, and malformed UTF-8 yields an empty string.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), out.data(), size);
    return out;
}

inline std::string Utf8(const wchar_t* text, int length = -1)
{
    if (!text || length == 0)
        return {};
    // With length -1 the count includes the terminator: L"ab" measures 3, and pop_back below
    // leaves 2. An explicit length adds no terminator, so nothing is removed.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0)
        out.pop_back(); // the terminator
    return out;
}

} // namespace plugin

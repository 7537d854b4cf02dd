// UTF-16 texts and their strict UTF-8 form (none: not valid UTF-16), shared by the tests here
// and the check that runs the system's own conversion on Windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Utf8Case {
    const char* name;
    std::u16string in;
    std::optional<std::string> out;
};

inline const std::vector<Utf8Case>& Utf8Cases()
{
    static const std::vector<Utf8Case> cases = {
        {"empty", u"", ""},
        {"ascii", u"velmo --x", "velmo --x"},
        {"e acute", u"\u00E9", "\xC3\xA9"},
        {"euro", u"\u20AC", "\xE2\x82\xAC"},
        {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"text around a pair", u"a\xD83D\xDE00z", "a\xF0\x9F\x98\x80z"},
        {"lone high", u"\xD800", std::nullopt},
        {"lone low", u"\xDC00", std::nullopt},
        {"high then a letter", std::u16string{0xD800, u'a'}, std::nullopt},
        {"reversed pair", u"\xDE00\xD83D", std::nullopt},
        {"high at the end", u"ab\xD83D", std::nullopt},
    };
    return cases;
}

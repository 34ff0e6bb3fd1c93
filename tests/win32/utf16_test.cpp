// Text crossing between Windows (UTF-16, not always well formed) and the program (UTF-8).
#include "platform/win32/utf16.hpp"

#include <gtest/gtest.h>

namespace mipo {
namespace {

TEST(Utf16, ToUtf8ReplacesUnpairedSurrogates)
{
    std::pair<std::wstring, std::string> const cases[] = {
        { L"", "" },
        { L"notepad.exe", "notepad.exe" },
        { L"caf\u00e9", "caf\xc3\xa9" },
        { L"\u20ac\u0800\u07ff", "\xe2\x82\xac\xe0\xa0\x80\xdf\xbf" },
        { L"\U0001F43E", "\xf0\x9f\x90\xbe" }, // a pair: one code point
        { L"\U0010FFFF", "\xf4\x8f\xbf\xbf" },
        { { wchar_t(0xD83D) }, "\xef\xbf\xbd" }, // a lone high surrogate
        { { wchar_t(0xDC3E) }, "\xef\xbf\xbd" }, // a lone low surrogate
        { { L'a', wchar_t(0xD83D), L'b' },
            "a\xef\xbf\xbd"
            "b" },
        { { wchar_t(0xDC3E), wchar_t(0xD83D) }, "\xef\xbf\xbd\xef\xbf\xbd" }, // pair in the wrong order
        { { wchar_t(0xD83D), wchar_t(0xD83D), wchar_t(0xDC3E) }, "\xef\xbf\xbd\xf0\x9f\x90\xbe" },
        { { L'x', L'\0', L'y' }, std::string("x\0y", 3) },
    };
    for (auto const& [utf16, utf8] : cases)
        EXPECT_EQ(utf16_to_utf8(utf16), utf8) << testing::PrintToString(utf8);
}

TEST(Utf16, FromUtf8ReplacesMalformedSequences)
{
    std::pair<std::string, std::wstring> const cases[] = {
        { "", L"" },
        { "https://mipo.example/a?b=c", L"https://mipo.example/a?b=c" },
        { "caf\xc3\xa9", L"caf\u00e9" },
        { "\xf0\x9f\x90\xbe", L"\U0001F43E" },
        { "\x80", L"\ufffd" }, // a stray continuation byte
        { "\xc3", L"\ufffd" }, // cut short at the end
        { "\xe2\x82x", L"\ufffdx" }, // cut short before another character
        { "\xc0\xaf", L"\ufffd\ufffd" }, // an overlong '/'
        { "\xed\xa0\x80", L"\ufffd\ufffd\ufffd" }, // an encoded surrogate
        { "\xf4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd" }, // past U+10FFFF
        { "\xff", L"\ufffd" },
    };
    for (auto const& [utf8, utf16] : cases)
        EXPECT_EQ(utf8_to_utf16(utf8), utf16) << testing::PrintToString(utf8);
}

}
}

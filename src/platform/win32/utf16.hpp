#pragma once

#include <string>
#include <string_view>

namespace mipo {

// Windows hands out text as UTF-16 that need not be well formed (file names and window titles
// may hold unpaired surrogates). Each unpaired surrogate becomes U+FFFD, so the result is always
// valid UTF-8.
std::string utf16_to_utf8(std::wstring_view text);

// The other way, for text handed to Windows: bytes that are not valid UTF-8 (a stray
// continuation byte, a truncated or overlong sequence, an encoded surrogate) become U+FFFD.
std::wstring utf8_to_utf16(std::string_view text);

}

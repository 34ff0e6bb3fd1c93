/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, without calling the system.
 * Each direction decodes a code point from its input and appends it in the other encoding.
 * Malformed input never stops a conversion: it becomes U+FFFD and the loop goes on behind it.
 */
#include "platform/win32/utf16.hpp"

#include <cstdint>

namespace mipo {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Expects a code point that is no surrogate, which the caller ensures. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::wstring& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
    } else {
        // The remaining 20 bits are split in two halves: U+1F600 leaves 0xF600, which gives D83D
        // and DE00.
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 | (c >> 10));
        out += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
    }
}

// The code point starting at text[i] and the number of bytes it takes; a malformed sequence
// takes its longest valid-looking prefix (at least one byte) and decodes to U+FFFD.
std::pair<char32_t, size_t> decode_utf8(std::string_view text, size_t i)
{
    auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80)
        return { lead, 1 };
    // Bytes 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and F5
    // and up would pass U+10FFFF, so none of them may lead.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4
        : lead >= 0xE0 && lead <= 0xEF           ? 3
        : lead >= 0xC2 && lead <= 0xDF           ? 2
                                                 : 0;
    if (!length)
        return { replacement, 1 };
    // Keeps the lead byte's payload: five bits for length 2, four for 3, three for 4.
    char32_t c = lead & (0x3F >> (length - 1));
    // The second byte's range also rules out overlong forms, surrogates and values past U+10FFFF.
    uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= text.size())
            return { replacement, k };
        auto byte = static_cast<uint8_t>(text[i + k]);
        // The offending byte is not counted, so it is decoded afresh: E2 82 41 gives one U+FFFD
        // and then "A".
        if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
            return { replacement, k };
        c = (c << 6) | (byte & 0x3F);
    }
    return { c, length };
}

}

std::string utf16_to_utf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = static_cast<char16_t>(text[i]);
        // The bounds check comes before the look ahead, so a high surrogate at the end counts as
        // unpaired.
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(static_cast<char16_t>(text[i + 1]))) {
            char32_t low = static_cast<char16_t>(text[++i]);
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else {
            append_utf8(out, is_high_surrogate(unit) || is_low_surrogate(unit) ? replacement : unit);
        }
    }
    return out;
}

std::wstring utf8_to_utf16(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [c, length] = decode_utf8(text, i);
        append_utf16(out, c);
        // The length is at least one, so the loop always advances.
        i += length;
    }
    return out;
}

}

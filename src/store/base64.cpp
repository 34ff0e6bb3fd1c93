/*
 * Converts between three bytes and four characters at a time through a 24-bit group that holds the
 * first byte in its top bits. Decoding looks characters up in a table built from the encoding
 * alphabet at compile time, so the two directions cannot disagree.
 */
#include "store/base64.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace mipo {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each character, or -1 for a character outside the alphabet.
constexpr std::array<int8_t, 256> values = [] {
    std::array<int8_t, 256> table {};
    table.fill(-1);
    for (size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}();

}

std::string base64_encode(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t count = std::min<size_t>(3, bytes.size() - i);
        // Missing bytes count as zero, and count bytes give count + 1 characters before the
        // padding. "A" (0x41) becomes 0x410000, whose first two six-bit values are both 16, so the
        // text is "QQ==".
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < count ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            text += k <= count ? alphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t padding = 0;
        // Padding is recognised only at the end of the last group. An '=' anywhere else reaches
        // the table, where it is -1, and fails the decode.
        if (last)
            padding = text[i + 3] != '=' ? 0 : text[i + 2] != '=' ? 1 : 2;
        uint32_t group = 0;
        for (size_t k = 0; k < 4 - padding; ++k) {
            int8_t value = values[static_cast<uint8_t>(text[i + k])];
            if (value < 0)
                return std::nullopt;
            // "QR==" gives 0x411000, whose low 16 bits are not zero, so the check below refuses
            // it.
            group |= static_cast<uint32_t>(value) << (18 - 6 * k);
        }
        // The bits the padding stands for must be zero, or two texts would give the same bytes.
        if ((group & ((1u << (8 * padding)) - 1)) != 0)
            return std::nullopt;
        for (size_t k = 0; k < 3 - padding; ++k)
            bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xff);
    }
    return bytes;
}

}

/*
 * Checks what requests bring in before it reaches the store: ids, keys, the Authorization header
 * and the body of a save. The functions share no state and depend only on their arguments.
 * bearer_key merely cuts the key out of the header, so its result still has to pass
 * is_valid_device_key. parse_loadout_change stops at the first problem and gives either a complete
 * change or the text to send back.
 */
#include "site/device_rules.hpp"

#include "core/bounded_json.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace mipo::site {

namespace {

constexpr std::string_view reserved_device_id = "jesm_cgpxh_snb";
constexpr std::array<std::string_view, 4> forms = { "blob", "marshmallow", "arms", "legs" };

bool printable_ascii(std::string_view text)
{
    // The lower bound leaves out the space itself. Taking unsigned char matters: with a signed
    // char, bytes from 0x80 up would be negative.
    return std::ranges::all_of(text, [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// Accepts well-formed UTF-8 without control characters: the name is shown on pages and in the
// pet's panel, where a stray byte or a line break would only do harm.
bool is_plain_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte give the sequence's length; 0 marks a continuation
        // byte or another byte that cannot start a character.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The mask drops the length bits, 0x7f >> 2 = 0x1f for two bytes. The bytes c3 a9 give 3,
        // then (3 << 6) | 0x29 = 0xe9.
        char32_t point = length == 1 ? c : c & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        // Indexed by length, this refuses characters written with more bytes than they need: c0 80
        // decodes to 0, below the 0x80 that two bytes must reach.
        constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < smallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        // Besides the two control ranges, this refuses the Unicode line and paragraph separators.
        if (point < 0x20 || (point >= 0x7f && point < 0xa0) || point == 0x2028 || point == 0x2029)
            return false;
        i += length;
    }
    return true;
}

std::string_view trim_spaces(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == text.npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}

bool is_valid_device_id(std::string_view id)
{
    return id.size() >= 12 && id.size() <= 128 && printable_ascii(id) && id != reserved_device_id;
}

bool is_valid_device_key(std::string_view key) { return key.size() >= 32 && key.size() <= 256 && printable_ascii(key); }

// The result is a view into the header, which must outlive it. A header with nothing after the
// scheme gives none, and a second space would stay in the key.
std::optional<std::string_view> bearer_key(std::string_view header)
{
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size())
        return std::nullopt;
    // The scheme's name is case-insensitive; the credential is taken exactly as sent.
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = header[i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != scheme[i])
            return std::nullopt;
    }
    return header.substr(scheme.size());
}

std::variant<LoadoutChange, std::string> parse_loadout_change(std::string_view body)
{
    auto parsed = parse_bounded(body);
    if (!parsed.within_bounds() || !parsed.value.is_object())
        return std::string("the body must be a JSON object");
    auto const& object = parsed.value;
    auto number = [&](char const* name) -> std::optional<double> {
        auto found = object.find(name);
        if (found == object.end() || !found->is_number())
            return std::nullopt;
        double value = found->get<double>();
        // NaN would pass the range checks below, since it compares false with both limits.
        return std::isfinite(value) ? std::optional(value) : std::nullopt;
    };

    LoadoutChange change;
    auto hue = number("hue");
    if (!hue || *hue < 0 || *hue >= 360)
        return std::string("hue must be a number of degrees from 0 up to 360");
    auto size = number("size");
    if (!size || *size < min_pet_size || *size > max_pet_size)
        return std::string("size must be a number from 0.85 to 1.35");
    auto form = object.find("form");
    if (form == object.end() || !form->is_string() || std::ranges::find(forms, form->get<std::string>()) == forms.end())
        return std::string("form must be one of blob, marshmallow, arms, legs");
    change.loadout = { .hue = *hue, .size = *size, .form = form->get<std::string>() };

    auto name = object.find("petName");
    // A missing, null or blank petName leaves pet_name empty, and that clears the stored name.
    if (name != object.end() && !name->is_null()) {
        if (!name->is_string())
            return std::string("petName must be text");
        auto const& text = name->get_ref<std::string const&>();
        if (!is_plain_utf8(text))
            return std::string("petName must be plain text");
        auto trimmed = trim_spaces(text);
        // The limit counts bytes after trimming, not characters: 64 bytes hold 16 characters of
        // four bytes each.
        if (trimmed.size() > max_pet_name_bytes)
            return std::string("petName is too long");
        if (!trimmed.empty())
            change.pet_name = std::string(trimmed);
    }
    return change;
}

}

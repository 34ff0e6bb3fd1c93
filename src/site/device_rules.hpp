#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace mipo::site {

// A pet's appearance as the site keeps it.
struct Loadout {
    double hue = 330;
    double size = 1.05;
    std::string form = "blob";
};

// What a save from the customize page asks for.
struct LoadoutChange {
    Loadout loadout;
    std::optional<std::string> pet_name; // none clears the name
};

inline constexpr double min_pet_size = 0.85;
inline constexpr double max_pet_size = 1.35;
inline constexpr std::size_t max_pet_name_bytes = 64;

// The id a pet sends. Pets make "mipo_" and 32 hex digits, but any stored id of twelve or more
// characters stays in use, so the rule is the pet's own: long enough, printable ASCII (it travels
// in a path and a query), bounded, and never the id reserved for this service.
bool is_valid_device_id(std::string_view id);

// The key a pet sends as its bearer credential: 32 or more printable ASCII characters, bounded.
bool is_valid_device_key(std::string_view key);

// The key in an Authorization header value "Bearer <key>", or none when the header is not that.
std::optional<std::string_view> bearer_key(std::string_view header);

// Reads the JSON body of a save: `hue` in [0, 360), `size` within the pet's scale range, `form`
// one of the four body forms, and an optional `petName`. The text answers what is wrong.
std::variant<LoadoutChange, std::string> parse_loadout_change(std::string_view body);

}

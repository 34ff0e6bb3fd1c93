#pragma once

#include "core/json.hpp"
#include "platform/key_protection.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace mipo {

// The one setting kept protected at rest: the secret paired with the device id.
inline constexpr std::string_view device_key_setting = "mipoDeviceKey";

// The value the settings file keeps for a device key: the Base64 text of its protected blob, or
// nothing when the key cannot be protected (it is then never kept in clear instead).
std::optional<std::string> seal_device_key(std::string_view key, KeyVault const& vault);

// What a stored device-key value gives.
struct StoredDeviceKey {
    enum class Form {
        Absent, // not a text, or a protected blob that does not unprotect (changed, or another user's)
        Sealed, // a protected blob, unprotected
        Plain, // a text that is no protected blob: a key written before keys were protected
    };
    Form form = Form::Absent;
    std::string key; // the plain key, unless absent
};

StoredDeviceKey open_device_key(Json const& stored, KeyVault const& vault);

}

#include "store/device_key.hpp"

#include "store/base64.hpp"

namespace mipo {

namespace {

// Without a data folder there is no vault: a key file must never land in whatever folder the
// program was started from.
bool has_folder(KeyVault const& vault) { return vault.folder.is_absolute(); }

}

std::optional<std::string> seal_device_key(std::string_view key, KeyVault const& vault)
{
    if (!has_folder(vault))
        return std::nullopt;
    auto blob = protect_secret(key, vault);
    if (!blob)
        return std::nullopt;
    return base64_encode(*blob);
}

StoredDeviceKey open_device_key(Json const& stored, KeyVault const& vault)
{
    if (!stored.is_string())
        return {};
    auto const& text = stored.get_ref<std::string const&>();
    auto blob = base64_decode(text);
    if (!blob || !is_protected_blob(*blob))
        return { StoredDeviceKey::Form::Plain, text };
    auto key = has_folder(vault) ? unprotect_secret(*blob, vault) : std::nullopt;
    if (!key)
        return {};
    return { StoredDeviceKey::Form::Sealed, std::move(*key) };
}

}

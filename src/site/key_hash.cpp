/*
 * Wraps libsodium's hash and comparison; no secret or salt goes in, so the same device key gives
 * the same hash after a restart.
 */
#include "site/key_hash.hpp"

#include <sodium.h>

namespace mipo::site {

KeyHash hash_device_key(std::string_view key)
{
    KeyHash hash {};
    crypto_generichash(
        hash.data(), hash.size(), reinterpret_cast<unsigned char const*>(key.data()), key.size(), nullptr, 0);
    return hash;
}

bool same_key_hash(KeyHash const& a, KeyHash const& b) { return sodium_memcmp(a.data(), b.data(), a.size()) == 0; }

}

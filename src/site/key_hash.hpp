#pragma once

#include <array>
#include <string_view>

namespace mipo::site {

// The site keeps no device key, only its hash. Keys are 32 random bytes written as hex, so there
// is nothing to guess and a slow password hash would only cost time on every request: a plain
// BLAKE2b-256 (libsodium's crypto_generichash) is enough.
using KeyHash = std::array<unsigned char, 32>;

KeyHash hash_device_key(std::string_view key);

// Compares in constant time, so the answer's timing says nothing about how much of a key matched.
bool same_key_hash(KeyHash const& a, KeyHash const& b);

}

// The device key at rest on Linux, which has no per-user data protection of its own: the secret
// is sealed (XChaCha20-Poly1305) under a wrapping key that the desktop's secret store keeps, or,
// on a desktop without one, an owner-only key file beside the settings. A changed blob or a
// wrong key fails the seal's check instead of yielding a wrong secret.
#include "platform/key_protection.hpp"
#include "platform/linux/wrapping_key.hpp"
#include "platform/linux/wrapping_key_file.hpp"
#include "platform/linux/wrapping_key_secret_service.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace mipo {

namespace {

// Blob: magic "MIPK", version, where its wrapping key lives, nonce, then the sealed secret with
// its tag. The seal covers the first three as associated data, so none can be changed unseen.
constexpr char magic[] = { 'M', 'I', 'P', 'K' };
constexpr unsigned char version = 1;
constexpr size_t header_size = sizeof magic + 2;
constexpr size_t nonce_size = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t tag_size = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t overhead = header_size + nonce_size + tag_size;

enum class Source : unsigned char {
    secret_service = 1,
    key_file = 2,
};

// The wrapping keys of one vault, read once and kept for the life of the process.
struct VaultKeys {
    std::vector<WrappingKey> service;
    std::optional<WrappingKey> file;
    std::optional<Source> sealing;
};

std::mutex keys_mutex;

VaultKeys& keys_of(KeyVault const& vault)
{
    static std::map<std::pair<std::filesystem::path, std::string>, VaultKeys> vaults;
    return vaults[{ vault.folder, vault.identifier }];
}

// The secret store comes first where there is one; a vault that sealed with one source keeps it
// for the rest of the run.
std::optional<std::pair<Source, WrappingKey const*>> sealing_key(VaultKeys& keys, KeyVault const& vault)
{
    if (!keys.sealing) {
        if (keys.service.empty())
            keys.service = secret_service_keys(vault.identifier, ServiceLookup::find_or_create);
        if (!keys.service.empty())
            keys.sealing = Source::secret_service;
    }
    if (!keys.sealing) {
        if (!keys.file)
            keys.file = read_or_create_key_file(vault.folder);
        if (keys.file)
            keys.sealing = Source::key_file;
    }
    if (keys.sealing == Source::secret_service)
        return std::pair { Source::secret_service, &keys.service.front() };
    if (keys.sealing == Source::key_file)
        return std::pair { Source::key_file, &*keys.file };
    return std::nullopt;
}

auto const* bytes_of(std::string_view text) { return reinterpret_cast<unsigned char const*>(text.data()); }

std::optional<std::string> open_with(std::span<WrappingKey const> keys, std::string_view blob)
{
    auto const* header = bytes_of(blob);
    auto const* nonce = header + header_size;
    auto const* sealed = nonce + nonce_size;
    size_t const sealed_size = blob.size() - header_size - nonce_size;
    std::string secret(sealed_size - tag_size, '\0');
    for (auto const& key : keys) {
        unsigned long long opened = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(secret.data()), &opened,
                nullptr, sealed, sealed_size, header, header_size, nonce, key.bytes().data())
            == 0)
            return secret;
    }
    sodium_memzero(secret.data(), secret.size());
    return std::nullopt;
}

}

bool is_protected_blob(std::string_view blob)
{
    return blob.size() >= overhead && std::equal(std::begin(magic), std::end(magic), blob.begin())
        && static_cast<unsigned char>(blob[sizeof magic]) == version;
}

std::optional<std::string> protect_secret(std::string_view secret, KeyVault const& vault)
{
    if (!sodium_ready() || secret.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX - overhead)
        return std::nullopt;
    std::lock_guard lock(keys_mutex);
    auto sealing = sealing_key(keys_of(vault), vault);
    if (!sealing)
        return std::nullopt;
    auto [source, key] = *sealing;

    std::string blob(overhead + secret.size(), '\0');
    auto* header = reinterpret_cast<unsigned char*>(blob.data());
    std::memcpy(header, magic, sizeof magic);
    header[sizeof magic] = version;
    header[sizeof magic + 1] = static_cast<unsigned char>(source);
    auto* nonce = header + header_size;
    // A random 24-byte nonce never repeats in practice, however many secrets one key seals.
    randombytes_buf(nonce, nonce_size);
    unsigned long long sealed = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + nonce_size, &sealed, bytes_of(secret), secret.size(), header,
        header_size, nullptr, nonce, key->bytes().data());
    return blob;
}

std::optional<std::string> unprotect_secret(std::string_view blob, KeyVault const& vault)
{
    if (!is_protected_blob(blob) || !sodium_ready())
        return std::nullopt;
    auto const source = static_cast<Source>(blob[sizeof magic + 1]);
    std::lock_guard lock(keys_mutex);
    VaultKeys& keys = keys_of(vault);
    switch (source) {
    case Source::secret_service: {
        if (auto secret = open_with(keys.service, blob))
            return secret;
        // The blob may have been sealed by a second copy of the program under a key it stored
        // after this copy looked; one more look finds it.
        auto fresh = secret_service_keys(vault.identifier, ServiceLookup::find);
        if (fresh.empty())
            return std::nullopt;
        keys.service = std::move(fresh);
        return open_with(keys.service, blob);
    }
    case Source::key_file:
        if (!keys.file)
            keys.file = read_key_file(vault.folder);
        if (!keys.file)
            return std::nullopt;
        return open_with(std::span(&*keys.file, 1), blob);
    }
    return std::nullopt;
}

}

// The device key at rest on Windows: the data protection API ties the blob to the current user's
// logon credentials, so another account or another machine cannot read it, and its integrity
// check makes a changed blob fail instead of yielding a wrong key. The system keeps the keys, so
// the vault that other systems need goes unused here.
#include "platform/key_protection.hpp"

#include <windows.h>

#include <dpapi.h>

#include <algorithm>

namespace mipo {

namespace {

// Every blob starts with its format version, a DWORD 1, and the GUID of the data protection
// provider, df9d8cd0-1501-11d1-8c7a-00c04fc297eb, both little-endian. Wine writes the text
// "Wine Crypt32 ok" in the GUID's place, and the program runs there too.
constexpr size_t mark_size = 20;
constexpr unsigned char windows_mark[mark_size] = { 0x01, 0x00, 0x00, 0x00, 0xd0, 0x8c, 0x9d, 0xdf, 0x01, 0x15, 0xd1,
    0x11, 0x8c, 0x7a, 0x00, 0xc0, 0x4f, 0xc2, 0x97, 0xeb };
constexpr unsigned char wine_mark[mark_size]
    = { 0x01, 0x00, 0x00, 0x00, 'W', 'i', 'n', 'e', ' ', 'C', 'r', 'y', 'p', 't', '3', '2', ' ', 'o', 'k', 0x00 };

DATA_BLOB blob_of(std::string_view bytes)
{
    return { static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())) };
}

// Takes the system's output buffer; a plain secret is wiped before the buffer goes back.
std::string take(DATA_BLOB& out, bool wipe)
{
    std::string bytes(reinterpret_cast<char const*>(out.pbData), out.cbData);
    if (wipe)
        SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return bytes;
}

}

std::optional<std::string> protect_secret(std::string_view secret, KeyVault const&)
{
    if (secret.size() > MAXDWORD)
        return std::nullopt;
    DATA_BLOB in = blob_of(secret);
    DATA_BLOB out {};
    // Never prompt: the key is read and written without the user's involvement.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take(out, false);
}

std::optional<std::string> unprotect_secret(std::string_view blob, KeyVault const&)
{
    if (blob.size() > MAXDWORD)
        return std::nullopt;
    DATA_BLOB in = blob_of(blob);
    DATA_BLOB out {};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take(out, true);
}

bool is_protected_blob(std::string_view blob)
{
    if (blob.size() <= mark_size)
        return false;
    auto const* start = reinterpret_cast<unsigned char const*>(blob.data());
    return std::equal(start, start + mark_size, windows_mark) || std::equal(start, start + mark_size, wine_mark);
}

}

// The device key at rest on Windows: the data protection API ties the blob to the current user's
// logon credentials, so another account or another machine cannot read it, and its integrity
// check makes a changed blob fail instead of yielding a wrong key.
#include "platform/key_protection.hpp"

#include <windows.h>

#include <dpapi.h>

namespace mipo {

namespace {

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

std::optional<std::string> protect_secret(std::string_view secret)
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

std::optional<std::string> unprotect_secret(std::string_view blob)
{
    if (blob.size() > MAXDWORD)
        return std::nullopt;
    DATA_BLOB in = blob_of(blob);
    DATA_BLOB out {};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take(out, true);
}

}

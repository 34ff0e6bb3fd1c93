// A settings file as read from disk, including the protected device key in it. A document that
// reads as whole must write back to the same members, and a stored device key must open to one
// of its three forms without crashing, whatever the bytes.
#include "scratch_folder.hpp"
#include "store/device_key.hpp"
#include "store/settings_document.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

mipo::KeyVault const& vault()
{
    static mipo::fuzz::ScratchFolder const folder;
    static mipo::KeyVault const vault { folder.path(), "roz.ududivedad.uru.fuzz" };
    return vault;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    mipo::fuzz::without_secret_store();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    mipo::SettingsDocument document = mipo::parse_settings(std::span(data, size));
    if (document.damaged)
        return 0;
    std::string text = mipo::serialize_settings(document.members);
    auto again = mipo::parse_settings(std::span(reinterpret_cast<uint8_t const*>(text.data()), text.size()));
    if (again.damaged || again.members != document.members)
        std::abort();
    if (auto key = document.members.find(mipo::device_key_setting); key != document.members.end())
        (void)mipo::open_device_key(*key, vault());
    return 0;
}

#include "platform/linux/wrapping_key_secret_service.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace mipo {

namespace {

constexpr char service_name[] = "org.freedesktop.secrets";
constexpr char purpose_attribute[] = "purpose";
constexpr char purpose[] = "key-wrapping";
// How long the bus may take to say whether a service is running; a desktop without one must not
// be kept waiting.
constexpr int owner_check_timeout_ms = 500;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// The session bus's address, when there is a bus to reach. GLib, asked without one, would start
// a bus of its own (dbus-launch); a desktop without a bus has no secret store either.
std::optional<std::string> session_bus_address()
{
    if (char const* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    char const* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return std::nullopt;
    std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    struct stat info { };
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return std::nullopt;
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

// Whether a secret store owns its name on the bus right now. The question is asked without
// auto-start, so a store that is installed but not running stays so, and the library below
// (which would start it) is only asked once one is there.
bool service_running()
{
    auto address = session_bus_address();
    if (!address)
        return false;
    GObjectPtr<GDBusConnection> bus { g_dbus_connection_new_for_address_sync(address->c_str(),
        GDBusConnectionFlags(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr) };
    if (!bus)
        return false;
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", service_name), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, owner_check_timeout_ms, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return owned;
}

// The key is kept in the store as hexadecimal text, which the store's own viewers show as is.
std::optional<WrappingKey> key_from(SecretValue* value)
{
    gsize length = 0;
    gchar const* text = secret_value_get(value, &length);
    if (!text || length != WrappingKey::size * 2)
        return std::nullopt;
    std::array<unsigned char, WrappingKey::size> bytes {};
    size_t decoded = 0;
    char const* end = nullptr;
    bool whole = sodium_hex2bin(bytes.data(), bytes.size(), text, length, nullptr, &decoded, &end) == 0
        && decoded == bytes.size() && end == text + length;
    auto key = whole ? WrappingKey::copy_of(bytes) : std::nullopt;
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

struct Search {
    bool answered = false;
    bool any_items = false; // locked ones too
    std::vector<WrappingKey> keys;
};

// Searching neither unlocks locked items nor prompts; the secrets of unlocked items come along.
Search search(SecretService* service, SecretSchema const& schema, GHashTable* attributes)
{
    GError* error = nullptr;
    GList* items = secret_service_search_sync(service, &schema, attributes,
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
    Search result;
    result.answered = error == nullptr;
    g_clear_error(&error);
    std::vector<std::pair<std::string, WrappingKey>> found;
    for (GList* at = items; at; at = at->next) {
        result.any_items = true;
        auto* item = SECRET_ITEM(at->data);
        if (secret_item_get_locked(item))
            continue;
        SecretValue* value = secret_item_get_secret(item);
        if (!value)
            continue;
        auto key = key_from(value);
        secret_value_unref(value);
        if (key)
            found.emplace_back(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)), std::move(*key));
    }
    g_list_free_full(items, g_object_unref);
    // The item paths give every copy of the program the same first key.
    std::sort(found.begin(), found.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (auto& entry : found)
        result.keys.push_back(std::move(entry.second));
    return result;
}

bool store_new_key(
    SecretService* service, SecretSchema const& schema, GHashTable* attributes, std::string const& identifier)
{
    GObjectPtr<SecretCollection> collection { secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr) };
    // A locked collection would need the user to unlock it, which is never asked for here.
    if (!collection || secret_collection_get_locked(collection.get()))
        return false;
    std::array<unsigned char, WrappingKey::size> bytes {};
    std::array<char, WrappingKey::size * 2 + 1> text {};
    randombytes_buf(bytes.data(), bytes.size());
    sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    // The value copies the text into memory of its own.
    SecretValue* value = secret_value_new(text.data(), WrappingKey::size * 2, "text/plain");
    sodium_memzero(text.data(), text.size());
    std::string const label = identifier + " device key protection";
    GObjectPtr<SecretItem> item { secret_item_create_sync(
        collection.get(), &schema, attributes, label.c_str(), value, SECRET_ITEM_CREATE_NONE, nullptr, nullptr) };
    secret_value_unref(value);
    return item != nullptr;
}

}

std::vector<WrappingKey> secret_service_keys(std::string const& identifier, ServiceLookup lookup)
{
    if (identifier.empty() || !sodium_ready() || !service_running())
        return {};
    GObjectPtr<SecretService> service { secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, nullptr) };
    if (!service)
        return {};
    SecretSchema schema {};
    schema.name = identifier.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = { purpose_attribute, SECRET_SCHEMA_ATTRIBUTE_STRING };
    std::unique_ptr<GHashTable, HashTableUnref> attributes { secret_attributes_build(
        &schema, purpose_attribute, purpose, nullptr) };
    if (!attributes)
        return {};

    Search found = search(service.get(), schema, attributes.get());
    // A new key only where the store answered and holds none at all: a failed search or a locked
    // key must not end with a second key beside the first.
    if (lookup == ServiceLookup::find_or_create && found.answered && !found.any_items
        && store_new_key(service.get(), schema, attributes.get(), identifier))
        found = search(service.get(), schema, attributes.get());
    return std::move(found.keys);
}

}

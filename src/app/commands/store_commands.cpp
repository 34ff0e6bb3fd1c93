/*
 * Gives the page named settings stores to read and write by key. Loading checks the name and
 * options, opens the store if it is not open yet and puts a handle in the resource table; the id
 * of that handle is the rid the reads and writes take. Such a request goes from rid to handle,
 * from the handle's name to the open store, and then makes one call on it. Stores and handles are
 * kept in separate collections, so a request fails when either is gone.
 */
#include "app/commands/commands.hpp"
#include "shell/shell.hpp"
#include "store/settings_stores.hpp"

#include <string>

namespace mipo {

namespace {

// Counted in bytes, not characters: a key of 400 characters that take three bytes each has 1200
// bytes and is refused.
constexpr size_t max_key_bytes = 1024;

// Every command that takes a store by name reads it through here, so a bad name is refused before
// any lookup or opening. The reference points into args and is valid only as long as they are.
std::string const& store_name(Json const& args)
{
    auto const& name = args["path"].get_ref<std::string const&>();
    if (!is_store_name(name))
        throw CommandError("a settings store is named by a file name of at most 255 letters, digits, '.', '_' "
                           "or '-' that ends in \".json\", does not start with '.' and names no device");
    return name;
}

void check_key(std::string const& key)
{
    if (key.empty() || key.size() > max_key_bytes)
        throw CommandError("a settings key is a string of 1 to " + std::to_string(max_key_bytes) + " bytes");
}

std::string const& key_arg(Json const& args)
{
    auto const& key = args["key"].get_ref<std::string const&>();
    check_key(key);
    return key;
}

// What store.load works with when the page gives no options: no defaults, and saving by itself
// switched on. A missing or null member keeps the value set here.
struct LoadOptions {
    Json defaults = Json::object();
    bool auto_save = true;
};

// The options of store.load. The store saves by itself only when the program ends, so a number
// of milliseconds (how long another host waits before saving) means the same as true.
LoadOptions load_options(Json const& args)
{
    LoadOptions options;
    auto it = args.find("options");
    if (it == args.end() || it->is_null())
        return options;
    if (!it->is_object())
        throw CommandError("the options of a settings store must be an object");
    // A boolean is taken as it is, a number from 0 up leaves the default true, and a negative
    // number or another type is refused. So 0 does not switch saving off; only false does.
    if (auto auto_save = it->find("autoSave"); auto_save != it->end() && !auto_save->is_null()) {
        if (auto_save->is_boolean())
            options.auto_save = auto_save->get<bool>();
        else if (!auto_save->is_number() || auto_save->get<double>() < 0)
            throw CommandError("autoSave must be a boolean or a number of milliseconds");
    }
    if (auto defaults = it->find("defaults"); defaults != it->end() && !defaults->is_null()) {
        if (!defaults->is_object())
            throw CommandError("the defaults of a settings store must be an object");
        // Default keys keep the same rule as keys in requests, since a default under an empty or
        // overlong key could not be asked for by store.get. One bad key refuses the whole load,
        // before the store is opened.
        for (auto const& member : defaults->items())
            check_key(member.key());
        options.defaults = *defaults;
    }
    return options;
}

// The store a handle the page holds names.
SettingsStore& store_arg(ResourceTable const& resources, SettingsStores& stores, Json const& id)
{
    // Two lookups must succeed: the id must name a store handle, and the store of that name must
    // still be open. Both failures give the same error. The reference returned points into the
    // collection of open stores, so it is used within the request and not kept.
    if (auto const* handle = resources.store(resource_id(id))) {
        if (auto* store = stores.find(handle->name))
            return *store;
    }
    throw CommandError("no settings store with the id " + id.dump());
}

}

void add_store_commands(CommandTable& table, CommandContext& context)
{
    // The lambdas below capture both collections by reference and stay in the table, so the
    // collections must outlive it.
    ResourceTable& resources = context.shell.resources();
    SettingsStores& stores = context.stores;
    ArgRule const rid { "rid", ArgType::Integer };
    ArgRule const key { "key", ArgType::String };

    // The pet loads the store before every read and write, so one file keeps one handle while the
    // page holds it; a new one each time would fill the resource table.
    table["store.load"] = { { { "path", ArgType::String }, { "options", ArgType::Any, true } },
        [&resources, &stores](Json const& args) {
            auto const& name = store_name(args);
            auto options = load_options(args);
            // A held handle is returned at once. The options of this call have been checked by
            // then but have no effect: defaults and autoSave count only in the call that opens the
            // store.
            if (auto held = resources.id_of_store(name))
                return Json(*held);
            // A store can still be open while no handle names it. It then just gets a new handle,
            // again without regard to the options.
            if (!stores.find(name)) {
                // The function passed in answers true for a store the page still has a handle on,
                // so the collection can tell stores in use from those left over before another one
                // is opened.
                stores.let_go(
                    [&resources](std::string const& open) { return resources.id_of_store(open).has_value(); });
                // A failure comes back as text and is thrown before hold runs, so a store that did
                // not open leaves no handle behind.
                if (auto error = stores.open(name, options.defaults, options.auto_save))
                    throw CommandError(*error);
            }
            return Json(hold(resources, StoreHandle { name }));
        } };
    table["store.get_store"] = { { { "path", ArgType::String } }, [&resources](Json const& args) {
                                    // Looks among the held handles only and opens nothing; null
                                    // means the page holds no handle on that store.
                                    auto held = resources.id_of_store(store_name(args));
                                    return held ? Json(*held) : Json();
                                } };
    table["store.get"] = { { rid, key }, [&resources, &stores](Json const& args) {
                              // A key that is not there answers null, just as a key whose stored
                              // value is null does.
                              auto value = store_arg(resources, stores, args["rid"]).get(key_arg(args));
                              return value ? std::move(*value) : Json();
                          } };
    // A value may be null, which the argument check would take for a missing argument.
    table["store.set"] = { { rid, key, { "value", ArgType::Any, true } }, [&resources, &stores](Json const& args) {
                              auto& store = store_arg(resources, stores, args["rid"]);
                              auto const& name = key_arg(args);
                              if (!args.contains("value"))
                                  throw CommandError("missing argument 'value'");
                              // The store may refuse a value as well; the reason it gives as text
                              // becomes the error the page sees.
                              if (auto error = store.set(name, args["value"]))
                                  throw CommandError(*error);
                              return Json();
                          } };
    table["store.has"] = { { rid, key }, [&resources, &stores](Json const& args) {
                              return Json(store_arg(resources, stores, args["rid"]).has(key_arg(args)));
                          } };
    table["store.delete"] = { { rid, key }, [&resources, &stores](Json const& args) {
                                 return Json(store_arg(resources, stores, args["rid"]).erase(key_arg(args)));
                             } };
    table["store.clear"] = { { rid }, [&resources, &stores](Json const& args) {
                                store_arg(resources, stores, args["rid"]).clear();
                                return Json();
                            } };
    table["store.reset"] = { { rid }, [&resources, &stores](Json const& args) {
                                store_arg(resources, stores, args["rid"]).reset();
                                return Json();
                            } };
    table["store.keys"] = { { rid },
        [&resources, &stores](Json const& args) { return Json(store_arg(resources, stores, args["rid"]).keys()); } };
    table["store.values"] = { { rid },
        [&resources, &stores](Json const& args) { return store_arg(resources, stores, args["rid"]).values(); } };
    table["store.entries"] = { { rid },
        [&resources, &stores](Json const& args) { return store_arg(resources, stores, args["rid"]).entries(); } };
    table["store.length"] = { { rid },
        [&resources, &stores](Json const& args) { return Json(store_arg(resources, stores, args["rid"]).length()); } };
    table["store.reload"] = { { rid }, [&resources, &stores](Json const& args) {
                                 store_arg(resources, stores, args["rid"]).reload();
                                 return Json();
                             } };
    table["store.save"] = { { rid }, [&resources, &stores](Json const& args) {
                               // A save that fails is reported to the page as an error, so a null
                               // answer means the store reported none.
                               if (auto error = store_arg(resources, stores, args["rid"]).save())
                                   throw CommandError(*error);
                               return Json();
                           } };
}

}

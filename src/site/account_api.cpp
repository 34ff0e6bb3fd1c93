/*
 * Serves the account page: one handler lists the linked devices as JSON, the other unlinks one.
 * Both turn away the pet's origin before they touch the store. An unlink changes the store first
 * and signals the hub second, so a held request that wakes up reads the new state.
 */
#include "site/account_api.hpp"

#include "core/json.hpp"
#include "site/request_guard.hpp"

namespace mipo::site {

namespace {

// The pet's own document reads its loadout, but has no business with the account.
bool refuse_pet(SiteContext& context, httplib::Request const& request, httplib::Response& response)
{
    // True means the 403 is already written, so the handler must return at once.
    if (context.origins.caller(request.get_header_value("Origin")) != SiteOrigins::Caller::pet)
        return false;
    answer_error(response, 403, "origin not allowed");
    return true;
}

void list_devices(SiteContext& context, httplib::Request const& request, httplib::Response& response)
{
    if (refuse_pet(context, request, response))
        return;
    Json devices = Json::array();
    // The store's default limit applies here: the list ends after 500 devices, in id order.
    for (auto const& device : context.store.linked_devices()) {
        // Name and loadout start as null so that both keys are present even when the device has no
        // value for them.
        Json entry { { "deviceId", device.id }, { "petName", nullptr }, { "loadout", nullptr } };
        if (device.state.pet_name)
            entry["petName"] = *device.state.pet_name;
        if (auto const& loadout = device.state.loadout)
            entry["loadout"] = { { "hue", loadout->hue }, { "size", loadout->size }, { "form", loadout->form } };
        devices.push_back(std::move(entry));
    }
    answer_json(response, 200, Json { { "devices", devices } }.dump());
}

void unlink_device(SiteContext& context, httplib::Request const& request, httplib::Response& response)
{
    if (refuse_pet(context, request, response))
        return;
    std::string id = request.matches[1];
    if (!is_valid_device_id(id))
        return answer_error(response, 400, "malformed device id");
    // A known device that is already unlinked still counts as found, so repeating the call gives
    // 204 again.
    if (!context.store.unlink(id))
        return answer_error(response, 404, "no such device");
    // The pet's waiting request learns at once that it is no longer linked.
    context.hub.changed(id);
    response.status = 204;
}

}

void add_account_api(httplib::Server& server, SiteContext& context)
{
    server.Get("/api/account/devices",
        [&context](auto const& request, auto& response) { list_devices(context, request, response); });
    server.Delete(R"(/api/account/devices/([^/]+))",
        [&context](auto const& request, auto& response) { unlink_device(context, request, response); });
}

}

/*
 * Serves a device's loadout to the pet and takes saves from the customize page. Both handlers
 * begin with admit_device, which has already answered when it gives none. A read may then be held
 * in the hub until a save or an unlink signals the device, its time runs out or the hub stops. A
 * save writes to the store before it signals, so the reader it wakes finds the new version.
 */
#include "site/loadout_api.hpp"

#include "core/json.hpp"
#include "site/request_guard.hpp"

#include <charconv>
#include <cstdint>

namespace mipo::site {

namespace {

constexpr char loadout_path[] = R"(/api/device/([^/]+)/loadout)";

// A non-negative decimal number, as a pet writes versions and times.
std::optional<std::int64_t> read_count(std::string const& text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is checked too: "12a"
    // reads 12 but is refused. It also accepts a minus sign and reports overflow as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Checks the id and the key and lets the device in, registering it on its first request.
// Answers the refusal itself and gives none then.
std::optional<std::string> admit_device(
    SiteContext& context, httplib::Request const& request, httplib::Response& response)
{
    std::string id = request.matches[1];
    if (!is_valid_device_id(id)) {
        answer_error(response, 400, "malformed device id");
        return std::nullopt;
    }
    // Kept in a variable because the key below is a view into it.
    auto authorization = request.get_header_value("Authorization");
    auto key = bearer_key(authorization);
    if (!key || !is_valid_device_key(*key)) {
        response.set_header("WWW-Authenticate", "Bearer");
        answer_error(response, 401, "a device key is needed");
        return std::nullopt;
    }
    switch (context.store.admit(id, *key)) {
    case Admission::granted:
        return id;
    case Admission::wrong_key:
        response.set_header("WWW-Authenticate", "Bearer");
        answer_error(response, 401, "wrong device key");
        return std::nullopt;
    case Admission::full:
        // Leaves the switch for the 503 below.
        break;
    }
    answer_error(response, 503, "no room for another device");
    return std::nullopt;
}

void get_loadout(SiteContext& context, httplib::Request const& request, httplib::Response& response)
{
    auto id = admit_device(context, request, response);
    if (!id)
        return;
    bool waiting = request.get_param_value("wait") == "1";
    // Saved versions are above 0, so a waiting request without since is answered at once if the
    // device is linked.
    std::int64_t since = 0;
    if (waiting && request.has_param("since")) {
        auto value = read_count(request.get_param_value("since"));
        if (!value)
            return answer_error(response, 400, "since must be a version number");
        since = *value;
    }
    auto hold = context.hold_cap;
    if (request.has_param("timeout")) {
        auto value = read_count(request.get_param_value("timeout"));
        if (!value)
            return answer_error(response, 400, "timeout must be a number of milliseconds");
        // The pet can only shorten the hold: a timeout above the cap has no effect, and 0 means an
        // answer without waiting.
        hold = std::min(hold, std::chrono::milliseconds(*value));
    }

    // A waiting request is answered when its device has a newer loadout than the pet's. The
    // service also holds an immediate request of a device that is not linked, so a pet that
    // asks again at once after every answer waits here for its owner instead of polling.
    auto ready = [&](DeviceState const& state) { return state.linked && (!waiting || state.updated_at > since); };
    // The ticket must come before the read of the store. A save between the two then raises the
    // generation and wait returns at once; in the other order that save would be missed and the
    // request held for nothing.
    auto ticket = context.hub.enter(*id);
    auto state = context.store.state(*id);
    if (!ready(state) && hold.count() > 0) {
        auto outcome = context.hub.wait(*ticket, std::chrono::steady_clock::now() + hold);
        // Only a refusal becomes an error. After a timeout or a stop, the state read before the
        // wait is still the answer.
        if (outcome == LoadoutHub::Wait::refused) {
            response.set_header("Retry-After", "1");
            return answer_error(response, 503, "too many waiting requests");
        }
        // One signal is enough to answer, whatever it was: after an unlink the fresh state says
        // linked is false.
        if (outcome == LoadoutHub::Wait::changed)
            state = context.store.state(*id);
    }
    // For a linked device at version 100, since=100 gives unchanged true after the hold runs out,
    // and since=99 gives false at once.
    answer_json(response, 200, loadout_answer(state, waiting ? std::optional(!ready(state)) : std::nullopt));
}

void put_loadout(SiteContext& context, httplib::Request const& request, httplib::Response& response)
{
    auto id = admit_device(context, request, response);
    if (!id)
        return;
    auto change = parse_loadout_change(request.body);
    if (auto const* problem = std::get_if<std::string>(&change))
        return answer_error(response, 400, *problem);
    auto state = context.store.save(*id, std::get<LoadoutChange>(change));
    context.hub.changed(*id);
    answer_json(response, 200, loadout_answer(state, std::nullopt));
}

}

std::string loadout_answer(DeviceState const& state, std::optional<bool> unchanged)
{
    Json answer { { "linked", state.linked } };
    // The store keeps the loadout and name of an unlinked device, but they are not shown here. A
    // missing loadout is sent as null, a missing name is left out.
    if (state.linked && state.loadout) {
        answer["loadout"] = Json {
            { "hue", state.loadout->hue },
            { "size", state.loadout->size },
            { "form", state.loadout->form },
            { "updatedAt", state.updated_at },
        };
    } else {
        answer["loadout"] = nullptr;
    }
    if (state.linked && state.pet_name)
        answer["petName"] = *state.pet_name;
    if (unchanged)
        answer["unchanged"] = *unchanged;
    return answer.dump();
}

void add_loadout_api(httplib::Server& server, SiteContext& context)
{
    server.Get(
        loadout_path, [&context](auto const& request, auto& response) { get_loadout(context, request, response); });
    server.Put(
        loadout_path, [&context](auto const& request, auto& response) { put_loadout(context, request, response); });
}

}

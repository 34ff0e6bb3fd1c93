#pragma once

#include "platform/linux/wrapping_key.hpp"

#include <string>
#include <vector>

namespace mipo {

// The wrapping keys in the desktop's secret store (a Secret Service on the session bus), found by
// the application's identifier as the schema and an attribute that names their purpose.

enum class ServiceLookup {
    find,
    // When the service answers and holds no usable key, a new one is stored in its default
    // collection first.
    find_or_create,
};

// Every usable key, the one to seal new secrets with first, in an order that every copy of the
// program sees alike. Two copies starting at once may each store a key; both are kept and both
// are found, so what either sealed stays readable. Empty when there is no session bus, no
// service, the keys are locked, or anything fails. Nothing here starts a service that is not
// running or asks the user to unlock one.
std::vector<WrappingKey> secret_service_keys(std::string const& identifier, ServiceLookup lookup);

}

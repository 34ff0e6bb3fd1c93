#pragma once

#include <exception>

namespace mipo {

// Runs the body of a function that Windows calls (a window procedure, an enumeration or event
// callback). Unwinding into system code is undefined, so an exception that reaches this point is
// fatal and ends the process here, with the exception's message on standard error.
template <typename Body> auto run_system_callback(Body&& body) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        std::terminate();
    }
}

}

#pragma once

#include <exception>

namespace mipo {

// Runs the body of a function that the system or a library calls (a window procedure, a GLib
// source, a signal or D-Bus handler, an enumeration or event callback, a thread's start).
// Unwinding into system code is undefined, so an exception that reaches this point is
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

/*
 * Changes an environment variable for as long as the object lives and then puts back what it
 * found, so nested overrides of one variable unwind correctly.
 */
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace mipo {

// Sets (or, with nothing, removes) one environment variable for one scope.
class EnvironmentOverride {
public:
    EnvironmentOverride(char const* name, std::optional<std::string> const& value)
        : m_name(name)
    {
        if (char const* old = getenv(name))
            m_old = old;
        set(value);
    }
    ~EnvironmentOverride() { set(m_old); }
    EnvironmentOverride(EnvironmentOverride const&) = delete;
    EnvironmentOverride& operator=(EnvironmentOverride const&) = delete;

private:
    void set(std::optional<std::string> const& value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }

    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    char const* m_name;
    std::optional<std::string> m_old;
};

}

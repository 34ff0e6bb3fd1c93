/*
 * Decides whether a text is a web address that may be opened, and returns the cleaned text rather
 * than the input.
 */
#include "open_url/external_url.hpp"

#include <algorithm>

namespace mipo {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

}

std::optional<std::string> checked_external_url(std::string_view url)
{
    // Quotes go before the checks, so what is checked is exactly what is returned.
    std::string address;
    std::ranges::copy_if(url, std::back_inserter(address), [](char c) { return c != '"'; });
    std::string_view rest = address;
    for (std::string_view scheme : { "http://", "https://" }) {
        if (starts_with_ignoring_case(rest, scheme)) {
            // Only the view is shortened; address keeps its scheme for the return.
            rest.remove_prefix(scheme.size());
            // A host must follow; control characters and spaces never reach the browser.
            bool has_host = !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
            // Bytes from 0x80 up, as in UTF-8 text, pass because the comparison is unsigned.
            bool clean = std::ranges::none_of(rest, [](unsigned char c) { return c <= ' ' || c == 0x7f; });
            if (has_host && clean)
                return address;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}

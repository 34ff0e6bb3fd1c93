/*
 * Turns the command line into SiteOptions in one pass from left to right, ending at the first help
 * flag or the first mistake. Every option but --data takes one path: its name picks a range,
 * whole_number checks the text against it, and the result goes into its field. An option given
 * twice keeps the later value.
 */
#include "site/site_options.hpp"

#include <charconv>
#include <optional>

namespace mipo::site {

char const site_usage[] = R"(Usage: mipo-site [--port N] [--data DIR] [--hold-cap-ms N] [--max-held N] [--parent PID]
The local companion service of Zindra Mipo, on 127.0.0.1 and ::1 only.
  --port N          port to listen on (default 3004; 0 picks a free one)
  --data DIR        folder of the database (default: the per-user data folder)
  --hold-cap-ms N   longest hold of a loadout request, 1 to 9000 (default 9000)
  --max-held N      requests held at once before refusing more, 1 to 100000 (default 1000)
  --parent PID      stop when process PID, which started this one, ends
)";

namespace {

// Both bounds are allowed. The parse must reach the end of the text, so "80x" gives nothing
// although 80 was read, and a number too large for long long fails through the error code.
std::optional<long long> whole_number(std::string_view text, long long low, long long high)
{
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

}

std::variant<SiteOptions, ShowUsage, std::string> parse_site_options(std::span<const std::string_view> args)
{
    SiteOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto name = args[i];
        if (name == "--help" || name == "-h")
            return ShowUsage {};
        if (name != "--port" && name != "--data" && name != "--hold-cap-ms" && name != "--max-held"
            && name != "--parent")
            return "unknown option " + std::string(name);
        if (i + 1 == args.size())
            return std::string(name) + " needs a value";
        // Whatever follows is taken as the value, even another option: "--port --help" reports a
        // bad port number instead of showing the usage.
        auto value = args[++i];
        if (name == "--data") {
            if (value.empty())
                return std::string("--data needs a folder");
            options.data_folder = std::filesystem::path(value);
            continue;
        }
        struct Range {
            long long low, high;
        };
        // The last branch stands for --max-held, as does the last one below. A new numeric option
        // needs its name in the check above and a branch in both places. The upper bounds also
        // keep the casts below from losing digits.
        auto range = name == "--port" ? Range { 0, 65535 }
            : name == "--parent"      ? Range { 1, 2147483647 }
            : name == "--hold-cap-ms" ? Range { 1, 9000 }
                                      : Range { 1, 100000 };
        auto number = whole_number(value, range.low, range.high);
        if (!number)
            return std::string(name) + " must be a whole number from " + std::to_string(range.low) + " to "
                + std::to_string(range.high);
        if (name == "--port")
            options.port = static_cast<int>(*number);
        else if (name == "--parent")
            options.parent = static_cast<long>(*number);
        else if (name == "--hold-cap-ms")
            options.hold_cap = std::chrono::milliseconds(*number);
        else
            options.max_held = static_cast<std::size_t>(*number);
    }
    return options;
}

}

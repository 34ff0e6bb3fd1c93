#include "store/damaged_copies.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

namespace mipo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view marker = ".damaged-";
constexpr size_t stamp_length = 16; // YYYYMMDDTHHMMSSZ

std::string utc_stamp(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    auto day = floor<days>(now);
    year_month_day date { day };
    hh_mm_ss time { floor<seconds>(now - day) };
    char text[32];
    std::snprintf(text, sizeof text,
        "%04d%02u%02u"
        "T%02d%02d%02lldZ",
        static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<long long>(time.seconds().count()));
    return text;
}

// A copy of the file, ordered by when it was made: by its time, then by its counter.
struct Copy {
    std::string stamp;
    unsigned long counter = 0;
    fs::path path;

    bool operator<(Copy const& other) const { return std::tie(stamp, counter) < std::tie(other.stamp, other.counter); }
};

bool all_digits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The copy a folder entry is, when its name is "<prefix><stamp>" or "<prefix><stamp>-<counter>".
std::optional<Copy> copy_of(fs::path const& entry, std::string_view prefix)
{
    // A name this system cannot spell in UTF-8 (Windows allows lone surrogates) is not a copy.
    std::string name;
    try {
        auto text = entry.filename().u8string();
        name.assign(text.begin(), text.end());
    } catch (std::exception const&) {
        return std::nullopt;
    }
    if (!std::string_view(name).starts_with(prefix))
        return std::nullopt;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    if (rest.size() < stamp_length)
        return std::nullopt;
    std::string_view stamp = rest.substr(0, stamp_length), tail = rest.substr(stamp_length);
    if (!all_digits(stamp.substr(0, 8)) || stamp[8] != 'T' || !all_digits(stamp.substr(9, 6)) || stamp[15] != 'Z')
        return std::nullopt;
    Copy copy { std::string(stamp), 0, entry };
    if (!tail.empty()) {
        // Counters stay small (copies of one second); a longer one is not a name this module wrote.
        if (tail[0] != '-' || tail.size() > 10 || !all_digits(tail.substr(1)))
            return std::nullopt;
        copy.counter = std::stoul(std::string(tail.substr(1)));
    }
    return copy;
}

std::vector<Copy> copies_of(fs::path const& file, std::string_view prefix)
{
    std::vector<Copy> copies;
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (auto copy = copy_of(it->path(), prefix))
            copies.push_back(std::move(*copy));
    }
    return copies;
}

}

bool keep_damaged_copy(fs::path const& file, std::chrono::system_clock::time_point now)
{
    std::string const prefix = file.filename().string() + std::string(marker);
    auto copies = copies_of(file, prefix);

    Copy copy { utc_stamp(now), 0, {} };
    for (auto const& old : copies) {
        if (old.stamp == copy.stamp)
            copy.counter = std::max(copy.counter, old.counter + 1);
    }
    // Renaming replaces an existing file of the new name, so the name must be a free one.
    std::error_code error;
    for (;; ++copy.counter) {
        std::string name = prefix + copy.stamp + (copy.counter ? "-" + std::to_string(copy.counter) : "");
        copy.path = file.parent_path() / name;
        if (!fs::exists(fs::symlink_status(copy.path, error)))
            break;
    }
    fs::rename(file, copy.path, error);
    if (error)
        return error == std::errc::no_such_file_or_directory;

    std::erase_if(copies, [&copy](Copy const& old) { return old.path == copy.path; });
    std::sort(copies.begin(), copies.end());
    size_t const others = kept_damaged_copies - 1;
    for (size_t i = 0; i + others < copies.size(); ++i)
        fs::remove(copies[i].path, error); // a copy that will not go is left; the new one is kept
    return true;
}

}

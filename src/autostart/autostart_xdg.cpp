#include "autostart/autostart.hpp"

#include "core/identity.hpp"
#include "platform/atomic_file.hpp"
#include "platform/small_file.hpp"

#include <glib.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace mipo {

namespace {

namespace fs = std::filesystem;

// The key by which the program knows an entry as its own.
constexpr std::string_view marker_key = "X-Zindra-Mipo-Autostart";
// A desktop entry is a few lines; anything larger is not one of ours.
constexpr size_t entry_cap = 64 * 1024;

// The folder is looked up on every call rather than through GLib, which keeps its first answer
// for the life of the process. A relative XDG_CONFIG_HOME is to be ignored.
fs::path entry_path()
{
    fs::path config;
    if (char const* value = getenv("XDG_CONFIG_HOME"); value && fs::path(value).is_absolute())
        config = value;
    else if (char const* home = getenv("HOME"); home && fs::path(home).is_absolute())
        config = fs::path(home) / ".config";
    else
        config = fs::path(g_get_home_dir()) / ".config";
    return config / "autostart" / (std::string(identity.identifier) + ".desktop");
}

std::string_view trimmed(std::string_view text)
{
    auto const blank = " \t\r";
    auto first = text.find_first_not_of(blank);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

struct Entry {
    bool ours = false;
    bool hidden = false;
};

// Reads the keys of the [Desktop Entry] group that matter here; nothing when there is no
// readable regular file at the path.
std::optional<Entry> read_entry(fs::path const& path)
{
    auto file = read_small_regular_file(path.string(), entry_cap);
    if (!file.bytes)
        return std::nullopt;
    std::string_view text(reinterpret_cast<char const*>(file.bytes->data()), file.bytes->size());
    Entry entry;
    bool in_main_group = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        if (line.starts_with('[')) {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        auto equals = line.find('=');
        if (!in_main_group || equals == std::string_view::npos)
            continue;
        auto key = trimmed(line.substr(0, equals));
        auto value = trimmed(line.substr(equals + 1));
        if (key == marker_key)
            entry.ours = value == "true";
        else if (key == "Hidden")
            entry.hidden = value == "true";
    }
    return entry;
}

// The Exec value that starts the program at this path: the path quoted as one argument, where a
// backslash escapes the characters special inside quotes; then every backslash is doubled by the
// string escapes of the file format, which readers undo first. A percent sign is
// doubled so that it is not read as a field code. A path with control characters cannot be
// written on one line and is refused.
std::optional<std::string> exec_value(std::string const& program)
{
    std::string out = "\"";
    for (char c : program) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
        if (c == '"' || c == '`' || c == '$')
            out += "\\\\";
        else if (c == '\\')
            out += "\\\\\\";
        else if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

std::optional<std::string> entry_text()
{
    std::error_code error;
    auto program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute())
        return std::nullopt;
    auto exec = exec_value(program.string());
    if (!exec)
        return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name="
        + std::string(identity.product_name) + "\nExec=" + *exec + "\nIcon=" + std::string(identity.package_name)
        + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n" + std::string(marker_key) + "=true\n";
}

}

bool autostart_enabled()
{
    auto entry = read_entry(entry_path());
    return entry && entry->ours && !entry->hidden;
}

bool set_autostart(bool on)
{
    auto path = entry_path();
    std::error_code error;
    bool exists = fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
    if (exists) {
        auto entry = read_entry(path);
        if (!entry || !entry->ours)
            return false;
    }
    if (!on)
        return !exists || (fs::remove(path, error) && !error);
    auto text = entry_text();
    if (!text || make_private_folder(path.parent_path()))
        return false;
    std::span bytes(reinterpret_cast<uint8_t const*>(text->data()), text->size());
    return !replace_file(path, bytes);
}

}

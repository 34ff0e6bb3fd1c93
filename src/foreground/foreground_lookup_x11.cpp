// The application in front on X11: the window manager names the active window, the window names
// its process, and /proc names the process's executable.
#include "foreground/desktop_entry_icon.hpp"
#include "foreground/foreground_lookup.hpp"
#include "foreground/window_icon.hpp"
#include "platform/image_codec.hpp"
#include "platform/linux/x11_connection.hpp"

#include <glib.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace mipo {

namespace {

std::optional<std::string> executable_of(uint32_t pid)
{
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[PATH_MAX];
    ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) == sizeof buffer)
        return std::nullopt;
    std::string path(buffer, static_cast<size_t>(length));
    // An executable replaced while it runs (an upgrade) still names the program it was.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

// WM_CLASS holds the instance and the class name, each ended by a zero byte.
std::pair<std::string, std::string> window_class(XConnection& x, xcb_window_t window)
{
    auto text = x.bytes(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 512).value_or("");
    auto end = text.find('\0');
    std::string instance = text.substr(0, end);
    std::string name = end == text.npos ? "" : text.substr(end + 1);
    if (auto tail = name.find('\0'); tail != name.npos)
        name.resize(tail);
    return { instance, name };
}

std::string base64(std::string const& bytes)
{
    gchar* text = g_base64_encode(reinterpret_cast<guchar const*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// The icon is drawn small beside the pet, so larger images are scaled to this side first.
constexpr uint32_t icon_side_wanted = 32;
// _NET_WM_ICON of a browser holds several sizes up to 256 x 256; nothing sane is larger.
constexpr uint32_t icon_property_limit = 1 << 20;

}

std::optional<ForegroundProcess> find_foreground_process()
{
    XConnection* x = this_thread_x();
    if (!x)
        return std::nullopt;
    auto window = x->item(x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    auto pid = x->item(*window, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0 || *pid == static_cast<uint32_t>(getpid()))
        return std::nullopt;
    auto path = executable_of(*pid);
    if (!path)
        return std::nullopt;
    return ForegroundProcess { *window, *pid, std::move(*path) };
}

std::optional<std::string> extract_icon(ForegroundProcess const& process)
{
    XConnection* x = this_thread_x();
    if (!x)
        return std::nullopt;
    auto window = static_cast<xcb_window_t>(process.window);
    auto icon = best_window_icon(
        x->items(window, x->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, icon_property_limit), icon_side_wanted);
    if (!icon) {
        auto [instance, class_name] = window_class(*x, window);
        icon = desktop_entry_icon({ process.executable_path, instance, class_name }, icon_side_wanted);
    }
    if (!icon)
        return std::nullopt;
    auto png = encode_png(fit_within(*icon, icon_side_wanted));
    if (!png)
        return std::nullopt;
    return base64(*png);
}

}

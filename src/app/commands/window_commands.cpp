/*
 * Registers the commands with which the page reads and controls its one window. A request first
 * has its optional label checked against the configured one and then goes to the shell. Two local
 * helpers build the plain reads, whose results pass through the to_json overloads, and the
 * actions, which answer null; commands that need more are written into the table directly.
 * Positions are checked here before the shell sees them, while the shell itself judges sizes and
 * reports whether it took them.
 */
#include "app/commands/commands.hpp"
#include "core/config.hpp"
#include "shell/shell.hpp"

#include <cmath>
#include <string>

namespace mipo {

namespace {

Json to_json(Position p) { return { { "x", p.x }, { "y", p.y } }; }
Json to_json(Size s) { return { { "width", s.width }, { "height", s.height } }; }
Json to_json(Monitor const& m)
{
    return { { "name", m.name }, { "position", to_json(m.position) }, { "size", to_json(m.size) },
        { "scaleFactor", m.scale_factor } };
}
// An empty optional becomes null, so the page can tell that there is no such monitor.
Json to_json(std::optional<Monitor> const& m) { return m ? to_json(*m) : Json(); }
Json to_json(std::vector<Monitor> const& list)
{
    Json out = Json::array();
    for (auto const& m : list)
        out.push_back(to_json(m));
    return out;
}
Json to_json(std::optional<std::string> const& s) { return s ? Json(*s) : Json(); }
// Takes the types without an overload of their own, such as bool or ready JSON. Where an overload
// above fits exactly, it is preferred to this template; where it would need a conversion, the
// template is chosen.
template <typename T> Json to_json(T const& value) { return Json(value); }

// Every window operation names its window; there is one, "main", and it is the default.
void check_label(Json const& args, Config const& config)
{
    // A missing or null label passes. The find comes first so that no absent key is read, and the
    // comparison uses the configured label, not a fixed name.
    if (auto it = args.find("label"); it != args.end() && !it->is_null() && *it != config.window.label)
        throw CommandError("window '" + it->get<std::string>() + "' not found");
}

// How far from the origin the page may place the window, in logical pixels. The largest desktops
// span some tens of thousands of pixels, so no useful position is refused; and any position
// within it, scaled by any real scale factor, still fits the 32-bit integers that X11 and Win32
// take, where converting a larger double is undefined.
constexpr double max_window_offset = 1'000'000;

Position position_arg(Json const& args)
{
    double x = args["x"], y = args["y"];
    // Both ends count as inside: 1000000 and -1000000 pass, 1000000.5 does not. NaN and infinities
    // are refused as well.
    auto fits = [](double v) { return std::isfinite(v) && std::abs(v) <= max_window_offset; };
    if (!fits(x) || !fits(y))
        throw CommandError("window position must be within " + std::to_string(static_cast<long>(max_window_offset))
            + " logical pixels of the origin");
    return { x, y };
}

}

void add_window_commands(CommandTable& table, CommandContext& context)
{
    // Shell and configuration are captured by reference in the lambdas below, so both must outlive
    // the table.
    Shell& shell = context.shell;
    Config const& config = context.config;
    auto const label = ArgRule { "label", ArgType::String, true };

    auto query = [&](std::string name, auto read) {
        table[std::move(name)] = { { label }, [&shell, &config, read](Json const& args) {
                                      // Comes before the read, so a request for another window
                                      // gets an error and not this window's values.
                                      check_label(args, config);
                                      return to_json(read(shell));
                                  } };
    };
    auto action = [&](std::string name, std::vector<ArgRule> args, auto act) {
        // The label rule goes in front, so the calls below list only the arguments particular to
        // the action.
        args.insert(args.begin(), label);
        // The outer args are the rules, moved into the table here; the lambda's own args are those
        // of the request. act is copied in because the lambda outlives this function.
        table[std::move(name)] = { std::move(args), [&shell, &config, act](Json const& args) {
                                      check_label(args, config);
                                      act(shell, args);
                                      return Json();
                                  } };
    };

    query("window.title", [](Shell& s) { return s.title(); });
    query("window.theme", [](Shell& s) { return s.theme(); });
    query("window.scale_factor", [](Shell& s) { return s.scale_factor(); });
    query("window.inner_position", [](Shell& s) { return s.inner_position(); });
    query("window.outer_position", [](Shell& s) { return s.outer_position(); });
    query("window.inner_size", [](Shell& s) { return s.inner_size(); });
    query("window.outer_size", [](Shell& s) { return s.outer_size(); });
    query("window.current_monitor", [](Shell& s) { return s.current_monitor(); });
    query("window.primary_monitor", [](Shell& s) { return s.primary_monitor(); });
    query("window.available_monitors", [](Shell& s) { return s.monitors(); });
    query("window.cursor_position", [](Shell& s) { return s.watched_cursor_position(); });
    query("window.get_all_windows", [&config](Shell&) { return Json::array({ config.window.label }); });
    query("window.is_always_on_top", [](Shell& s) { return s.is_always_on_top(); });
    query("window.is_decorated", [](Shell& s) { return s.is_decorated(); });
    query("window.is_enabled", [](Shell& s) { return s.is_enabled(); });
    query("window.is_focused", [](Shell& s) { return s.is_focused(); });
    query("window.is_fullscreen", [](Shell& s) { return s.is_fullscreen(); });
    query("window.is_maximized", [](Shell& s) { return s.is_maximized(); });
    query("window.is_minimized", [](Shell& s) { return s.is_minimized(); });
    query("window.is_resizable", [](Shell& s) { return s.is_resizable(); });
    query("window.is_visible", [](Shell& s) { return s.is_visible(); });
    // The pet window keeps the system's close, maximize and minimize styles.
    for (auto name : { "window.is_closable", "window.is_maximizable", "window.is_minimizable" })
        query(name, [](Shell&) { return true; });

    table["window.monitor_from_point"]
        = { { label, { "x", ArgType::Number }, { "y", ArgType::Number } }, [&shell, &config](Json const& args) {
               // Commands written straight into the table have to check the label themselves,
               // since neither helper does it for them.
               check_label(args, config);
               double x = args["x"], y = args["y"];
               // The left and top edges belong to a monitor, the right and bottom ones do not, so
               // a shared border counts once: with one monitor from 0 to 1920 and the next from
               // 1920 on, x = 1920 lies on the second. If monitors overlap, the first in the list
               // wins.
               for (auto const& m : shell.monitors()) {
                   if (x >= m.position.x && x < m.position.x + m.size.width && y >= m.position.y
                       && y < m.position.y + m.size.height)
                       return to_json(m);
               }
               // A point outside all monitors, such as one in a gap between them, answers null.
               return Json();
           } };
    for (auto name : { "window.activity_name", "window.scene_identifier" }) {
        // The return type has to be spelled out: the body only throws, so it would otherwise be
        // deduced as void and could not serve as a command. The label check runs first, so a wrong
        // window is reported as such.
        table[name] = { { label }, [&config](Json const& args) -> Json {
                           check_label(args, config);
                           throw CommandError("only available on mobile systems");
                       } };
    }

    action("window.show", {}, [](Shell& s, Json const&) { s.show(); });
    action("window.hide", {}, [](Shell& s, Json const&) { s.hide(); });
    action("window.close", {}, [](Shell& s, Json const&) { s.close(); });
    action("window.set_focus", {}, [](Shell& s, Json const&) { s.set_focus(); });
    action("window.start_dragging", {}, [](Shell& s, Json const&) { s.start_dragging(); });
    action("window.toggle_maximize", {}, [](Shell& s, Json const&) { s.toggle_maximize(); });
    // position_arg throws before set_position is called, so a refused position leaves the window
    // where it is.
    action("window.set_position", { { "x", ArgType::Number }, { "y", ArgType::Number } },
        [](Shell& s, Json const& a) { s.set_position(position_arg(a)); });
    // The shell refuses what no window can be; the answer never reports a size not applied.
    action("window.set_size", { { "width", ArgType::Number }, { "height", ArgType::Number } },
        [](Shell& s, Json const& a) {
            // A false result means the shell did not take the size, and it is turned into an
            // error. The upper limit in the message comes from the shell's own constant, not from
            // a number copied here.
            if (!s.set_size({ a["width"], a["height"] }))
                throw CommandError("window size must be at least 1 and at most "
                    + std::to_string(static_cast<int>(Shell::max_window_side)) + " logical pixels a side");
        });
    // The Json value is converted implicitly to the parameter's type, which throws for a value of
    // the wrong type; the Boolean rule describes what the conversion expects.
    action("window.set_always_on_top", { { "value", ArgType::Boolean } },
        [](Shell& s, Json const& a) { s.set_always_on_top(a["value"]); });
    action("window.set_ignore_cursor_events", { { "value", ArgType::Boolean } },
        [](Shell& s, Json const& a) { s.set_ignore_cursor_events(a["value"]); });
}

}

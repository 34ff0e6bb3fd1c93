// The menu and tray families of the bridge on the real shell: pop-up menus shown by GTK at the
// pointer and chosen from with the keyboard, and tray icons published on the session bus.
#include "app/commands/commands.hpp"
#include "core/bridge.hpp"
#include "core/config.hpp"
#include "shell/shell.hpp"
#include "x_fixture.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace mipo::test {
namespace {

// The shell and its bridge as the program builds them; the run loop is turned by hand.
struct ShellWithBridge {
    Config config = build_config(embedded_assets(), application_icon());
    Shell shell { make_shell_backend(config) };
    CommandContext context { shell, config };
    Bridge bridge { make_commands(context) };
    std::vector<std::string> chosen;

    ShellWithBridge()
    {
        shell.set_menu_handler([this](std::string_view id) { chosen.emplace_back(id); });
    }

    Json call(std::string const& cmd, Json args = Json::object())
    {
        Json answer = Json::parse(bridge.handle(Json { { "id", 1 }, { "cmd", cmd }, { "args", args } }.dump()));
        if (!answer["ok"].get<bool>())
            throw std::runtime_error(cmd + ": " + answer["error"].get<std::string>());
        return answer["value"];
    }

    // Turns the run loop until `condition` holds, for up to five seconds.
    bool turn_until(std::function<bool()> const& condition)
    {
        for (int i = 0; i < 500; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) { }
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST(ShellMenus, APopUpMenuOpensAtThePointerAndReportsTheChosenItem)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    ShellWithBridge s;
    auto rid = s.call("menu.new", Json::parse(R"({"items": [{"id": "hide", "text": "Hide Window"}]})"));
    s.call("menu.append", { { "rid", rid }, { "items", Json::parse(R"([{"id": "quit", "text": "Quit"}])") } });
    EXPECT_EQ(s.call("menu.items", { { "rid", rid } }).size(), 2u);

    struct Case {
        char const* what;
        std::vector<char const*> keys;
        std::vector<std::string> chosen;
    };
    Case const cases[] = {
        { "the first item", { "Down", "Return" }, { "hide" } },
        { "the second item", { "Down", "Down", "Return" }, { "quit" } },
        { "dismissed", { "Escape" }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        s.chosen.clear();
        x.move_pointer(300, 200);
        s.call("menu.popup", { { "rid", rid } });
        std::optional<std::array<int, 4>> shown;
        ASSERT_TRUE(s.turn_until([&] { return (shown = x.popup_menu_geometry()).has_value(); }));
        // Anchored at the pointer; the menu's window may carry a few pixels of shadow.
        EXPECT_NEAR((*shown)[0], 300, 16);
        EXPECT_NEAR((*shown)[1], 200, 16);
        for (auto key : c.keys)
            x.press_key(key);
        EXPECT_TRUE(s.turn_until([&] { return !x.popup_menu_geometry(); }));
        s.turn_until([&] { return s.chosen.size() >= c.chosen.size(); });
        EXPECT_EQ(s.chosen, c.chosen);
    }
}

TEST(ShellMenus, ChoosingACheckItemTurnsItsMarkOver)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    ShellWithBridge s;
    auto rid = s.call("menu.new", Json::parse(R"({"items": [{"id": "mute", "text": "Mute", "checked": false}]})"));
    s.call("menu.popup", { { "rid", rid } });
    ASSERT_TRUE(s.turn_until([&] { return x.popup_menu_geometry().has_value(); }));
    x.press_key("Down");
    x.press_key("Return");
    ASSERT_TRUE(s.turn_until([&] { return !s.chosen.empty(); }));
    EXPECT_EQ(s.call("menu.is_checked", { { "rid", rid }, { "id", "mute" } }), true);
}

// A client of the session bus of its own, as a tray host is. Its calls are answered while the
// test turns the run loop, since the shell answers on the main thread.
struct BusClient {
    GDBusConnection* connection = nullptr;

    BusClient()
    {
        if (char const* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            connection = g_dbus_connection_new_for_address_sync(address,
                GDBusConnectionFlags(
                    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
        }
    }
    ~BusClient()
    {
        if (connection)
            g_object_unref(connection);
    }

    GVariant* call(ShellWithBridge& s, char const* service, char const* path, char const* method, GVariant* parameters)
    {
        std::string name(method);
        auto dot = name.rfind('.');
        struct Pending {
            GVariant* reply = nullptr;
            bool done = false;
        } pending;
        g_dbus_connection_call(
            connection, service, path, name.substr(0, dot).c_str(), name.substr(dot + 1).c_str(), parameters, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* p = static_cast<Pending*>(data);
                p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                p->done = true;
            },
            &pending);
        s.turn_until([&] { return pending.done; });
        return pending.reply;
    }

    std::string property(ShellWithBridge& s, char const* service, char const* name)
    {
        GVariant* reply = call(s, service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
        if (!reply)
            return "(no answer)";
        gchar* text = g_variant_print(reply, FALSE);
        std::string out(text);
        g_free(text);
        g_variant_unref(reply);
        return out;
    }

    // The bus names of this process's tray icons.
    std::vector<std::string> tray_names(ShellWithBridge& s)
    {
        std::vector<std::string> names;
        GVariant* reply
            = call(s, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames", nullptr);
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(as)", &iter);
        char const* name = nullptr;
        auto prefix = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-";
        while (g_variant_iter_next(iter, "&s", &name)) {
            if (std::string_view(name).starts_with(prefix))
                names.emplace_back(name);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return names;
    }
};

TEST(ShellTray, TrayIconsFromTheBridgeArePublishedChangedAndRemoved)
{
    XFixture x;
    BusClient bus;
    if (!x.ready() || !bus.connection)
        GTEST_SKIP() << "needs an X display and a session bus";
    ShellWithBridge s;
    auto menu = s.call("menu.new", Json::parse(R"({"items": [{"id": "show", "text": "Show_me"}]})"));
    auto rid = s.call("tray.new", { { "id", "extra" }, { "tooltip", "First" }, { "menu", menu } });
    EXPECT_EQ(s.call("tray.get_by_id", { { "id", "extra" } }), rid);
    EXPECT_EQ(s.call("tray.get_by_id", { { "id", "none" } }), nullptr);
    EXPECT_THROW(s.call("tray.new", { { "id", "extra" } }), std::runtime_error);

    auto names = bus.tray_names(s);
    ASSERT_EQ(names.size(), 1u);
    char const* service = names[0].c_str();
    EXPECT_EQ(bus.property(s, service, "Id"), "(<'extra'>,)");
    EXPECT_EQ(bus.property(s, service, "ToolTip"), "(<('', @a(iiay) [], 'First', '')>,)");

    s.call("tray.set_tooltip", { { "rid", rid }, { "tooltip", "Second" } });
    s.call("tray.set_title", { { "rid", rid }, { "title", "Mipo" } });
    s.call("tray.set_visible", { { "rid", rid }, { "visible", false } });
    s.call("tray.set_show_menu_on_left_click", { { "rid", rid }, { "value", true } });
    EXPECT_EQ(bus.property(s, service, "ToolTip"), "(<('', @a(iiay) [], 'Second', '')>,)");
    EXPECT_EQ(bus.property(s, service, "Title"), "(<'Mipo'>,)");
    EXPECT_EQ(bus.property(s, service, "Status"), "(<'Passive'>,)");
    EXPECT_EQ(bus.property(s, service, "ItemIsMenu"), "(<true>,)");

    // The tray host reads the menu anew after a change, under a new revision.
    auto layout = [&] {
        GVariant* reply = bus.call(s, service, "/MenuBar", "com.canonical.dbusmenu.GetLayout",
            g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        gchar* text = g_variant_print(reply, FALSE);
        std::string out(text);
        g_free(text);
        g_variant_unref(reply);
        return out;
    };
    auto before = layout();
    EXPECT_NE(before.find("'label': <'Show__me'>"), std::string::npos) << before;
    s.call("menu.set_text", { { "rid", menu }, { "id", "show" }, { "text", "Show" } });
    auto after = layout();
    EXPECT_NE(after.find("'label': <'Show'>"), std::string::npos) << after;
    EXPECT_NE(after.substr(0, after.find(',')), before.substr(0, before.find(',')));

    // A click in the tray host's menu reaches the menu handler with the item's id.
    auto tag = after.substr(after.find("[<(") + 3);
    bus.call(s, service, "/MenuBar", "com.canonical.dbusmenu.Event",
        g_variant_new("(isvu)", std::stoi(tag), "clicked", g_variant_new_int32(0), 0u));
    EXPECT_TRUE(s.turn_until([&] { return s.chosen == std::vector<std::string> { "show" }; }));

    s.call("tray.remove_by_id", { { "id", "extra" } });
    EXPECT_TRUE(s.turn_until([&] { return bus.tray_names(s).empty(); }));
    EXPECT_THROW(s.call("tray.set_tooltip", { { "rid", rid }, { "tooltip", "gone" } }), std::runtime_error);
}

}
}

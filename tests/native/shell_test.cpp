// The menu and tray families of the bridge on the real shell: pop-up menus shown by GTK at the
// pointer and chosen from with the keyboard, and tray icons published on the session bus.
#include "app/commands/commands.hpp"
#include "core/bridge.hpp"
#include "core/config.hpp"
#include "core/image.hpp"
#include "platform/image_codec.hpp"
#include "shell/shell.hpp"
#include "x_fixture.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <stdexcept>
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

// Opaque white pixels for image.new.
Json white_pixels(uint64_t count) { return Json(std::vector<uint8_t>(count * 4, 255)); }

TEST(ShellMenus, IconsAreShownAtMenuSizeAndImpossibleOnesNotAtAll)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    ShellWithBridge s;
    // The menu's window with one item, its icon set by `set_icon`; it is dismissed again.
    auto shown_size = [&](std::function<void(Json const& menu)> const& set_icon) {
        auto menu
            = s.call("menu.new", Json::parse(R"({"items": [{"id": "item", "text": "An item with a longer text"}]})"));
        set_icon(menu);
        x.move_pointer(300, 200);
        s.call("menu.popup", { { "rid", menu } });
        std::optional<std::array<int, 4>> shown;
        EXPECT_TRUE(s.turn_until([&] { return (shown = x.popup_menu_geometry()).has_value(); }));
        x.press_key("Escape");
        EXPECT_TRUE(s.turn_until([&] { return !x.popup_menu_geometry(); }));
        return shown ? std::array { (*shown)[2], (*shown)[3] } : std::array { 0, 0 };
    };
    auto plain = shown_size([](Json const&) {});
    // The window's size is in the screen's pixels, the icon's in logical ones.
    int screen_scale = gdk_window_get_scale_factor(gdk_get_default_root_window());
    ASSERT_GT(plain[0], 0);

    struct Case {
        char const* what;
        uint32_t width, height;
        bool through_bridge;
        int wider_by; // the icon's width and the gap before the text, in logical pixels
    };
    Case const cases[] = {
        { "as wide as allowed", 4096, 1, true, 16 + 6 },
        { "as tall as allowed", 1, 4096, true, 1 + 6 },
        { "small", 8, 8, true, 8 + 6 },
        // The bridge refuses such an image, so it is put in the menu's model directly. Its pixmap
        // would be more than the X server gives, which ends the program; it is left out instead.
        { "40000 x 1", 40000, 1, false, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto size = shown_size([&](Json const& menu) {
            if (!c.through_bridge) {
                s.shell.resources().menu(menu.get<uint32_t>())->change("item", [&](NativeMenuItem& item) {
                    item.icon
                        = Image { c.width, c.height, std::vector<uint8_t>(size_t { c.width } * c.height * 4, 255) };
                });
                return;
            }
            auto icon = s.call("image.new",
                { { "rgba", white_pixels(uint64_t { c.width } * c.height) }, { "width", c.width },
                    { "height", c.height } });
            s.call("menu.set_icon", { { "rid", menu }, { "id", "item" }, { "icon", icon } });
        });
        EXPECT_EQ(size[0] - plain[0], c.wider_by * screen_scale);
        EXPECT_EQ(size[1], plain[1]);
    }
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

// The value of a property of a tray icon.
GVariant* tray_property(BusClient& bus, ShellWithBridge& s, char const* service, char const* name)
{
    GVariant* reply = bus.call(s, service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

TEST(ShellTray, IconsTravelToTheTrayHostAtIconSizes)
{
    XFixture x;
    BusClient bus;
    if (!x.ready() || !bus.connection)
        GTEST_SKIP() << "needs an X display and a session bus";
    ShellWithBridge s;
    auto image = [&](uint32_t width, uint32_t height) {
        return s.call("image.new",
            { { "rgba", white_pixels(uint64_t { width } * height) }, { "width", width }, { "height", height } });
    };
    auto menu = s.call("menu.new", Json::parse(R"({"items": [{"id": "show", "text": "Show"}]})"));
    s.call("menu.set_icon", { { "rid", menu }, { "id", "show" }, { "icon", image(4096, 1) } });
    s.call("tray.new", { { "id", "sized" }, { "icon", image(200, 100) }, { "menu", menu } });
    auto names = bus.tray_names(s);
    ASSERT_EQ(names.size(), 1u);
    char const* service = names[0].c_str();

    // The tray host picks among a few sizes, none larger than it ever draws.
    GVariant* pixmaps = tray_property(bus, s, service, "IconPixmap");
    ASSERT_TRUE(pixmaps);
    std::vector<std::array<size_t, 3>> sizes;
    GVariantIter iter;
    g_variant_iter_init(&iter, pixmaps);
    int32_t width = 0, height = 0;
    GVariant* pixels = nullptr;
    while (g_variant_iter_next(&iter, "(ii@ay)", &width, &height, &pixels)) {
        sizes.push_back({ size_t(width), size_t(height), g_variant_get_size(pixels) });
        g_variant_unref(pixels);
    }
    g_variant_unref(pixmaps);
    EXPECT_EQ(sizes, (std::vector<std::array<size_t, 3>> { { 16, 8, 512 }, { 32, 16, 2048 }, { 64, 32, 8192 } }));

    // The menu's icon goes as a PNG of at most twice the menu icon size, for desktops at twice the scale.
    GVariant* reply = bus.call(s, service, "/MenuBar", "com.canonical.dbusmenu.GetLayout",
        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    ASSERT_TRUE(reply);
    GVariant* layout = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    ASSERT_EQ(g_variant_n_children(children), 1u);
    GVariant* boxed = g_variant_get_child_value(children, 0);
    GVariant* child = g_variant_get_variant(boxed);
    GVariant* properties = g_variant_get_child_value(child, 1);
    GVariant* png = g_variant_lookup_value(properties, "icon-data", G_VARIANT_TYPE_BYTESTRING);
    ASSERT_TRUE(png);
    gsize length = 0;
    auto const* bytes = static_cast<uint8_t const*>(g_variant_get_fixed_array(png, &length, 1));
    auto icon = decode_image({ bytes, length });
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 2 * menu_icon_side);
    EXPECT_EQ(icon->height, 1u);
    for (GVariant* each : { png, properties, child, boxed, children, layout, reply })
        g_variant_unref(each);
}

// An exception that escapes what the program does for a menu or tray choice ends the process
// inside the callback that GTK or GDBus made, with its message, rather than unwinding through
// their frames into whatever turned the loop.
TEST(ShellCallbacks, AnExceptionFromAMenuOrTrayChoiceEndsTheProcessThere)
{
    XFixture x;
    BusClient bus;
    if (!x.ready() || !bus.connection)
        GTEST_SKIP() << "needs an X display and a session bus";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto fail = [] { throw std::runtime_error("the choice failed"); };
    // Each way makes a choice in a fresh shell whose menu handler throws.
    struct Way {
        char const* what;
        std::function<void(ShellWithBridge&)> choose;
    };
    Way const ways[] = {
        { "an item of a pop-up menu",
            [&](ShellWithBridge& s) {
                auto menu = s.call("menu.new", Json::parse(R"({"items": [{"id": "hide", "text": "Hide"}]})"));
                s.call("menu.popup", { { "rid", menu } });
                s.turn_until([&] { return x.popup_menu_geometry().has_value(); });
                x.press_key("Down");
                x.press_key("Return");
            } },
        { "an item of a tray icon's menu",
            [&](ShellWithBridge& s) {
                auto menu = s.call("menu.new", Json::parse(R"({"items": [{"id": "hide", "text": "Hide"}]})"));
                s.call("tray.new", { { "id", "failing" }, { "menu", menu } });
                auto tag = s.shell.resources().menu(menu.get<uint32_t>())->items()[0].tag;
                bus.call(s, bus.tray_names(s).at(0).c_str(), "/MenuBar", "com.canonical.dbusmenu.Event",
                    g_variant_new("(isvu)", int32_t(tag), "clicked", g_variant_new_int32(0), 0u));
            } },
        { "a left click on a tray icon",
            [&](ShellWithBridge& s) {
                TrayIconState state;
                state.id = "failing";
                s.shell.add_tray(std::move(state), fail);
                bus.call(s, bus.tray_names(s).at(0).c_str(), "/StatusNotifierItem",
                    "org.kde.StatusNotifierItem.Activate", g_variant_new("(ii)", 0, 0));
            } },
    };
    for (auto const& way : ways) {
        SCOPED_TRACE(way.what);
        EXPECT_EXIT(
            {
                ShellWithBridge s;
                s.shell.set_menu_handler([&](std::string_view) { fail(); });
                try {
                    way.choose(s);
                    s.turn_until([] { return false; });
                } catch (...) {
                    // Reaching this point means the exception crossed the system's frames.
                    std::_Exit(3);
                }
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGABRT), "the choice failed");
    }
}

}
}

/*
 * Puts one tray icon on the session bus and answers the hosts that draw it. The constructor claims
 * a bus name, exports the menu and the item, and only then watches for the tray's watcher, so the
 * item is complete before it is announced. From there hosts pull: on_property builds each answer
 * from m_state when asked, while update replaces m_state and signals what differs. A null
 * m_connection marks the state without a session bus, in which updates are stored but nothing is
 * sent.
 */
#include "tray/tray_sni.hpp"

#include "platform/system_callback.hpp"
#include "tray/icon_sizes.hpp"

#include <unistd.h>

#include <stdexcept>

namespace mipo {

namespace {

constexpr char item_path[] = "/StatusNotifierItem";
constexpr char menu_path[] = "/MenuBar";
constexpr char watcher_name[] = "org.kde.StatusNotifierWatcher";

// GDBus turns away calls and property reads that are not declared here before they reach the
// handlers. A new property therefore needs a line here and a branch in on_property, with the same
// type in both.
constexpr char interface_xml[] = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info()
{
    // Parsed on the first call and kept for the life of the process: the interface handed out
    // belongs to the node, so releasing the node would leave registered objects with a dangling
    // description.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
    return node->interfaces[0];
}

// Icons travel as ARGB32 pixels in network byte order, at each size the program has them (see
// icon_sizes), and the host draws the one that suits it. An image whose pixels do not match its
// size travels as no icon at all.
GVariant* pixmaps_of(std::optional<Image> const& icon)
{
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    // Without an icon the loop has nothing to visit and the result is an empty array, which still
    // has the type the property declares.
    for (Image const& pixmap : icon ? icon_sizes(*icon) : std::vector<Image>()) {
        std::vector<uint8_t> argb(pixmap.rgba.size());
        // Alpha moves from last to first: the pixel 10 20 30 FF becomes FF 10 20 30. Writing
        // single bytes gives network order on any machine. The bound is i + 3 < size because size
        // - 3 would wrap around for an empty buffer.
        for (size_t i = 0; i + 3 < pixmap.rgba.size(); i += 4) {
            argb[i] = pixmap.rgba[i + 3];
            argb[i + 1] = pixmap.rgba[i];
            argb[i + 2] = pixmap.rgba[i + 1];
            argb[i + 3] = pixmap.rgba[i + 2];
        }
        // The byte array is copied into the variant, so argb may go at the end of each pass.
        g_variant_builder_add(&list, "(ii@ay)", static_cast<int32_t>(pixmap.width), static_cast<int32_t>(pixmap.height),
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
    }
    return g_variant_builder_end(&list);
}

// The element type has to be given, as an array without children offers nothing to infer it from.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Each icon talks over a connection of its own: its objects keep the paths tray hosts expect,
// and closing it is what takes the icon off every tray.
GDBusConnection* own_session_connection()
{
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address)
        return nullptr;
    // The message bus flag makes GDBus greet the bus, without which the bus would not accept
    // further calls. A failure at either step comes back as null, with no reason kept.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address,
        GDBusConnectionFlags(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    return connection;
}

}

// Ends in one of three ways: published, quiet without a bus, or throwing. A throw here skips the
// destructor, so the failure path below has to release the connection itself.
StatusNotifierItem::StatusNotifierItem(TrayIconState state, Handlers handlers)
    : m_state(std::move(state))
    , m_handlers(std::move(handlers))
    , m_connection(own_session_connection())
{
    if (!m_connection)
        return; // No session bus, so no tray host can exist: the program goes on without a tray.

    static unsigned count = 0;
    // The process id separates programs and the counter separates icons within one: the second
    // icon of process 4242 is org.kde.StatusNotifierItem-4242-2. The counter also rises when
    // publishing fails, so a number is not used twice.
    m_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    // The empty setter slot fits the XML, where every property is read-only.
    static GDBusInterfaceVTable const vtable { &StatusNotifierItem::on_method, &StatusNotifierItem::on_property,
        nullptr, {} };
    GError* error = nullptr;
    GVariant* owned = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", m_name.c_str(), 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // Zero is no valid reply, so a failed call skips the block for result 1, which means that this
    // connection now owns the name.
    uint32_t result = 0;
    if (owned) {
        g_variant_get(owned, "(u)", &result);
        g_variant_unref(owned);
    }
    if (result == 1) {
        m_menu = std::make_unique<DBusMenu>(m_connection, menu_path, m_handlers.on_menu_item);
        m_registration = g_dbus_connection_register_object(
            m_connection, item_path, interface_info(), &vtable, this, nullptr, &error);
    }
    // One test covers a failed call, a taken name and a refused object, since m_registration stays
    // 0 in each. Only the taken name leaves error null. The message is copied before g_clear_error
    // frees it.
    if (!m_registration) {
        std::string reason = error ? error->message : "the bus name " + m_name + " is taken";
        g_clear_error(&error);
        m_menu.reset();
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
        throw std::runtime_error("cannot publish the tray icon: " + reason);
    }
    m_menu->show(m_state.menu);
    // The callback also runs if the watcher is already there, and again after each restart of it.
    // It holds a bare pointer to this item, so the watch must end before the item does.
    m_watch = g_bus_watch_name_on_connection(
        m_connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, char const*, char const*, gpointer data) {
            run_system_callback([&] { static_cast<StatusNotifierItem*>(data)->register_with_watcher(); });
        },
        nullptr, this, nullptr);
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_connection)
        return;
    // Answers already given (the reply to the menu click that quits the program, say) go out
    // before the connection closes; closing drops whatever is still queued.
    g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
    // A connection that is still set here means the constructor finished, so the watch, the
    // registration and the menu all exist. They are taken down while the connection they use is
    // still open.
    g_bus_unwatch_name(m_watch);
    g_dbus_connection_unregister_object(m_connection, m_registration);
    m_menu.reset();
    g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
    g_object_unref(m_connection);
}

std::optional<std::string> StatusNotifierItem::bus_name() const
{
    return m_connection ? std::optional(m_name) : std::nullopt;
}

// Sends without waiting, so a slow watcher cannot hold up the main thread.
void StatusNotifierItem::register_with_watcher()
{
    // A watcher that refuses the icon leaves the program without a tray, as if none ran.
    g_dbus_connection_call(m_connection, watcher_name, "/StatusNotifierWatcher", watcher_name,
        "RegisterStatusNotifierItem", g_variant_new("(s)", m_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr, nullptr);
}

// Needs a connection, which callers check first. A floating arguments variant is consumed by the
// call; null suits the signals that carry nothing.
void StatusNotifierItem::emit(char const* signal, GVariant* arguments)
{
    g_dbus_connection_emit_signal(
        m_connection, nullptr, item_path, "org.kde.StatusNotifierItem", signal, arguments, nullptr);
}

void StatusNotifierItem::update(TrayIconState state)
{
    // After the swap the parameter holds the old state. The new one must be in place before any
    // signal goes out, because hosts answer a signal by reading the property again.
    std::swap(m_state, state);
    if (!m_connection)
        return;
    auto const& now = m_state;
    // The pixels are compared only when both states have an icon: equal has_value results and a
    // set now.icon imply that state.icon is set too.
    if (now.icon.has_value() != state.icon.has_value() || (now.icon && (now.icon->rgba != state.icon->rgba)))
        emit("NewIcon");
    if (now.tooltip != state.tooltip)
        emit("NewToolTip");
    if (now.title != state.title)
        emit("NewTitle");
    if (now.visible != state.visible)
        emit("NewStatus", g_variant_new("(s)", now.visible ? "Active" : "Passive"));
    // The item's interface declares no signal for ItemIsMenu, so the standard PropertiesChanged
    // carries the new value. The null at the end stands for an empty list of invalidated
    // properties.
    if (now.menu_on_left_click != state.menu_on_left_click) {
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", "ItemIsMenu", g_variant_new_boolean(now.menu_on_left_click));
        g_dbus_connection_emit_signal(m_connection, nullptr, item_path, "org.freedesktop.DBus.Properties",
            "PropertiesChanged", g_variant_new("(sa{sv}as)", "org.kde.StatusNotifierItem", &changed, nullptr), nullptr);
    }
    m_menu->show(now.menu);
}

void StatusNotifierItem::menu_changed()
{
    // Without a session bus there is no menu object, and the call does nothing.
    if (m_menu)
        m_menu->show(m_state.menu);
}

void StatusNotifierItem::on_method(GDBusConnection*, char const*, char const*, char const*, char const* method,
    GVariant*, GDBusMethodInvocation* invocation, gpointer data)
{
    run_system_callback([&] {
        auto* self = static_cast<StatusNotifierItem*>(data);
        // The reply goes out before the handler runs, so the host does not wait for it.
        // SecondaryActivate and Scroll get this empty reply and nothing more.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // An icon that opens its menu on a left click does so when a host activates it anyway.
        if (!g_strcmp0(method, "Activate") && !self->m_state.menu_on_left_click)
            self->m_handlers.on_activate();
        else if (!g_strcmp0(method, "ContextMenu") || !g_strcmp0(method, "Activate"))
            self->m_handlers.on_context_menu();
    });
}

GVariant* StatusNotifierItem::on_property(
    GDBusConnection*, char const*, char const*, char const*, char const* name, GError** error, gpointer data)
{
    // The return type is spelled out because the branches return both GVariant* and nullptr, which
    // deduction would not reconcile.
    return run_system_callback([&]() -> GVariant* {
        auto const& state = static_cast<StatusNotifierItem*>(data)->m_state;
        std::string_view property = name;
        if (property == "Category")
            return g_variant_new_string("ApplicationStatus");
        if (property == "Id")
            return g_variant_new_string(state.id.c_str());
        if (property == "Title")
            return g_variant_new_string(state.title.c_str());
        // A hidden icon stays registered and merely reports itself passive.
        if (property == "Status")
            return g_variant_new_string(state.visible ? "Active" : "Passive");
        if (property == "WindowId")
            return g_variant_new_int32(0);
        if (property == "IconThemePath" || property == "IconName" || property == "OverlayIconName"
            || property == "AttentionIconName" || property == "AttentionMovieName")
            return g_variant_new_string("");
        if (property == "IconPixmap")
            return pixmaps_of(state.icon);
        if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
            return no_pixmaps();
        // The four fields are icon name, icon pixels, title and description; the tooltip text
        // travels as the title.
        if (property == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), state.tooltip.c_str(), "");
        if (property == "ItemIsMenu")
            return g_variant_new_boolean(state.menu_on_left_click);
        if (property == "Menu")
            return g_variant_new_object_path(menu_path);
        // A null result must come with an error set, which GDBus sends to the caller as the reply.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property %s", name);
        return nullptr;
    });
}

}

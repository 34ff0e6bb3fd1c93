/*
 * Publishes a NativeMenu on D-Bus as a com.canonical.dbusmenu object, which a tray host reads and
 * draws. show() sets the menu and signals a new revision; the host then calls back through
 * on_method(), where GetLayout and the property calls turn the items into variants and a click
 * goes to the chosen callback by the item's tag. The last revision announced is shared by show()
 * and opening(), so a change the host learns from an answer is not signalled again. Most helpers
 * return floating variants, which the enclosing builder or reply takes over.
 */
#include "tray/dbus_menu_sni.hpp"

#include "platform/image_codec.hpp"
#include "platform/system_callback.hpp"

#include <glib.h>

#include <algorithm>
#include <stdexcept>

namespace mipo {

namespace {

// GDBus checks incoming arguments against these signatures before it calls on_method(), so the
// format strings there rely on them: change a signature and its g_variant_get() together.
constexpr char interface_xml[] = R"xml(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
   <arg type="as" name="propertyNames" direction="in"/>
   <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
   <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
   <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
   <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
   <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow">
   <arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
   <arg type="ai" name="ids" direction="in"/>
   <arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
   <arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/>
  </signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
 </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info()
{
    // Parsed once and never freed, because the returned interface points into the node.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
    return node->interfaces[0];
}

// In dbusmenu labels an underscore marks the mnemonic; the menu's texts have none.
std::string label_of(std::string_view text)
{
    // Doubling keeps an underscore visible: "a_b" is sent as "a__b".
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '_')
            out += '_';
    }
    return out;
}

// The protocol takes a list of key combinations, each a list of names with the modifiers before
// the key. There is one combination here: control and shift with the key "S" give [["Control",
// "Shift", "S"]].
GVariant* shortcut_of(Accelerator const& accelerator)
{
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
    for (auto [on, name] : { std::pair { accelerator.control, "Control" }, { accelerator.alt, "Alt" },
             { accelerator.shift, "Shift" }, { accelerator.super, "Super" } }) {
        if (on)
            g_variant_builder_add(&keys, "s", name);
    }
    g_variant_builder_add(&keys, "s", accelerator.key.c_str());
    GVariantBuilder combinations;
    g_variant_builder_init(&combinations, G_VARIANT_TYPE("aas"));
    g_variant_builder_add_value(&combinations, g_variant_builder_end(&keys));
    return g_variant_builder_end(&combinations);
}

// Whether the host asked for this property. A null or empty list asks for all of them.
bool wanted(GVariant* names, char const* name)
{
    if (!names || g_variant_n_children(names) == 0)
        return true;
    for (gsize i = 0; i < g_variant_n_children(names); ++i) {
        char const* each = nullptr;
        // "&s" lends the string from inside the array, so there is nothing to free.
        g_variant_get_child(names, i, "&s", &each);
        if (!g_strcmp0(each, name))
            return true;
    }
    return false;
}

}

// Registers the object with `this` as the callbacks' data, so it must stay at its address until
// the destructor unregisters it. Throws std::runtime_error when the path cannot be registered, for
// example because the interface is already exported there.
DBusMenu::DBusMenu(GDBusConnection* connection, char const* path, std::function<void(uint32_t)> on_chosen)
    : m_connection(connection)
    , m_path(path)
    , m_on_chosen(std::move(on_chosen))
{
    static GDBusInterfaceVTable const vtable { &DBusMenu::on_method, &DBusMenu::on_property, nullptr, {} };
    GError* error = nullptr;
    m_registration
        = g_dbus_connection_register_object(connection, path, interface_info(), &vtable, this, nullptr, &error);
    // GDBus answers 0 for a failed registration. The message is copied before the error that owns
    // it is freed.
    if (!m_registration) {
        std::string reason = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot publish the tray menu: " + reason);
    }
}

DBusMenu::~DBusMenu() { g_dbus_connection_unregister_object(m_connection, m_registration); }

// The generation fills the upper half and the menu's own revision is added below it, so replacing
// the menu changes the number even if both menus count alike: generation 2 with menu revision 3
// gives 131075, generation 3 with the same revision gives 196611. Without a menu the lower part is
// 0.
uint32_t DBusMenu::revision() const { return (m_generation << 16) + (m_menu ? m_menu->revision() : 0); }

void DBusMenu::show(std::shared_ptr<NativeMenu> menu)
{
    // Only another menu object starts a new generation; changes within the same menu show through
    // its own revision.
    if (menu != m_menu) {
        m_menu = std::move(menu);
        ++m_generation;
    }
    // Showing an unchanged menu again sends nothing, which spares the host a needless read of the
    // layout.
    if (revision() == m_shown_revision)
        return;
    m_shown_revision = revision();
    // Parent 0 tells the host that the layout changed from the root down.
    g_dbus_connection_emit_signal(m_connection, nullptr, m_path.c_str(), "com.canonical.dbusmenu", "LayoutUpdated",
        g_variant_new("(ui)", m_shown_revision, 0), nullptr);
}

// The tray host is about to show the menu, which reads what it mirrors anew. The host's next
// answer carries the new revision, so no signal needs to tell it. Answers whether it changed.
bool DBusMenu::opening()
{
    if (!m_menu || !m_menu->opening())
        return false;
    // Recorded as shown, or the next show() of this menu would announce the same change once more.
    m_shown_revision = revision();
    return true;
}

NativeMenuItem const* DBusMenu::find(int32_t id) const
{
    // Ids come from the host and may be negative. They are refused before the cast, which would
    // turn -1 into 4294967295. Id 0 gives null too, so callers must tell the root from an unknown
    // item themselves.
    if (!m_menu || id <= 0)
        return nullptr;
    auto const& items = m_menu->items();
    auto it = std::ranges::find(items, static_cast<uint32_t>(id), &NativeMenuItem::tag);
    return it == items.end() ? nullptr : &*it;
}

// Item 0 is the menu itself; the others are the menu's items by their tags.
GVariant* DBusMenu::properties_of(NativeMenuItem const* item, GVariant* names) const
{
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    // Takes over the value in both cases: the builder sinks its floating reference, and an
    // unwanted value is sunk and released here, since nothing else would free it.
    auto add = [&](char const* name, GVariant* value) {
        if (wanted(names, name))
            g_variant_builder_add(&properties, "{sv}", name, value);
        else
            g_variant_unref(g_variant_ref_sink(value));
    };
    // A null item stands for the root, whose only property says that it has children to display.
    if (!item) {
        add("children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&properties);
    }
    add("label", g_variant_new_string(label_of(item->text).c_str()));
    add("enabled", g_variant_new_boolean(item->enabled));
    add("visible", g_variant_new_boolean(TRUE));
    // An empty `checked` means the item is no check item and gets no toggle properties; false
    // still sends the checkmark type, with state 0.
    if (item->checked) {
        add("toggle-type", g_variant_new_string("checkmark"));
        add("toggle-state", g_variant_new_int32(*item->checked ? 1 : 0));
    }
    if (item->accelerator)
        add("shortcut", shortcut_of(*item->accelerator));
    if (item->icon) {
        // The tray host draws the icon at the menu icon size in a scale the program cannot know;
        // twice the size stays sharp on a desktop at twice the scale and is shrunk on others. An
        // image whose pixels do not match its size scales to nothing, which is not encoded.
        auto side = 2 * menu_icon_side;
        // When encoding gives nothing, the item goes out without an icon. The array copies the
        // bytes, so the PNG may end with this block.
        if (auto png = encode_png(scaled_to_fit(*item->icon, side, side)))
            add("icon-data", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png->data(), png->size(), 1));
    }
    return g_variant_builder_end(&properties);
}

// Builds one node: id, properties and children. An unknown parent would come out looking like the
// root, with id 0 and the root's properties, so the caller must check the id first.
GVariant* DBusMenu::layout(int32_t parent, GVariant* names) const
{
    NativeMenuItem const* item = find(parent);
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // Only the root has children. Each item is a leaf with an empty child array, and without a
    // menu the root is empty as well.
    if (parent == 0 && m_menu) {
        for (auto const& child : m_menu->items()) {
            g_variant_builder_add(&children, "v",
                g_variant_new("(i@a{sv}@av)", static_cast<int32_t>(child.tag), properties_of(&child, names),
                    g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0)));
        }
    }
    return g_variant_new(
        "(i@a{sv}@av)", item ? parent : 0, properties_of(item, names), g_variant_builder_end(&children));
}

// Handles each method call from the host. The g_dbus_method_invocation_return functions consume
// the invocation, so every path must answer exactly once and not touch it afterwards.
void DBusMenu::on_method(GDBusConnection*, char const*, char const*, char const*, char const* method,
    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    run_system_callback([&] {
        auto* self = static_cast<DBusMenu*>(data);
        // The root is known even when there is no menu, so a host can read an empty layout instead
        // of getting an error.
        auto known = [&](int32_t id) { return id == 0 || self->find(id); };
        auto unknown = [&] {
            g_dbus_method_invocation_return_error(
                invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no such menu item");
        };
        if (!g_strcmp0(method, "GetLayout")) {
            int32_t parent = 0, depth = 0;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
            // Comes before the id check and the answer, so that the revision and the layout sent
            // both describe the menu as just read anew.
            if (parent == 0)
                self->opening();
            if (known(parent))
                g_dbus_method_invocation_return_value(
                    invocation, g_variant_new("(u@(ia{sv}av))", self->revision(), self->layout(parent, names)));
            else
                unknown();
            g_variant_unref(names);
        } else if (!g_strcmp0(method, "GetGroupProperties")) {
            GVariant *ids = nullptr, *names = nullptr;
            g_variant_get(parameters, "(@ai@as)", &ids, &names);
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
            for (gsize i = 0; i < g_variant_n_children(ids); ++i) {
                int32_t id = 0;
                g_variant_get_child(ids, i, "i", &id);
                // Unknown ids are left out without an error: for 0, 7 and 99, where no item has
                // tag 99, the answer holds two entries.
                if (known(id))
                    g_variant_builder_add(&out, "(i@a{sv})", id, self->properties_of(self->find(id), names));
            }
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
            g_variant_unref(ids);
            g_variant_unref(names);
        } else if (!g_strcmp0(method, "GetProperty")) {
            int32_t id = 0;
            char const* name = nullptr;
            g_variant_get(parameters, "(i&s)", &id, &name);
            // Builds all the item's properties and picks one. Sinking the floating reference makes
            // it ours to release below. A property the item does not have, such as "toggle-state"
            // on a plain item, is answered with the same error as an unknown id.
            GVariant* properties
                = known(id) ? g_variant_ref_sink(self->properties_of(self->find(id), nullptr)) : nullptr;
            // The lookup returns a reference of its own and the reply takes another, so this one
            // is released after answering.
            GVariant* value = properties ? g_variant_lookup_value(properties, name, nullptr) : nullptr;
            if (value)
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            else
                unknown();
            if (value)
                g_variant_unref(value);
            if (properties)
                g_variant_unref(properties);
        } else if (!g_strcmp0(method, "Event") || !g_strcmp0(method, "EventGroup")) {
            // The answer goes out first; the chosen item's action (perhaps quitting) comes after it.
            std::vector<int32_t> clicked, errors;
            // Sorts one event: an unknown id is an error, a click on an item is kept for later,
            // and other events, or a click on the root, are accepted without effect.
            auto take = [&](int32_t id, char const* event) {
                if (!known(id))
                    errors.push_back(id);
                else if (!g_strcmp0(event, "clicked") && id != 0)
                    clicked.push_back(id);
            };
            if (!g_strcmp0(method, "Event")) {
                int32_t id = 0;
                char const* event = nullptr;
                // The null pointers skip the event's data and timestamp, which are not used.
                g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
                take(id, event);
                if (errors.empty())
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                else
                    unknown();
            } else {
                GVariantIter* events = nullptr;
                g_variant_get(parameters, "(a(isvu))", &events);
                int32_t id = 0;
                char const* event = nullptr;
                // The loop form manages what it unpacks between rounds, so `event` must not be
                // kept past its round; take() only compares it.
                while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr))
                    take(id, event);
                g_variant_iter_free(events);
                // One unknown id does not stop the rest: clicks on 5 and 99, where only 5 exists,
                // answer [99] and still choose 5.
                GVariant* failed
                    = g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, errors.data(), errors.size(), sizeof(int32_t));
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", failed));
            }
            // Choices run in the order their events came. For a single Event with an unknown id
            // the list is empty.
            for (int32_t id : clicked)
                self->m_on_chosen(static_cast<uint32_t>(id));
        } else if (!g_strcmp0(method, "AboutToShow")) {
            int32_t id = 0;
            g_variant_get(parameters, "(i)", &id);
            // Any other id answers false without reading the menu anew, as items have no submenu
            // to prepare.
            bool changed = id == 0 && self->opening();
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", changed));
        } else if (!g_strcmp0(method, "AboutToShowGroup")) {
            GVariant* ids = nullptr;
            g_variant_get(parameters, "(@ai)", &ids);
            // Only the menu itself (item 0) opens; however often a host names it, it is read once.
            bool opens = false;
            for (gsize i = 0; i < g_variant_n_children(ids) && !opens; ++i) {
                int32_t id = 0;
                g_variant_get_child(ids, i, "i", &id);
                opens = id == 0;
            }
            g_variant_unref(ids);
            std::vector<int32_t> updated;
            // Lists the root when its reading changed something; otherwise the host gets an empty
            // list and can keep the layout it has.
            if (opens && self->opening())
                updated.push_back(0);
            GVariant* changed
                = g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, updated.data(), updated.size(), sizeof(int32_t));
            GVariant* none = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", changed, none));
        } else {
            // Every method declared in interface_xml has a branch above; one added there without a
            // branch here would end in this error.
            g_dbus_method_invocation_return_error(
                invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "unknown method");
        }
    });
}

// Answers property reads with constants, so it needs no object. The interface declares them
// read-only, which is why the vtable has no setter.
GVariant* DBusMenu::on_property(
    GDBusConnection*, char const*, char const*, char const*, char const* name, GError** error, gpointer)
{
    return run_system_callback([&]() -> GVariant* {
        if (!g_strcmp0(name, "Version"))
            return g_variant_new_uint32(3);
        if (!g_strcmp0(name, "TextDirection"))
            return g_variant_new_string("ltr");
        if (!g_strcmp0(name, "Status"))
            return g_variant_new_string("normal");
        // The list is empty because items carry their icons as PNG bytes in "icon-data", not as
        // names to look up in a theme.
        if (!g_strcmp0(name, "IconThemePath"))
            return g_variant_new_strv(nullptr, 0);
        // GDBus expects a null result to come with the error set.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property");
        return nullptr;
    });
}

}

#pragma once

#include "core/native_menu.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>

namespace mipo {

// Publishes a native menu on D-Bus as com.canonical.dbusmenu, the menu protocol of
// StatusNotifierItem tray icons: the tray host draws the menu and reports the chosen item.
class DBusMenu {
public:
    // Reports the tag of a chosen item. Throws std::runtime_error when the object cannot be
    // published on the connection.
    DBusMenu(GDBusConnection* connection, char const* path, std::function<void(uint32_t tag)> on_chosen);
    ~DBusMenu();
    DBusMenu(DBusMenu const&) = delete;
    DBusMenu& operator=(DBusMenu const&) = delete;

    // Shows this menu (or none); a changed revision tells the tray host to read it again.
    void show(std::shared_ptr<NativeMenu> menu);

private:
    static void on_method(GDBusConnection*, char const*, char const*, char const*, char const* method,
        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);
    static GVariant* on_property(
        GDBusConnection*, char const*, char const*, char const*, char const* name, GError** error, gpointer data);
    GVariant* layout(int32_t parent, GVariant* names) const;
    GVariant* properties_of(NativeMenuItem const* item, GVariant* names) const;
    NativeMenuItem const* find(int32_t id) const;
    uint32_t revision() const;
    bool opening();

    GDBusConnection* m_connection;
    std::string m_path;
    unsigned m_registration = 0;
    std::shared_ptr<NativeMenu> m_menu;
    uint32_t m_shown_revision = 0;
    uint32_t m_generation = 0; // counts up when another menu is shown, so revisions never repeat
    std::function<void(uint32_t)> m_on_chosen;
};

}

#pragma once

#include "core/tray_icon.hpp"
#include "shell/shell_backend.hpp"
#include "tray/dbus_menu_sni.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>

namespace mipo {

// A tray icon as a StatusNotifierItem on the session bus: it owns a name of its own, publishes
// the item and its menu, and registers with the StatusNotifierWatcher whenever one appears, so a
// tray host that starts late, restarts or goes away never troubles the program. Without a
// session bus there is no tray and the item stays quiet. Main thread only.
class StatusNotifierItem final : public TrayBackend {
public:
    // Throws std::runtime_error when a session bus exists but the item cannot be published on it.
    StatusNotifierItem(TrayIconState state, Handlers handlers);
    ~StatusNotifierItem() override;
    StatusNotifierItem(StatusNotifierItem const&) = delete;
    StatusNotifierItem& operator=(StatusNotifierItem const&) = delete;

    TrayIconState const& state() const override { return m_state; }
    void update(TrayIconState state) override;
    void menu_changed() override;
    // The item's bus name, or nothing without a session bus.
    std::optional<std::string> bus_name() const;

private:
    static void on_method(GDBusConnection*, char const*, char const*, char const*, char const* method, GVariant*,
        GDBusMethodInvocation* invocation, gpointer data);
    static GVariant* on_property(
        GDBusConnection*, char const*, char const*, char const*, char const* name, GError** error, gpointer data);
    void emit(char const* signal, GVariant* arguments = nullptr);
    void register_with_watcher();

    TrayIconState m_state;
    Handlers m_handlers;
    GDBusConnection* m_connection = nullptr;
    std::string m_name;
    unsigned m_registration = 0;
    unsigned m_watch = 0;
    std::unique_ptr<DBusMenu> m_menu;
};

}

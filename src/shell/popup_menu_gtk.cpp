#include "shell/popup_menu_gtk.hpp"

#include "platform/system_callback.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

namespace mipo {

namespace {

struct Choice {
    std::function<void(uint32_t)> on_chosen;
    uint32_t tag;
};

guint keyval_of(std::string const& key)
{
    if (key.size() == 1)
        return gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(static_cast<unsigned char>(key[0]))));
    static constexpr std::pair<std::string_view, char const*> renamed[] = {
        { "Enter", "Return" },
        { "Space", "space" },
        { "Backspace", "BackSpace" },
        { "PageUp", "Page_Up" },
        { "PageDown", "Page_Down" },
    };
    for (auto [name, gdk_name] : renamed) {
        if (key == name)
            return gdk_keyval_from_name(gdk_name);
    }
    return gdk_keyval_from_name(key.c_str());
}

// The icon as GTK draws it: an image's pixels count as logical pixels, at most menu_icon_side of
// them a side, so that an image of any shape becomes a small pixmap, never one the X server
// refuses. On a scaled screen an image with pixels to spare is drawn with them, at the screen's
// resolution. Nothing for an image whose pixels do not match its size.
GtkWidget* icon_of(Image const& image, int screen_scale)
{
    uint32_t scale = std::max(screen_scale, 1);
    if (std::max(image.width, image.height) < menu_icon_side * scale)
        scale = 1;
    Image icon = scaled_to_fit(image, menu_icon_side * scale, menu_icon_side * scale);
    if (!is_consistent(icon))
        return nullptr;
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, static_cast<int>(scale), nullptr);
    GtkWidget* widget = gtk_image_new_from_surface(surface);
    cairo_surface_destroy(surface);
    g_object_unref(pixbuf);
    g_bytes_unref(pixels);
    return widget;
}

GtkWidget* content_of(NativeMenuItem const& item, int scale)
{
    GtkWidget* label = gtk_accel_label_new(item.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    if (item.accelerator) {
        auto const& a = *item.accelerator;
        auto modifiers = GdkModifierType((a.control ? GDK_CONTROL_MASK : 0) | (a.shift ? GDK_SHIFT_MASK : 0)
            | (a.alt ? GDK_MOD1_MASK : 0) | (a.super ? GDK_SUPER_MASK : 0));
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(a.key), modifiers);
    }
    GtkWidget* icon = item.icon ? icon_of(*item.icon, scale) : nullptr;
    if (!icon)
        return label;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(box), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    return box;
}

}

void show_popup_menu(std::shared_ptr<NativeMenu> const& menu, std::function<void(uint32_t tag)> on_chosen)
{
    GtkWidget* popup = gtk_menu_new();
    int scale = gtk_widget_get_scale_factor(popup);
    for (auto const& item : menu->items()) {
        GtkWidget* widget = item.checked ? gtk_check_menu_item_new() : gtk_menu_item_new();
        if (item.checked)
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), *item.checked);
        gtk_container_add(GTK_CONTAINER(widget), content_of(item, scale));
        gtk_widget_set_sensitive(widget, item.enabled);
        // Connected after the check mark is set, which itself counts as an activation.
        g_signal_connect_data(
            widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                run_system_callback([&] {
                    auto* choice = static_cast<Choice*>(data);
                    choice->on_chosen(choice->tag);
                });
            }),
            new Choice { on_chosen, item.tag }, [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); },
            GConnectFlags(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), widget);
    }
    gtk_widget_show_all(popup);
    // The menu is closed before its chosen item is activated, so it goes away only afterwards.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
        run_system_callback([&] {
            g_idle_add(
                [](gpointer widget) {
                    return run_system_callback([&] {
                        gtk_widget_destroy(GTK_WIDGET(widget));
                        return G_SOURCE_REMOVE;
                    });
                },
                shell);
        });
    }),
        nullptr);

    // A bridge call carries no pointer event, so the menu opens at the pointer's place on the
    // screen, with a stand-in for the right click that asked for it (GTK takes its pointer grab
    // from that event).
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    GdkRectangle at { 0, 0, 1, 1 };
    gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
    GdkWindow* root = gdk_get_default_root_window();
    GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
    click->button.window = GDK_WINDOW(g_object_ref(root));
    click->button.button = GDK_BUTTON_SECONDARY;
    click->button.time = GDK_CURRENT_TIME;
    click->button.x_root = at.x;
    click->button.y_root = at.y;
    gdk_event_set_device(click, pointer);
    gtk_menu_popup_at_rect(GTK_MENU(popup), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, click);
    gdk_event_free(click);
}

}

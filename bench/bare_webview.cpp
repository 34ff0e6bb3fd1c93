// A bare 159 x 226 transparent, undecorated, always-on-top WebKitGTK window showing one page from
// a file, as the pet's window is made. The hardware acceleration policy is WebKit's default unless
// named, so the cost of each policy can be compared on one machine.
// Usage: bare_webview [--acceleration=never|always|on-demand] <page.html>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

std::optional<WebKitHardwareAccelerationPolicy> policy_named(std::string_view name)
{
    if (name == "never")
        return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    if (name == "always")
        return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    if (name == "on-demand")
        return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    return std::nullopt;
}

}

int main(int argc, char** argv)
{
    constexpr std::string_view option = "--acceleration=";
    std::optional<WebKitHardwareAccelerationPolicy> policy;
    if (argc == 3 && std::string_view(argv[1]).starts_with(option))
        policy = policy_named(std::string_view(argv[1]).substr(option.size()));
    if (argc != 2 && !policy) {
        std::fprintf(stderr, "usage: bare_webview [--acceleration=never|always|on-demand] <page.html>\n");
        return 2;
    }
    gdk_set_allowed_backends("x11");
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare webview");
    if (auto* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_widget_set_size_request(window, 159, 226);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);

    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (policy)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), *policy);
    GdkRGBA clear { 0, 0, 0, 0 };
    webkit_web_view_set_background_color(view, &clear);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GFile* file = g_file_new_for_commandline_arg(argv[argc - 1]);
    char* uri = g_file_get_uri(file);
    webkit_web_view_load_uri(view, uri);
    g_free(uri);
    g_object_unref(file);
    gtk_widget_show_all(window);
    gtk_main();
}

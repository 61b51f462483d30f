#include "shell/monitors.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace shell {

std::string connectorName(GdkMonitor* monitor)
{
    // X11 names a monitor after its RandR output, which is the connector.
    const char* model = gdk_monitor_get_model(monitor);
    return model ? model : "";
}

DisplayMonitors displayMonitors(GdkDisplay* display)
{
    DisplayMonitors monitors;
    const int count = display ? gdk_display_get_n_monitors(display) : 0;
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (!monitor)
            continue;
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        monitors.handles.push_back(monitor);
        monitors.summaries.push_back({ connectorName(monitor), { area.x, area.y, area.width, area.height } });
    }
    return monitors;
}

std::optional<std::size_t> monitorOfWindow(const DisplayMonitors& monitors, GtkWidget* window)
{
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    GdkMonitor* monitor = gdkWindow && gtk_widget_get_mapped(window) ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr;
    if (!monitor)
        monitor = gdk_display_get_primary_monitor(display);
    auto found = std::find(monitors.handles.begin(), monitors.handles.end(), monitor);
    if (found == monitors.handles.end())
        return std::nullopt;
    return std::size_t(found - monitors.handles.begin());
}

} // namespace shell

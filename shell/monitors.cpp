#include "shell/monitors.h"

#include <gdk/gdkwayland.h>

#include "xdg-output-client.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace shell {

namespace {

// Wayland's core protocol names no connector; the compositor tells it through xdg-output, which GTK 3 reads for
// itself but does not pass on. It is asked on a queue of our own, so that none of GTK's events run in between.
class XdgOutputQuery {
public:
    explicit XdgOutputQuery(wl_display* display)
        : m_display(display)
        , m_queue(wl_display_create_queue(display))
        , m_wrapper(static_cast<wl_display*>(wl_proxy_create_wrapper(display)))
    {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
        m_registry = wl_display_get_registry(m_wrapper);
        static const wl_registry_listener listener {
            .global = [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
                auto* self = static_cast<XdgOutputQuery*>(data);
                // The name event came with version 2.
                if (!self->m_manager && std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= 2) {
                    self->m_manager = static_cast<zxdg_output_manager_v1*>(
                        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
                }
            },
            .global_remove = [](void*, wl_registry*, uint32_t) { },
        };
        wl_registry_add_listener(m_registry, &listener, this);
        wl_display_roundtrip_queue(m_display, m_queue);
    }
    ~XdgOutputQuery()
    {
        if (m_manager)
            zxdg_output_manager_v1_destroy(m_manager);
        wl_registry_destroy(m_registry);
        wl_proxy_wrapper_destroy(m_wrapper);
        wl_event_queue_destroy(m_queue);
    }
    XdgOutputQuery(const XdgOutputQuery&) = delete;
    XdgOutputQuery& operator=(const XdgOutputQuery&) = delete;

    std::string nameOf(wl_output* output)
    {
        if (!m_manager || !output)
            return {};
        std::string name;
        // Made from our manager, the new object's events come to our queue.
        zxdg_output_v1* xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_manager, output);
        static const zxdg_output_v1_listener listener {
            .logical_position = [](void*, zxdg_output_v1*, int32_t, int32_t) { },
            .logical_size = [](void*, zxdg_output_v1*, int32_t, int32_t) { },
            .done = [](void*, zxdg_output_v1*) { },
            .name = [](void* data, zxdg_output_v1*, const char* value) { *static_cast<std::string*>(data) = value ? value : ""; },
            .description = [](void*, zxdg_output_v1*, const char*) { },
        };
        zxdg_output_v1_add_listener(xdgOutput, &listener, &name);
        wl_display_roundtrip_queue(m_display, m_queue);
        zxdg_output_v1_destroy(xdgOutput);
        return name;
    }

private:
    wl_display* m_display;
    wl_event_queue* m_queue;
    wl_display* m_wrapper;
    wl_registry* m_registry = nullptr;
    zxdg_output_manager_v1* m_manager = nullptr;
};

// A monitor's name does not change while it is plugged in; it is asked for once and forgotten with the monitor.
std::map<GdkMonitor*, std::string>& waylandNames()
{
    static std::map<GdkMonitor*, std::string> s_names;
    return s_names;
}

std::string waylandConnectorName(GdkMonitor* monitor)
{
    auto& names = waylandNames();
    if (auto found = names.find(monitor); found != names.end())
        return found->second;
    XdgOutputQuery query(gdk_wayland_display_get_wl_display(gdk_monitor_get_display(monitor)));
    std::string name = query.nameOf(gdk_wayland_monitor_get_wl_output(monitor));
    names.emplace(monitor, name);
    g_object_weak_ref(G_OBJECT(monitor), +[](gpointer, GObject* gone) { waylandNames().erase(reinterpret_cast<GdkMonitor*>(gone)); }, nullptr);
    return name;
}

} // namespace

std::string connectorName(GdkMonitor* monitor)
{
    if (GDK_IS_WAYLAND_DISPLAY(gdk_monitor_get_display(monitor))) {
        if (std::string name = waylandConnectorName(monitor); !name.empty())
            return name;
    }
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

/*
 * Lists the display's monitors with their names and picks the one to place a window on. On Wayland
 * the names come from a short exchange with the compositor, in two blocking round trips: the first
 * finds the xdg-output manager, the second collects a name for each output. On other displays
 * GDK's model string serves as the name. A monitor without a name stays in the list with an empty
 * one.
 */
#include "shell/monitors.h"

#include "shell/core/main_thread.h"

#include <cassert>
#include <cstring>
#include <memory>

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace shell {

namespace {

// The destroy function is a template argument, so one stateless deleter serves each Wayland type.
// The deduced pointer type lets it take the void* of a display wrapper too.
template <auto Destroy> struct WaylandFree {
    void operator()(auto* p) const { Destroy(p); }
};
using EventQueuePtr = std::unique_ptr<wl_event_queue, WaylandFree<wl_event_queue_destroy>>;
using DisplayWrapperPtr = std::unique_ptr<void, WaylandFree<wl_proxy_wrapper_destroy>>;
using RegistryPtr = std::unique_ptr<wl_registry, WaylandFree<wl_registry_destroy>>;
using OutputManagerPtr = std::unique_ptr<zxdg_output_manager_v1, WaylandFree<zxdg_output_manager_v1_destroy>>;
using XdgOutputPtr = std::unique_ptr<zxdg_output_v1, WaylandFree<zxdg_output_v1_destroy>>;

// The names of GDK's own outputs, asked for on a queue of our own so that no event of GDK's is taken from it.
std::vector<std::string> waylandOutputNames(GdkDisplay* display, const std::vector<GdkMonitor*>& monitors)
{
    // Sized once and not resized afterwards: the output listeners hold pointers to its elements.
    std::vector<std::string> names(monitors.size());
    wl_display* wayland = gdk_wayland_display_get_wl_display(display);
    EventQueuePtr queue(wl_display_create_queue(wayland));
    // Objects made through the wrapper inherit its queue. Setting the queue on the display itself
    // would move GDK's own events as well.
    DisplayWrapperPtr wrapper(wl_proxy_create_wrapper(wayland));
    wl_proxy_set_queue(static_cast<wl_proxy*>(wrapper.get()), queue.get());
    RegistryPtr registry(wl_display_get_registry(static_cast<wl_display*>(wrapper.get())));

    OutputManagerPtr manager;
    // Both listener structs are locals; libwayland keeps only their address, so they must live
    // until the round trips are over.
    const wl_registry_listener registryListener {
        .global = [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            auto* found = static_cast<OutputManagerPtr*>(data);
            // The output's name came with version 2.
            if (!*found && std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= 2)
                found->reset(static_cast<zxdg_output_manager_v1*>(wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2))); },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry.get(), &registryListener, &manager);
    // Blocks until the compositor has answered, by which time the existing globals were announced
    // and the manager, if offered, is bound.
    wl_display_roundtrip_queue(wayland, queue.get());
    // Without a usable manager the names stay empty. The smart pointers then clean up in reverse
    // order of declaration, which again leaves the queue for last.
    if (!manager)
        return names;

    const zxdg_output_v1_listener outputListener {
        .logical_position = [](void*, zxdg_output_v1*, int32_t, int32_t) {},
        .logical_size = [](void*, zxdg_output_v1*, int32_t, int32_t) {},
        .done = [](void*, zxdg_output_v1*) {},
        .name = [](void* data, zxdg_output_v1*, const char* name) { *static_cast<std::string*>(data) = name; },
        .description = [](void*, zxdg_output_v1*, const char*) {},
    };
    std::vector<XdgOutputPtr> outputs;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // The wl_output remains GDK's; only the xdg-output made from it is freed here. A monitor
        // without one keeps its empty name.
        if (wl_output* output = gdk_wayland_monitor_get_wl_output(monitors[i])) {
            outputs.emplace_back(zxdg_output_manager_v1_get_xdg_output(manager.get(), output));
            zxdg_output_v1_add_listener(outputs.back().get(), &outputListener, &names[i]);
        }
    }
    // The name events follow the requests above, so this second round trip fills the names before
    // they are returned.
    wl_display_roundtrip_queue(wayland, queue.get());
    // The objects go before the queue they belong to.
    outputs.clear();
    manager.reset();
    registry.reset();
    return names;
}

} // namespace

std::vector<NamedMonitor> namedMonitors(GdkDisplay* display)
{
    assert(isMainThread());
    std::vector<GdkMonitor*> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        monitors.push_back(gdk_display_get_monitor(display, i));
    // Index i means the same monitor in both vectors, which is what pairs them below.
    std::vector<std::string> names(monitors.size());
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        names = waylandOutputNames(display, monitors);
    } else {
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            // The model may be null, which a std::string cannot be assigned from.
            if (const char* model = gdk_monitor_get_model(monitors[i]))
                names[i] = model;
        }
    }
    std::vector<NamedMonitor> named;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        named.push_back({ monitors[i], names[i] });
    return named;
}

GdkMonitor* placementMonitor(GdkDisplay* display)
{
    if (!display)
        return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) {
        GdkSeat* seat = gdk_display_get_default_seat(display);
        // A display may have no seat, and a seat no pointer; both lead on to the first monitor.
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
            int x = 0, y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            monitor = gdk_display_get_monitor_at_point(display, x, y);
        }
    }
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor;
}

int monitorNumber(GdkDisplay* display, GdkMonitor* monitor)
{
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        if (gdk_display_get_monitor(display, i) == monitor)
            return i;
    }
    // A monitor that is not in the list, nullptr included, gets the first one's number.
    return 0;
}

} // namespace shell

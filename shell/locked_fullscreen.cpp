/*
 * Holds a window in full screen on a chosen monitor. Construction settles whether the window
 * manager can do this, connects the signals and makes the first request. After that, a change of
 * monitors repeats the request directly, while a loss of full screen repeats it from an idle
 * callback. Both paths end in the same function, which picks the monitor afresh each time.
 */
#include "shell/locked_fullscreen.h"

#include "shell/core/main_thread.h"
#include "shell/monitors.h"

#include <cassert>
#include <cstdio>

#include <gdk/gdkx.h>

namespace shell {

namespace {

bool hasWindowManagerFullscreen(GdkDisplay* display)
{
    // Only X11 has this hint to query; other displays are taken to support full screen.
    if (!GDK_IS_X11_DISPLAY(display))
        return true;
    return gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display),
        gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
}

// The named monitor, else the one the window opens on; the first time a name is not found, the installer is told
// which names there are.
GdkMonitor* targetMonitor(GdkDisplay* display, const std::optional<std::string>& connector)
{
    static bool s_didReport = false;
    if (connector) {
        const std::vector<NamedMonitor> monitors = namedMonitors(display);
        std::string known;
        for (const NamedMonitor& monitor : monitors) {
            if (monitor.connector == *connector)
                return monitor.monitor;
            // Builds the list for the message below, such as "DP-1, (no name)".
            known += (known.empty() ? "" : ", ") + (monitor.connector.empty() ? std::string("(no name)") : monitor.connector);
        }
        // The flag is static, so the message appears once per process even though each monitor
        // change searches again.
        if (!std::exchange(s_didReport, true))
            std::fprintf(stderr, "brenvo-desktop: monitor %s is not connected (monitors: %s); full screen where the window opens\n",
                connector->c_str(), known.c_str());
    }
    return placementMonitor(display);
}

} // namespace

LockedFullscreen::LockedFullscreen(GtkWindow* window, std::optional<std::string> monitor)
    : m_window(GRef<GtkWindow>::retain(window))
    , m_connector(std::move(monitor))
{
    assert(isMainThread());
    m_isEmulated = !hasWindowManagerFullscreen(gtk_widget_get_display(GTK_WIDGET(window)));
    // With no window manager to fill the screen, a title bar would take up part of the monitor.
    if (m_isEmulated)
        gtk_window_set_decorated(window, FALSE);
    g_signal_connect(window, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) noexcept -> gboolean {
        static_cast<LockedFullscreen*>(self)->onWindowState(event);
        return FALSE;
    }),
        this);
    // A monitor plugged, unplugged or set to another resolution moves the place to fill.
    g_signal_connect(gtk_widget_get_screen(GTK_WIDGET(window)), "monitors-changed", G_CALLBACK(+[](GdkScreen*, gpointer self) noexcept {
        static_cast<LockedFullscreen*>(self)->apply();
    }),
        this);
    apply();
}

LockedFullscreen::~LockedFullscreen()
{
    // The idle callback holds a bare pointer to this object and must not run after it is gone.
    if (m_reapply)
        g_source_remove(m_reapply);
    // The screen can outlive this object, so its handler has to go too. The window is still valid
    // here because m_window holds a reference.
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(GTK_WIDGET(m_window.get())), this);
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
}

void LockedFullscreen::apply()
{
    GtkWindow* window = m_window.get();
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = targetMonitor(display, m_connector);
    // Without a monitor there is no number or area to use, so the placement is left to the window
    // manager.
    if (!monitor) {
        gtk_window_fullscreen(window);
        return;
    }
    gtk_window_fullscreen_on_monitor(window, gdk_display_get_default_screen(display), monitorNumber(display, monitor));
    if (!m_isEmulated)
        return;
    // The window is laid over the monitor by hand: one at 1920,0 of 1280 x 1024 gets exactly that
    // position and size.
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    gtk_window_move(window, area.x, area.y);
    gtk_window_resize(window, area.width, area.height);
}

void LockedFullscreen::onWindowState(GdkEventWindowState* event)
{
    // Goes on only when the full screen bit has just been cleared; entering full screen and
    // changes of other states are ignored.
    if (!(event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) || (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN))
        return;
    // Taken out by the window manager (a key of its own, a double click): back once the change is through.
    if (!m_reapply) {
        // A non-zero m_reapply means a callback is already queued, so several events before it
        // runs lead to one request.
        m_reapply = g_idle_add(
            +[](gpointer self) noexcept -> gboolean {
                auto* lock = static_cast<LockedFullscreen*>(self);
                // Cleared first, so that a later exit can queue again and the destructor does not
                // remove a source that has ended.
                lock->m_reapply = 0;
                lock->apply();
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

} // namespace shell

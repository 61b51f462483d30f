#include "shell/customer_display.h"

#include "shell/core/customer_address.h"
#include "shell/core/main_thread.h"
#include "shell/core/web_origin.h"
#include "shell/monitors.h"
#include "shell/web_view.h"
#include "shell/window.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace shell {

namespace {

struct DisplayMonitors {
    std::vector<GdkMonitor*> handles; // owned by the display; valid until it reports them removed
    std::vector<MonitorSummary> summaries;
};

DisplayMonitors displayMonitors(GdkDisplay* display)
{
    DisplayMonitors monitors;
    for (const NamedMonitor& named : namedMonitors(display)) {
        GdkRectangle area;
        gdk_monitor_get_geometry(named.monitor, &area);
        monitors.handles.push_back(named.monitor);
        monitors.summaries.push_back({ named.connector, { area.x, area.y, area.width, area.height } });
    }
    return monitors;
}

// The monitor that shows most of the till's window; before it is on screen, the one it is to be full screen on,
// else where it opens.
std::optional<std::size_t> mainMonitor(const DisplayMonitors& monitors, GtkWidget* window, const std::optional<std::string>& lockedOn)
{
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    GdkMonitor* monitor = gdkWindow && gtk_widget_get_mapped(window) ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr;
    for (std::size_t i = 0; !monitor && lockedOn && i < monitors.handles.size(); ++i) {
        if (monitors.summaries[i].connector == *lockedOn)
            monitor = monitors.handles[i];
    }
    if (!monitor)
        monitor = placementMonitor(display);
    auto found = std::find(monitors.handles.begin(), monitors.handles.end(), monitor);
    if (found == monitors.handles.end())
        return std::nullopt;
    return std::size_t(found - monitors.handles.begin());
}

config::WindowConfig customerDefinition(const CustomerDisplay::Setup& setup, const MonitorSummary& monitor)
{
    config::WindowConfig definition = setup.mainDefinition;
    definition.label = "customer";
    definition.title = CustomerDisplay::kTitle;
    definition.url = { config::WebviewUrl::Kind::External, setup.url };
    definition.center = false;
    definition.x = definition.y = std::nullopt;
    definition.width = monitor.geometry.width;
    definition.height = monitor.geometry.height;
    definition.minWidth = definition.minHeight = definition.maxWidth = definition.maxHeight = std::nullopt;
    definition.preventOverflow = std::nullopt;
    // Resizable, so that window managers let it fill the monitor; it has no edges to drag in full screen.
    definition.resizable = true;
    definition.maximized = false;
    definition.closable = false;
    definition.decorations = false;
    definition.fullscreen = true;
    // The cashier's keys (and a scanner's) stay with the till: the customer's screen is touched, never typed at.
    definition.focus = false;
    definition.focusable = false;
    definition.visible = true;
    definition.dragDropEnabled = false;
    definition.alwaysOnTop = definition.alwaysOnBottom = false;
    definition.skipTaskbar = true;
    return definition;
}

} // namespace

CustomerDisplay::CustomerDisplay(Window& main, Setup setup)
    : m_main(GTK_WIDGET(main.gtkWindow()))
    , m_display(gtk_widget_get_display(m_main))
    , m_screen(gtk_widget_get_screen(m_main))
    , m_setup(std::move(setup))
    , m_origin(windowOrigin(m_setup.url))
{
    assert(isMainThread());
    auto onChanged = +[](gpointer self) noexcept { static_cast<CustomerDisplay*>(self)->scheduleUpdate(); };
    g_signal_connect_swapped(m_display, "monitor-added", G_CALLBACK(onChanged), this);
    g_signal_connect_swapped(m_display, "monitor-removed", G_CALLBACK(onChanged), this);
    // A monitor's size or place changed.
    g_signal_connect_swapped(m_screen, "monitors-changed", G_CALLBACK(onChanged), this);
    // The till's window on another monitor may free or take the customer's; it is never moved from here.
    g_signal_connect_swapped(m_main, "configure-event", G_CALLBACK(+[](gpointer self, GdkEvent*) noexcept -> gboolean {
        static_cast<CustomerDisplay*>(self)->scheduleUpdate();
        return FALSE;
    }),
        this);
    g_signal_connect_swapped(m_main, "destroy", G_CALLBACK(+[](gpointer self) noexcept {
        static_cast<CustomerDisplay*>(self)->stop();
    }),
        this);
    // At once: before the main window is shown, where one monitor is free of it.
    update();
}

CustomerDisplay::~CustomerDisplay()
{
    stop();
}

void CustomerDisplay::stop()
{
    if (m_updateSource)
        g_source_remove(std::exchange(m_updateSource, 0));
    if (m_main) {
        g_signal_handlers_disconnect_by_data(m_display, this);
        g_signal_handlers_disconnect_by_data(m_screen, this);
        g_signal_handlers_disconnect_by_data(m_main, this);
        m_main = nullptr;
    }
    m_window.reset();
    m_shownOn.reset();
}

void CustomerDisplay::scheduleUpdate()
{
    // A plug or unplug comes as several signals; one look at the display after them is enough.
    if (m_updateSource || !m_main)
        return;
    m_updateSource = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, +[](gpointer data) noexcept -> gboolean {
            auto* self = static_cast<CustomerDisplay*>(data);
            self->m_updateSource = 0;
            self->update();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void CustomerDisplay::update()
{
    const DisplayMonitors monitors = displayMonitors(m_display);
    const std::optional<std::size_t> chosen
        = chooseCustomerMonitor(monitors.summaries, mainMonitor(monitors, m_main, m_setup.mainMonitor), m_setup.monitor, m_shownOn);
    if (!chosen) {
        m_window.reset();
        m_shownOn.reset();
        return;
    }
    const MonitorSummary& target = monitors.summaries[*chosen];
    if (m_window && m_shownOn && m_shownOn->connector == target.connector && m_shownOn->geometry == target.geometry)
        return;
    if (!m_window)
        open(target);
    place(int(*chosen), target);
    m_shownOn = target;
}

void CustomerDisplay::open(const MonitorSummary& monitor)
{
    const config::WindowConfig definition = customerDefinition(m_setup, monitor);
    const bool isWayland = std::strcmp(G_OBJECT_TYPE_NAME(m_display), "GdkWaylandDisplay") == 0;
    // Its close requests (Alt+F4, a window manager's close) are not answered: only the till's window ends the program.
    m_window = std::make_unique<Window>(gtk_window_get_application(GTK_WINDOW(m_main)), definition, isWayland,
        [](Window&, const WindowEvent&) {});
    GtkWindow* window = m_window->gtkWindow();
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);

    // No bridge: no script, no message handler, no scheme of the program's, and only the hosted app's origin.
    m_window->createWebView(definition,
        WebView::Setup {
            .identifier = m_setup.identifier,
            .scripts = {},
            .ipc = nullptr,
            .security = m_setup.security,
            .navigationCheck = [origin = m_origin](const std::string& url) { return staysOnOrigin(url, origin); },
            .till = {},
            // The main view made the shared context, with its limit.
            .webMemoryLimitMiB = {},
        });
}

void CustomerDisplay::place(int monitorIndex, const MonitorSummary& monitor)
{
    GtkWindow* window = m_window->gtkWindow();
    // Where no window manager runs (a bare X server), nobody makes the window full screen: it is put over the
    // monitor itself. Elsewhere the window manager or compositor fills that monitor with it.
    gtk_window_move(window, monitor.geometry.x, monitor.geometry.y);
    gtk_window_resize(window, monitor.geometry.width, monitor.geometry.height);
    gtk_window_fullscreen_on_monitor(window, m_screen, monitorIndex);
    if (!gtk_widget_get_visible(GTK_WIDGET(window)))
        m_window->show();
}

} // namespace shell

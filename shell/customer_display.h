#pragma once
// The customer display: a second window, full screen on a monitor other than the till's, that shows a page of the
// hosted app to the customer, and opens and closes with that monitor.

#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "config/app_config.h"
#include "shell/core/monitor_choice.h"
#include "shell/monitors.h"

namespace shell {

class Window;

/// Main thread only. The window shares the main window's web context (its cookies, storage and BroadcastChannel),
/// has no bridge, stays on the hosted app's origin, takes no keyboard focus by itself and cannot be closed; it goes
/// with the main window.
class CustomerDisplay {
public:
    struct Setup {
        std::string url;                        // the customer page, on the hosted app's origin (shell/customer_address.h)
        std::optional<std::string> monitor;     // the connector to use; none: a monitor other than the main window's
        std::optional<std::string> mainMonitor; // the connector the main window is full screen on, if it is
        config::WindowConfig mainDefinition;    // its data directory, proxy and user agent are the customer view's too
        std::string identifier;                 // the program's identifier, naming the default data directory
        const config::SecuritySettings& security;
    };

    /// Watches the display from now on; the window opens at once where a monitor is there for it.
    CustomerDisplay(Window& main, Setup);
    ~CustomerDisplay();
    CustomerDisplay(const CustomerDisplay&) = delete;
    CustomerDisplay& operator=(const CustomerDisplay&) = delete;

    static constexpr const char* kTitle = "Brenvo \u2014 Cliente";

private:
    void scheduleUpdate();
    void update();
    void open(const MonitorSummary&);
    void place(int monitorIndex, const MonitorSummary&);
    void stop();

    GtkWidget* m_main; // until it is destroyed; the customer window goes with it
    GdkDisplay* m_display;
    GdkScreen* m_screen;
    Setup m_setup;
    std::string m_origin;
    std::unique_ptr<Window> m_window;
    std::optional<MonitorSummary> m_shownOn; // the monitor the window covers
    guint m_updateSource = 0;
};

} // namespace shell

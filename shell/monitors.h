#pragma once
// The display's monitors as the pure monitor choice sees them, with the connector names that installers write in
// the settings file.

#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/monitor_choice.h"

namespace shell {

struct DisplayMonitors {
    std::vector<GdkMonitor*> handles; // owned by the display; valid until it reports them removed
    std::vector<MonitorSummary> summaries;
};

/// Every monitor of the display, in the display's order. Main thread.
DisplayMonitors displayMonitors(GdkDisplay*);

/// The connector that the monitor is plugged into ("HDMI-1"); empty when the display does not say.
std::string connectorName(GdkMonitor*);

/// The index of the monitor that shows most of the window; the primary (or first) one while the window is not on
/// screen yet.
std::optional<std::size_t> monitorOfWindow(const DisplayMonitors&, GtkWidget* window);

} // namespace shell

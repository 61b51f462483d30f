#pragma once
// The display's monitors by the names that installers write: the connector names ("HDMI-1", "eDP-1").

#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

namespace shell {

struct NamedMonitor {
    GdkMonitor* monitor; // owned by the display
    std::string connector;
};

/// Every monitor of the display with its connector name: on X11 the RandR output's name, which GDK gives as the
/// monitor's model; on Wayland the compositor's output name (xdg-output), which GDK 3 does not give. Main thread.
std::vector<NamedMonitor> namedMonitors(GdkDisplay*);

/// Where a window opens when nothing says otherwise: the primary monitor, else (GNOME on Wayland names none) the one
/// under the pointer, else the first; nullptr without any.
GdkMonitor* placementMonitor(GdkDisplay*);

/// The monitor's place in the display's list, as the calls that take a monitor number want it.
int monitorNumber(GdkDisplay*, GdkMonitor*);

} // namespace shell

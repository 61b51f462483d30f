#pragma once
// Which monitor the customer display goes to, from what the display reports: pure, so that plugging and
// unplugging can be tested without a display.

#include <optional>
#include <string>
#include <vector>

#include "shell/core/geometry.h"

namespace shell {

struct MonitorSummary {
    std::string connector; // "HDMI-1"; empty when the display names none
    Rect geometry;         // logical pixels, on the display's whole area
};

/// The index of the customer display's monitor, or nullopt for none.
/// - `wanted` (the settings' connector, matched ignoring case): that monitor while it is there, the main window's
///   own included; none while it is not.
/// - Otherwise a monitor that does not overlap the main window's (`mainMonitor`; the first when unknown): the
///   `current` one (the same connector, and the same place where two share a name) while it still qualifies, so that the display does not jump when another is plugged in, else
///   the first that does. A mirrored monitor overlaps, so a single screen shown twice gets no customer window.
std::optional<std::size_t> chooseCustomerMonitor(const std::vector<MonitorSummary>& monitors, std::optional<std::size_t> mainMonitor,
    const std::optional<std::string>& wanted, const std::optional<MonitorSummary>& current);

} // namespace shell

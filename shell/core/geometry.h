#pragma once
// Window geometry arithmetic, apart from GTK so that it can be tested without a display.

#include <cstdint>
#include <optional>

#include "config/app_config.h"

namespace shell {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct MonitorInfo {
    Rect workArea; // logical pixels, as GDK reports it
    int scale = 1;
};

struct InitialGeometry {
    double width = 800, height = 600;                  // logical, for the first resize
    std::optional<std::pair<double, double>> position; // logical
    std::optional<double> minWidth, minHeight;         // logical: the minimum of the inner size, as it applies here
};

/// Size, position and minimum before the native window exists. Only a centred or overflow-guarded window consults
/// the monitor: its size is fitted into the work area, never below its minimum, and, when centred, it is placed
/// wholly on the monitor. Where the work area is smaller than the minimum, the minimum shrinks to the work area, so
/// that the whole window stays on the screen. A client-side title bar (logical height) sits above the inner size and
/// takes its share of the work area. With no monitor the window keeps its configured size, position and minimum.
InitialGeometry initialGeometry(const config::WindowConfig&, std::optional<MonitorInfo>, int titleBarHeight = 0);

enum class Edge { TopLeft,
    Top,
    TopRight,
    Left,
    Right,
    BottomLeft,
    Bottom,
    BottomRight };

/// The edge under a press at (x, y) in a window of that size, with a border of 5 x scale; nullopt inside.
std::optional<Edge> resizeEdge(double x, double y, int width, int height, int scale);

/// A dimension in logical pixels for a geometry hint, rounded; unset minimum and maximum dimensions have fixed sentinels.
int minimumHint(std::optional<double>);
int maximumHint(std::optional<double>);

} // namespace shell

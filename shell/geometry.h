#pragma once
// Window geometry arithmetic, apart from GTK so that it can be tested without a display.

#include <cstdint>
#include <optional>

#include "config/app_config.h"

namespace shell {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct MonitorInfo {
    Rect workArea; // logical pixels, as GDK reports it
    int scale = 1;
};

struct InitialGeometry {
    int physicalWidth = 800, physicalHeight = 600;
    std::optional<std::pair<double, double>> position; // logical
};

/// Size and position before the native window exists. Only a centred or overflow-guarded window consults the
/// monitor; with no monitor the window keeps its configured position.
InitialGeometry initialGeometry(const config::WindowConfig&, std::optional<MonitorInfo>);

enum class Edge { TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight };

/// The edge under a press at (x, y) in a window of that size, with a border of 5 x scale; nullopt inside.
std::optional<Edge> resizeEdge(double x, double y, int width, int height, int scale);

/// A dimension in logical pixels for a geometry hint, rounded; unset minimum and maximum dimensions have fixed sentinels.
int minimumHint(std::optional<double>);
int maximumHint(std::optional<double>);

} // namespace shell

/*
 * Works out a window's starting size and position from its configuration and a monitor, and which
 * edge a pointer press falls on. Sizes are scaled to physical pixels and compared there with the
 * work area, while positions go back out in logical pixels. The functions share no state, so each
 * result depends only on the arguments.
 */
#include "shell/geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace shell {

InitialGeometry initialGeometry(const config::WindowConfig& window, std::optional<MonitorInfo> monitor)
{
    InitialGeometry result;
    if (window.x && window.y)
        result.position = { *window.x, *window.y };
    // On this return the size fields still hold the struct's defaults, not the configured size.
    if (!(window.center || window.preventOverflow) || !monitor)
        return result;

    const double scale = monitor->scale;
    int width = int(std::lround(window.width * scale));
    int height = int(std::lround(window.height * scale));
    const int minW = window.minWidth ? int(std::lround(*window.minWidth * scale)) : 0;
    const int minH = window.minHeight ? int(std::lround(*window.minHeight * scale)) : 0;
    const int maxW = window.maxWidth ? int(std::lround(*window.maxWidth * scale)) : INT_MAX;
    const int maxH = window.maxHeight ? int(std::lround(*window.maxHeight * scale)) : INT_MAX;
    // The upper bound is raised to the minimum because std::clamp needs ordered bounds: minimum
    // 900 with maximum 600 gives 900.
    width = std::clamp(width, minW, std::max(minW, maxW));
    height = std::clamp(height, minH, std::max(minH, maxH));

    const Rect work { monitor->workArea.x * monitor->scale, monitor->workArea.y * monitor->scale,
        monitor->workArea.width * monitor->scale, monitor->workArea.height * monitor->scale };
    if (window.preventOverflow) {
        int marginW = 0, marginH = 0;
        if (auto margin = window.preventOverflow->margin) {
            marginW = int(std::lround(margin->width * scale));
            marginH = int(std::lround(margin->height * scale));
        }
        // Coming after the clamp, the work area wins over a configured minimum.
        width = std::min(width, work.width - marginW);
        height = std::min(height, work.height - marginH);
    }
    // Replaces a configured position. At scale 2, a 1920 wide work area at 0 and an 800 wide
    // window give (3840 - 1600) / 2 = 1120, so logical x is 560.
    if (window.center) {
        const int x = work.x + (work.width - width) / 2;
        const int y = work.y + (work.height - height) / 2;
        result.position = { x / scale, y / scale };
    }
    result.physicalWidth = width;
    result.physicalHeight = height;
    return result;
}

std::optional<Edge> resizeEdge(double x, double y, int width, int height, int scale)
{
    const double border = 5.0 * scale;
    const bool left = x < border, right = x >= width - border;
    const bool top = y < border, bottom = y >= height - border;
    // In a window narrower than two borders a press can count as both sides, and neither is
    // chosen.
    if (left && right)
        return std::nullopt;
    // Corners go first, since a plain edge test would also match them.
    if (top && left) return Edge::TopLeft;
    if (top && right) return Edge::TopRight;
    if (bottom && left) return Edge::BottomLeft;
    if (bottom && right) return Edge::BottomRight;
    if (top) return Edge::Top;
    if (bottom) return Edge::Bottom;
    if (left) return Edge::Left;
    if (right) return Edge::Right;
    return std::nullopt;
}

int minimumHint(std::optional<double> value)
{
    // INT_MIN keeps an unset minimum distinct from a configured 0.
    return value ? int(std::lround(*value)) : INT_MIN;
}

int maximumHint(std::optional<double> value)
{
    return value ? int(std::lround(*value)) : INT_MAX;
}

} // namespace shell

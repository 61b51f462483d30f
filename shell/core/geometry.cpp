/*
 * Computes where a window opens and how large, which edge a pointer press hits, and the integers
 * for size hints. initialGeometry converts logical sizes to physical pixels, fits and centres
 * there, then divides by the scale again, so all its results are logical. resizeEdge and the hint
 * functions stand apart from it, and nothing here keeps state.
 */
#include "shell/core/geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace shell {

InitialGeometry initialGeometry(const config::WindowConfig& window, std::optional<MonitorInfo> monitor, int titleBarHeight)
{
    InitialGeometry result { window.width, window.height, std::nullopt, window.minWidth, window.minHeight };
    // A position needs both coordinates; one alone is ignored.
    if (window.x && window.y)
        result.position = { *window.x, *window.y };
    if (!(window.center || window.preventOverflow) || !monitor)
        return result;

    // Physical pixels from here on.
    const int scale = monitor->scale;
    auto physical = [scale](double logical) { return int(std::lround(logical * scale)); };
    int minW = window.minWidth ? physical(*window.minWidth) : 0;
    int minH = window.minHeight ? physical(*window.minHeight) : 0;
    const int maxW = window.maxWidth ? physical(*window.maxWidth) : INT_MAX;
    const int maxH = window.maxHeight ? physical(*window.maxHeight) : INT_MAX;
    int width = std::min(physical(window.width), maxW);
    int height = std::min(physical(window.height), maxH);

    const Rect work { monitor->workArea.x * scale, monitor->workArea.y * scale, monitor->workArea.width * scale,
        monitor->workArea.height * scale };
    const int titleBar = titleBarHeight * scale;
    int fitW = work.width, fitH = work.height - titleBar;
    // The margin is taken once from each dimension, not once per side.
    if (window.preventOverflow && window.preventOverflow->margin) {
        fitW -= physical(window.preventOverflow->margin->width);
        fitH -= physical(window.preventOverflow->margin->height);
    }
    // A window larger than the screen puts its title bar or its bottom out of reach: where the screen is smaller than
    // the minimum, the minimum yields to the screen (the window's own minimum follows, see InitialGeometry).
    minW = std::min(minW, work.width);
    minH = std::min(minH, work.height - titleBar);
    width = std::max(std::min(width, fitW), minW);
    // The minimum is applied last and so wins over the margin. At scale 1, with a work height of
    // 700, a title bar of 40, a margin of 100 and a minimum of 800, fitH is 560 and minH 660, so
    // the height becomes 660.
    height = std::max(std::min(height, fitH), minH);
    if (window.minWidth)
        result.minWidth = double(minW) / scale;
    if (window.minHeight)
        result.minHeight = double(minH) / scale;

    // Only centring replaces a configured position; overflow prevention alone changes just the
    // size.
    if (window.center) {
        const int x = work.x + std::max(0, (work.width - width) / 2);
        // y is the top of the title bar: 1080 high, a bar of 40 and a height of 600 leave 440, so
        // 220 above and below.
        const int y = work.y + std::max(0, (work.height - titleBar - height) / 2);
        result.position = { double(x) / scale, double(y) / scale };
    }
    result.width = double(width) / scale;
    result.height = double(height) / scale;
    return result;
}

std::optional<Edge> resizeEdge(double x, double y, int width, int height, int scale)
{
    const double border = 5.0 * scale;
    const bool left = x < border, right = x >= width - border;
    const bool top = y < border, bottom = y >= height - border;
    // A window narrower than two borders can match both sides at once, which gives no usable
    // direction.
    if (left && right)
        return std::nullopt;
    // Corners go first, since a corner press also satisfies the single-side tests below.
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
    return value ? int(std::lround(*value)) : INT_MIN;
}

int maximumHint(std::optional<double> value)
{
    return value ? int(std::lround(*value)) : INT_MAX;
}

} // namespace shell

#include "config/default_icon.h"

namespace config {

namespace {

using Pixels = std::array<std::uint8_t, std::size_t(kDefaultIconSize) * kDefaultIconSize * 4>;

// A dark rounded square holding a green ring with a bar through its middle: the Brenvo mark at icon size.
constexpr Pixels drawIcon()
{
    Pixels pixels {};
    constexpr int n = kDefaultIconSize;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int dx = 2 * x + 1 - n, dy = 2 * y + 1 - n; // doubled coordinates around the centre
            const int d2 = dx * dx + dy * dy;
            // Rounded corners: cut where both offsets exceed the corner radius.
            const int cx = dx < 0 ? -dx : dx, cy = dy < 0 ? -dy : dy;
            const int r = 2 * 6, edge = n - r;
            const bool outside = cx > edge && cy > edge && (cx - edge) * (cx - edge) + (cy - edge) * (cy - edge) > r * r;
            const bool ring = d2 >= 18 * 18 && d2 <= 24 * 24;
            const bool bar = cy <= 3 && cx <= 21;
            std::uint8_t* p = &pixels[std::size_t(y * n + x) * 4];
            if (outside) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (ring || bar) {
                p[0] = 0x17;
                p[1] = 0xA6;
                p[2] = 0x73;
                p[3] = 0xFF;
            } else {
                p[0] = 0x14;
                p[1] = 0x20;
                p[2] = 0x1B;
                p[3] = 0xFF;
            }
        }
    }
    return pixels;
}

constexpr Pixels kIcon = drawIcon();

} // namespace

const Pixels& defaultIcon()
{
    return kIcon;
}

} // namespace config

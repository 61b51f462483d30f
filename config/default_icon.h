#pragma once
// The icon of every window that sets none: 32 x 32 RGBA, rows top to bottom.

#include <array>
#include <cstdint>

namespace config {

inline constexpr int kDefaultIconSize = 32;
const std::array<std::uint8_t, std::size_t(kDefaultIconSize) * kDefaultIconSize * 4>& defaultIcon();

} // namespace config

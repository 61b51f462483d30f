/*
 * Checks the built-in icon's size and three sample pixels: 32 x 32 pixels of four bytes make 4096
 * bytes.
 */
#include "config/default_icon.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultIcon, IsOpaqueBrandColoursInTheMiddle)
{
    const auto& pixels = config::defaultIcon();
    ASSERT_EQ(pixels.size(), 4096u);
    // Pixels lie row by row: (16, 10) starts at byte (10 * 32 + 16) * 4 = 1344.
    auto at = [&](int x, int y) { return &pixels[std::size_t(y * 32 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0); // a rounded corner
    const std::uint8_t* centre = at(16, 16);
    EXPECT_EQ(centre[3], 0xFF);
    const std::uint8_t* background = at(16, 10);
    EXPECT_EQ(std::vector<int>(background, background + 3), (std::vector<int> { 0x14, 0x20, 0x1B }));
}

} // namespace

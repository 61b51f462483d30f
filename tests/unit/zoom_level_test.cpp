#include "shell/core/zoom_level.h"

#include <gtest/gtest.h>

namespace {

using shell::ZoomKey;

TEST(ZoomLevel, TheKeysStepThroughTheTableAndBackToTheSetting)
{
    struct Case {
        int current;
        ZoomKey key;
        int expected;
    };
    const Case cases[] = {
        { 100, ZoomKey::In, 110 },
        { 100, ZoomKey::Out, 90 },
        { 125, ZoomKey::Out, 110 },
        { 67, ZoomKey::Out, 50 },
        // No step past the ends.
        { 300, ZoomKey::In, 300 },
        { 50, ZoomKey::Out, 50 },
        // A setting between two steps goes to the nearer one on each side.
        { 130, ZoomKey::In, 150 },
        { 130, ZoomKey::Out, 125 },
        { 175, ZoomKey::Reset, 130 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::steppedZoom(c.current, c.key, 130), c.expected) << c.current;
}

TEST(ZoomLevel, TheCashiersChoiceHoldsUntilTheSettingChanges)
{
    EXPECT_EQ(shell::startZoom(shell::savedZoomText(110, 125), 125), 110);
    // The installer set another zoom: the choice made under the old one goes.
    EXPECT_EQ(shell::startZoom(shell::savedZoomText(110, 125), 150), 150);
    EXPECT_EQ(shell::startZoom(std::nullopt, 125), 125);
    for (const char* damaged : { "", "[Zoom]\nlevel=abc\nsetting=125\n", "[Zoom]\nlevel=900\nsetting=125\n", "level=110", "\xff\xfe" })
        EXPECT_EQ(shell::startZoom(std::string_view(damaged), 125), 125) << damaged;
}

} // namespace

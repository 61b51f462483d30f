/*
 * Tables for the window arithmetic: first size, position and minimum from a configuration and a
 * monitor, then the resize edge under a point, then the hints for unset limits. In the cases
 * shown, the configured size is held to its own minimum and maximum, then to the work area less
 * the title bar, and a centred position is worked out from the size that results. Where the work
 * area is smaller than the minimum, the work area wins. Plain values go in and come out, so no
 * window is opened.
 */
#include "shell/core/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using shell::Edge;

// An empty position means that none was chosen, which differs from a window placed at 0,0.
struct Placement {
    double width, height;
    std::optional<std::pair<double, double>> position;
};

// Compares doubles exactly, which works because the expected sizes and positions are whole
// numbers. The name tells which row of a table failed.
void expectPlacement(const shell::InitialGeometry& g, const Placement& want, const std::string& name)
{
    EXPECT_EQ(g.width, want.width) << name;
    EXPECT_EQ(g.height, want.height) << name;
    EXPECT_EQ(g.position, want.position) << name;
}

TEST(InitialGeometry, MainWindowOnMonitorsLargeAndSmall)
{
    struct Case {
        const char* name;
        // The origin is added after centring: for the offset area, x is 100 + (1820 - 1280) / 2 =
        // 370 and y is 30 + (1050 - 800) / 2 = 155.
        shell::Rect workArea;
        // Work areas are already in logical units, so the scale must not divide them again: full
        // HD gives the same placement at scale 1 and 2.
        int scale;
        // Comes off the height left for the content, so 768 - 47 = 721. It counts in centring too:
        // (1080 - 800 - 47) / 2 = 116.5, rounded down to 116.
        int titleBar;
        Placement want;
    } cases[] = {
        { "full HD", { 0, 0, 1920, 1080 }, 1, 0, { 1280, 800, { { 320, 140 } } } },
        { "offset work area", { 100, 30, 1820, 1050 }, 1, 0, { 1280, 800, { { 370, 155 } } } },
        { "1024x768 takes the whole screen", { 0, 0, 1024, 768 }, 1, 0, { 1024, 768, { { 0, 0 } } } },
        { "1366x768", { 0, 0, 1366, 768 }, 1, 0, { 1280, 768, { { 43, 0 } } } },
        { "1366x768 under a top panel", { 0, 27, 1366, 741 }, 1, 0, { 1280, 741, { { 43, 27 } } } },
        { "odd leftover rounds down", { 0, 0, 1365, 900 }, 1, 0, { 1280, 800, { { 42, 50 } } } },
        { "second monitor to the right", { 1920, 0, 1024, 768 }, 1, 0, { 1024, 768, { { 1920, 0 } } } },
        // Where the screen is smaller than the minimum, the window fits the screen all the same.
        { "too short for the minimum", { 0, 0, 1024, 600 }, 1, 0, { 1024, 600, { { 0, 0 } } } },
        { "too small both ways", { 10, 20, 320, 480 }, 1, 0, { 320, 480, { { 10, 20 } } } },
        { "scale 2", { 0, 0, 1920, 1080 }, 2, 0, { 1280, 800, { { 320, 140 } } } },
        { "scale 2, 1366x768", { 0, 0, 1366, 768 }, 2, 0, { 1280, 768, { { 43, 0 } } } },
        { "title bar on a large screen", { 0, 0, 1920, 1080 }, 1, 47, { 1280, 800, { { 320, 116 } } } },
        { "title bar on 1024x768", { 0, 0, 1024, 768 }, 1, 47, { 1024, 721, { { 0, 0 } } } },
        { "title bar, too short for the minimum", { 0, 0, 1024, 600 }, 1, 47, { 1024, 553, { { 0, 0 } } } },
        { "1920x1080 at scale 2 with a title bar", { 0, 0, 960, 540 }, 2, 47, { 960, 493, { { 0, 0 } } } },
        { "title bar at scale 2", { 0, 0, 1366, 768 }, 2, 47, { 1280, 721, { { 43, 0 } } } },
    };
    for (const Case& c : cases)
        expectPlacement(shell::initialGeometry(config::mainWindowConfig(), shell::MonitorInfo { c.workArea, c.scale }, c.titleBar), c.want,
            c.name);
}

// The window's minimum follows: GTK would otherwise enforce the configured one and push the window off the screen.
TEST(InitialGeometry, TheMinimumYieldsOnlyToAScreenSmallerThanIt)
{
    struct Case {
        const char* name;
        std::optional<shell::MonitorInfo> monitor;
        int titleBar;
        // Each dimension yields on its own. At 960x540 with the title bar, 540 - 47 = 493 is below
        // 640 and replaces it, while the width keeps its 380. At 1024x768 the 721 left are enough,
        // so nothing changes.
        double minWidth, minHeight;
    } cases[] = {
        { "full HD", shell::MonitorInfo { { 0, 0, 1920, 1080 }, 1 }, 47, 380, 640 },
        { "1024x768", shell::MonitorInfo { { 0, 0, 1024, 768 }, 1 }, 47, 380, 640 },
        { "960x540 logical, title bar", shell::MonitorInfo { { 0, 0, 960, 540 }, 2 }, 47, 380, 493 },
        { "320x480", shell::MonitorInfo { { 10, 20, 320, 480 }, 1 }, 0, 320, 480 },
        { "no monitor", std::nullopt, 47, 380, 640 },
    };
    for (const Case& c : cases) {
        const shell::InitialGeometry g = shell::initialGeometry(config::mainWindowConfig(), c.monitor, c.titleBar);
        EXPECT_EQ(g.minWidth, c.minWidth) << c.name;
        EXPECT_EQ(g.minHeight, c.minHeight) << c.name;
    }
    config::WindowConfig unbounded; // no minimum stays no minimum
    // Centring makes the monitor count; without it or an overflow guard the work area would not be
    // consulted and this case would prove nothing.
    unbounded.center = true;
    const shell::InitialGeometry g = shell::initialGeometry(unbounded, shell::MonitorInfo { { 0, 0, 320, 240 }, 1 });
    EXPECT_FALSE(g.minWidth || g.minHeight);
}

TEST(InitialGeometry, NoMonitorKeepsTheConfiguredSize)
{
    expectPlacement(shell::initialGeometry(config::mainWindowConfig(), std::nullopt), { 1280, 800, std::nullopt }, "main");
    config::WindowConfig placed;
    // With no monitor there is nothing to centre in, so the configured position is used despite
    // this flag. The size was not set either, so 800 x 600 is the configuration's default.
    placed.center = true;
    placed.x = 15;
    placed.y = 25;
    expectPlacement(shell::initialGeometry(placed, std::nullopt), { 800, 600, { { 15, 25 } } }, "placed");
}

TEST(InitialGeometry, OtherWindowDefinitions)
{
    const shell::MonitorInfo small { { 0, 0, 1000, 700 }, 1 };
    config::WindowConfig plain; // neither centred nor guarded: the monitor is not consulted
    plain.width = 1600;
    plain.height = 1200;
    plain.x = 10;
    plain.y = 20;
    expectPlacement(shell::initialGeometry(plain, small), { 1600, 1200, { { 10, 20 } } }, "plain");

    config::WindowConfig guarded; // overflow guard with a margin, configured position kept
    guarded.width = 100;
    guarded.height = 2000;
    guarded.minWidth = 380;
    guarded.x = 5;
    guarded.y = 6;
    // The margin is taken from the work area: the height drops from 2000 to 700 - 100 = 600. The
    // width goes the other way, raised from 100 to its minimum of 380.
    guarded.preventOverflow = config::PreventOverflow { config::LogicalSize { 0, 100 } };
    expectPlacement(shell::initialGeometry(guarded, small), { 380, 600, { { 5, 6 } } }, "guarded");

    config::WindowConfig capped; // the maximum applies before the work area
    capped.center = true;
    capped.width = 1200;
    capped.height = 500;
    capped.maxWidth = 900;
    // Centring uses the capped width: (1000 - 900) / 2 = 50 across and (700 - 500) / 2 = 100 down.
    expectPlacement(shell::initialGeometry(capped, small), { 900, 500, { { 50, 100 } } }, "capped");

    config::WindowConfig unsized; // 800 x 600 centred on a scale-2 monitor
    unsized.center = true;
    expectPlacement(shell::initialGeometry(unsized, shell::MonitorInfo { { 0, 0, 1920, 1080 }, 2 }), { 800, 600, { { 560, 240 } } },
        "unsized");
}

TEST(ResizeEdge, Table)
{
    // The border is 5 units wide at scale 1 in an 800 x 600 window. Left means x below 5 and right
    // means x from 795 on, so 4.9 and 795 hit while 5 and 794.9 miss. Two borders at once make a
    // corner.
    struct Case {
        double x, y;
        std::optional<Edge> edge;
    } cases[] = {
        { 2, 2, Edge::TopLeft },
        { 400, 2, Edge::Top },
        { 798, 1, Edge::TopRight },
        { 0, 300, Edge::Left },
        { 795, 300, Edge::Right },
        { 4.9, 599, Edge::BottomLeft },
        { 400, 595, Edge::Bottom },
        { 799, 599, Edge::BottomRight },
        { 5, 5, std::nullopt },
        { 400, 300, std::nullopt },
        { 794.9, 594.9, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::resizeEdge(c.x, c.y, 800, 600, 1), c.edge) << c.x << "," << c.y;
    // The border grows with the scale: at 2 it is 10 wide, so 9 still hits.
    EXPECT_EQ(shell::resizeEdge(9, 300, 800, 600, 2), Edge::Left);
    // In a window 4 wide, x = 2 lies in both side borders; no edge is reported, since neither side
    // is the better answer.
    EXPECT_EQ(shell::resizeEdge(2, 300, 4, 600, 1), std::nullopt); // left and right at once
}

TEST(GeometryHints, UnsetDimensionsUseSentinels)
{
    EXPECT_EQ(shell::minimumHint(std::nullopt), INT_MIN);
    EXPECT_EQ(shell::maximumHint(std::nullopt), INT_MAX);
    // Cutting the fraction off would give 379 and let the window shrink below its minimum.
    EXPECT_EQ(shell::minimumHint(379.6), 380);
}

} // namespace

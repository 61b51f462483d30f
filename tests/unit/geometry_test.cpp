#include "shell/geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using shell::Edge;

TEST(InitialGeometry, CentresTheMainWindowInTheWorkArea)
{
    auto g = shell::initialGeometry(config::mainWindowConfig(), shell::MonitorInfo { { 0, 0, 1920, 1080 }, 1 });
    EXPECT_EQ(g.physicalWidth, 1280);
    EXPECT_EQ(g.physicalHeight, 800);
    ASSERT_TRUE(g.position);
    EXPECT_EQ(g.position->first, 320);
    EXPECT_EQ(g.position->second, 140);
}

TEST(InitialGeometry, CentresWithinAnOffsetWorkArea)
{
    auto g = shell::initialGeometry(config::mainWindowConfig(), shell::MonitorInfo { { 100, 30, 1820, 1050 }, 1 });
    ASSERT_TRUE(g.position);
    EXPECT_EQ(g.position->first, 370);
    EXPECT_EQ(g.position->second, 155);
}

TEST(InitialGeometry, NoMonitorKeepsTheWindowManagersPlacement)
{
    auto g = shell::initialGeometry(config::mainWindowConfig(), std::nullopt);
    EXPECT_FALSE(g.position);
}

TEST(InitialGeometry, ScaleFactorTwo)
{
    auto g = shell::initialGeometry(config::mainWindowConfig(), shell::MonitorInfo { { 0, 0, 1920, 1080 }, 2 });
    EXPECT_EQ(g.physicalWidth, 2560);
    EXPECT_EQ(g.physicalHeight, 1600);
    // Centred in physical pixels, then given back in logical ones.
    ASSERT_TRUE(g.position);
    EXPECT_EQ(g.position->first, 320);
    EXPECT_EQ(g.position->second, 140);
}

TEST(InitialGeometry, ClampsIntoTheMinimumAndShrinksForOverflow)
{
    config::WindowConfig w;
    w.center = true;
    w.width = 100;
    w.minWidth = 380;
    w.preventOverflow = config::PreventOverflow { config::LogicalSize { 0, 100 } };
    w.height = 2000;
    auto g = shell::initialGeometry(w, shell::MonitorInfo { { 0, 0, 1000, 700 }, 1 });
    EXPECT_EQ(g.physicalWidth, 380);
    EXPECT_EQ(g.physicalHeight, 600);
}

TEST(ResizeEdge, Table)
{
    struct Case {
        double x, y;
        std::optional<Edge> edge;
    } cases[] = {
        { 2, 2, Edge::TopLeft }, { 400, 2, Edge::Top }, { 798, 1, Edge::TopRight }, { 0, 300, Edge::Left },
        { 795, 300, Edge::Right }, { 4.9, 599, Edge::BottomLeft }, { 400, 595, Edge::Bottom }, { 799, 599, Edge::BottomRight },
        { 5, 5, std::nullopt }, { 400, 300, std::nullopt }, { 794.9, 594.9, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::resizeEdge(c.x, c.y, 800, 600, 1), c.edge) << c.x << "," << c.y;
    EXPECT_EQ(shell::resizeEdge(9, 300, 800, 600, 2), Edge::Left);
    EXPECT_EQ(shell::resizeEdge(2, 300, 4, 600, 1), std::nullopt); // left and right at once
}

TEST(GeometryHints, UnsetDimensionsUseSentinels)
{
    EXPECT_EQ(shell::minimumHint(std::nullopt), INT_MIN);
    EXPECT_EQ(shell::maximumHint(std::nullopt), INT_MAX);
    EXPECT_EQ(shell::minimumHint(379.6), 380);
}

} // namespace

#include "shell/core/monitor_choice.h"

#include <gtest/gtest.h>

namespace {

using shell::MonitorSummary;

const MonitorSummary kLeft { "DUMMY0", { 0, 0, 1280, 800 } };
const MonitorSummary kRight { "DUMMY1", { 1280, 0, 1024, 768 } };
const MonitorSummary kBelow { "HDMI-2", { 0, 800, 800, 480 } };
const MonitorSummary kMirror { "HDMI-3", { 0, 0, 1280, 800 } };
const MonitorSummary kUnnamed { "", { 2304, 0, 800, 600 } };

TEST(MonitorChoice, ByDefaultAnotherMonitorThanTheMainWindows)
{
    struct Case {
        const char* what;
        std::vector<MonitorSummary> monitors;
        std::optional<std::size_t> main;
        std::optional<MonitorSummary> current;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        { "no monitor", {}, std::nullopt, std::nullopt, std::nullopt },
        { "one monitor", { kLeft }, 0, std::nullopt, std::nullopt },
        { "main on the first", { kLeft, kRight }, 0, std::nullopt, 1 },
        { "main on the second", { kLeft, kRight }, 1, std::nullopt, 0 },
        { "main unknown: the first is taken as the main's", { kLeft, kRight }, std::nullopt, std::nullopt, 1 },
        { "main out of range", { kLeft, kRight }, 7, std::nullopt, 1 },
        { "three: the first other", { kLeft, kRight, kBelow }, 0, std::nullopt, 1 },
        { "the current one stays when another comes", { kLeft, kBelow, kRight }, 0, kRight, 2 },
        { "the current one at another size is still itself", { kLeft, kBelow, { "DUMMY1", { 1280, 0, 800, 600 } } }, 0, kRight, 2 },
        { "the current one gone: the next", { kLeft, kBelow }, 0, kRight, 1 },
        { "the main moved onto the current one: it moves away", { kLeft, kRight, kBelow }, 1, kRight, 0 },
        // A compositor that gives every output the same name: the place tells them apart.
        { "two of one name: the current by its place", { { "none", { 0, 0, 800, 600 } }, { "none", { 800, 0, 800, 600 } }, { "none", { 1600, 0, 800, 600 } } }, 0, MonitorSummary { "none", { 1600, 0, 800, 600 } }, 2 },
        { "two of one name, neither in its place: the first other", { { "none", { 0, 0, 800, 600 } }, { "none", { 800, 0, 800, 600 } }, { "none", { 1600, 0, 800, 600 } } }, 0, MonitorSummary { "none", { 0, 600, 8, 8 } }, 1 },
        { "a mirror of the main's is no second screen", { kLeft, kMirror }, 0, std::nullopt, std::nullopt },
        { "a mirror is passed over for a real one", { kLeft, kMirror, kRight }, 0, std::nullopt, 2 },
        { "a monitor without a name serves", { kLeft, kUnnamed }, 0, std::nullopt, 1 },
        { "an empty current name is no current one", { kLeft, kUnnamed, kRight }, 0, MonitorSummary { "", kRight.geometry }, 1 },
        { "a monitor of no size is none", { kLeft, { "X", { 1280, 0, 0, 0 } } }, 0, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::chooseCustomerMonitor(c.monitors, c.main, std::nullopt, c.current), c.chosen) << c.what;
}

TEST(MonitorChoice, ANamedMonitorOrNone)
{
    const std::vector<MonitorSummary> two { kLeft, kRight };
    EXPECT_EQ(shell::chooseCustomerMonitor(two, 0, "DUMMY1", std::nullopt), 1u);
    // The main window's own monitor when the installer names it; the main window stays where it is.
    EXPECT_EQ(shell::chooseCustomerMonitor(two, 0, "DUMMY0", std::nullopt), 0u);
    EXPECT_EQ(shell::chooseCustomerMonitor(two, 0, "dummy1", std::nullopt), 1u);
    // Not there (yet): no window, rather than one on a screen the installer did not mean.
    EXPECT_EQ(shell::chooseCustomerMonitor(two, 0, "HDMI-1", std::nullopt), std::nullopt);
    EXPECT_EQ(shell::chooseCustomerMonitor({ kLeft }, 0, "DUMMY0", std::nullopt), 0u);
    EXPECT_EQ(shell::chooseCustomerMonitor({}, std::nullopt, "DUMMY0", std::nullopt), std::nullopt);
}

} // namespace

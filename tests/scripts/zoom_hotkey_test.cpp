// The zoom hot-keys, driven by synthetic key and wheel events on the page stand-in.
#include "js_page.h"

#include <nlohmann/json.hpp>

namespace {

using scripts_test::JsPage;

// Builds on the main window's configuration and switches only the zoom hot-keys on, because with
// the plain main-window scripts no keydown listener exists at all.
std::unique_ptr<JsPage> zoomingPage()
{
    config::WindowConfig window = config::mainWindowConfig();
    window.zoomHotkeysEnabled = true;
    auto page = std::make_unique<JsPage>();
    page->load(scripts_test::mainWindowScripts(scripts_test::kTestKey, config::buildAppConfig(), window));
    return page;
}

// The zoom levels sent so far, in order, read from the requests the page made.
std::vector<double> sentLevels(JsPage& page)
{
    // Each entry becomes a pair of URL and decoded body. The page's record is never cleared here,
    // so a later call returns the earlier levels again, followed by the new ones.
    auto requests = nlohmann::json::parse(page.json("window.__test.fetches.map((f) => [f.url, JSON.parse(f.init.body)])"));
    std::vector<double> levels;
    for (const auto& request : requests) {
        // Percent-decoded, the path is "plugin:webview|set_webview_zoom".
        EXPECT_EQ(request[0], "ipc://localhost/plugin%3Awebview%7Cset_webview_zoom");
        EXPECT_EQ(request[1].size(), 1u);
        levels.push_back(request[1]["value"].get<double>());
    }
    return levels;
}

// The key goes unescaped into a single-quoted script literal, so it must hold no quote or
// backslash.
void press(JsPage& page, std::string_view key, bool control = true)
{
    page.run("window.__test.dispatch('keydown', { key: '" + std::string(key) + "', ctrlKey: " + (control ? "true" : "false") + " })");
}

TEST(ZoomHotkeys, SixStepsUpThenResetSendSevenUnsnappedLevels)
{
    auto page = zoomingPage();
    // Alternates "=" and "+", since both must zoom in.
    for (int i = 0; i < 6; ++i)
        press(*page, i % 2 ? "+" : "=");
    press(*page, "0");
    // The same floating-point steps as the page: no rounding to a grid.
    std::vector<double> expected;
    // Adds 0.2 repeatedly instead of computing 1 + n * 0.2: the comparison is exact, and the
    // accumulated rounding error is part of what is expected.
    double level = 1;
    for (int i = 0; i < 6; ++i)
        expected.push_back(level += 0.2);
    expected.push_back(1);
    EXPECT_EQ(sentLevels(*page), expected);
    EXPECT_EQ(expected[0], 1.2);
    EXPECT_NE(expected[2], 1.6); // 1.5999999999999999: what the page really sends
}

TEST(ZoomHotkeys, LevelsAreClampedAndOtherKeysIgnored)
{
    auto page = zoomingPage();
    press(*page, "+", false);
    press(*page, "a");
    press(*page, "Control");
    EXPECT_TRUE(sentLevels(*page).empty());

    // From 1, about 45 steps of 0.2 reach 10, so the last presses run against the upper limit.
    for (int i = 0; i < 50; ++i)
        press(*page, "+");
    auto levels = sentLevels(*page);
    ASSERT_EQ(levels.size(), 50u);
    EXPECT_EQ(levels.back(), 10);
    EXPECT_EQ(levels[levels.size() - 2], 10); // at 10 a further "+" still sends 10
    press(*page, "-");
    EXPECT_DOUBLE_EQ(sentLevels(*page).back(), 9.8);

    press(*page, "0");
    // After the reset to 1, about four steps come down to 0.2 and the remaining presses stay at
    // that lower limit.
    for (int i = 0; i < 10; ++i)
        press(*page, "-");
    levels = sentLevels(*page);
    EXPECT_EQ(levels.back(), 0.2);
    EXPECT_EQ(levels[levels.size() - 2], 0.2);
}

TEST(ZoomHotkeys, ControlWheelZoomsAndIsCancelled)
{
    auto page = zoomingPage();
    // A negative deltaY zooms in; zero counts as zooming out. Without Control the event is neither
    // cancelled nor turned into a request.
    page->run("window.up = window.__test.dispatch('mousewheel', { ctrlKey: true, deltaY: -120 });"
              "window.down = window.__test.dispatch('mousewheel', { ctrlKey: true, deltaY: 0 });"
              "window.plain = window.__test.dispatch('mousewheel', { ctrlKey: false, deltaY: -120 });");
    EXPECT_EQ(page->json("[window.up.defaultPrevented, window.down.defaultPrevented, window.plain.defaultPrevented]"), "[true,true,false]");
    auto levels = sentLevels(*page);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], 1.2);
    EXPECT_EQ(levels[1], 1.2 - 0.2);
}

TEST(ZoomHotkeys, OffForTheMainWindow)
{
    auto page = std::make_unique<JsPage>();
    page->load(scripts_test::mainWindowScripts());
    press(*page, "+");
    // A missing listener shows that the hot-keys were not installed, which an empty request list
    // alone would not prove.
    EXPECT_EQ(page->json("window.__test.listeners.keydown"), "undefined");
    EXPECT_EQ(page->json("window.__test.fetches.length"), "0");
}

} // namespace

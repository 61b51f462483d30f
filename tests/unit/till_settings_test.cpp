#include "shell/core/till_settings.h"

#include "config/app_url.h"
#include "shell/core/web_origin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_view_literals;
using shell::SettingsProblem;
using shell::TillSettings;

constexpr std::string_view kFile = "/etc/brenvo-desktop/settings.ini";

// What a problem names: its line and key, and a word of its reason.
struct Named {
    int line;
    std::string key;
    std::string reasonWord;
};

void expectProblems(const std::vector<SettingsProblem>& found, const std::vector<Named>& expected, std::string_view text)
{
    ASSERT_EQ(found.size(), expected.size()) << text << (found.empty() ? "" : "\nfirst: " + shell::describe(found[0]));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].file, kFile) << text;
        EXPECT_EQ(found[i].line, expected[i].line) << text;
        EXPECT_EQ(found[i].key, expected[i].key) << text;
        EXPECT_NE(found[i].reason.find(expected[i].reasonWord), std::string::npos) << shell::describe(found[i]);
        EXPECT_TRUE(found[i].reason.ends_with("ignored")) << shell::describe(found[i]);
    }
}

TEST(TillSettings, AWholeFileSetsEveryKey)
{
    constexpr std::string_view text = R"(# A till by the door
[Till]
fullscreen = true
monitor=HDMI-1
zoom=125
zoom-keys=false
touch=true
hide-cursor=1
keep-screen-on=false
customer-display=/cliente?caixa=2
customer-display-monitor=HDMI-2
)";
    TillSettings settings;
    EXPECT_TRUE(shell::readTillSettings(text, kFile, settings).empty());
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_EQ(settings.monitor, "HDMI-1");
    EXPECT_EQ(settings.zoom, 125);
    EXPECT_FALSE(settings.hasZoomKeys());
    EXPECT_TRUE(settings.touch);
    EXPECT_TRUE(settings.hideCursor);
    EXPECT_FALSE(settings.keepsScreenOn());
    EXPECT_EQ(settings.customerDisplay, shell::windowOrigin(config::kAppUrl) + "/cliente?caixa=2");
    EXPECT_EQ(settings.customerDisplayMonitor, "HDMI-2");
}

TEST(TillSettings, DefaultsFollowFullScreenAndTheFileBeingThere)
{
    TillSettings none;
    EXPECT_FALSE(none.fullscreen);
    EXPECT_EQ(none.zoom, 100);
    EXPECT_FALSE(none.keepsScreenOn());
    // No file at all: the program as it always was, the zoom keys reach the page.
    EXPECT_FALSE(none.hasZoomKeys());

    TillSettings till;
    till.hasFile = true;
    EXPECT_TRUE(shell::readTillSettings("[Till]\nfullscreen=true\n", kFile, till).empty());
    EXPECT_TRUE(till.keepsScreenOn());
    EXPECT_TRUE(till.hasZoomKeys());
}

// Each damaged file: one problem per bad line, naming line and key, and the good keys still count.
TEST(TillSettings, DamagedFilesCostOnlyTheirBadLines)
{
    struct Case {
        std::string text;
        std::vector<Named> problems;
        int zoom; // the good key of every case
    };
    const Case cases[] = {
        { "[Till]\nzoom=125\nfullscreen=sim\n", { { 3, "fullscreen", "true or false" } }, 125 },
        { "[Till]\nzoom=400\nzoom=125\n", { { 2, "zoom", "50 to 300" } }, 125 },
        { "[Till]\nzoom=125\nzoom=49\n", { { 3, "zoom", "50 to 300" } }, 125 },
        { "[Till]\nzoom=125%\nzoom=125\n", { { 2, "zoom", "whole number" } }, 125 },
        { "[Till]\nfulscreen=true\nzoom=125\n", { { 2, "fulscreen", "unknown key" } }, 125 },
        { "[Till]\nfullscreen true\nzoom=125\n", { { 2, "fullscreen true", "not a key = value" } }, 125 },
        { "[Till]\n=true\nzoom=125\n", { { 2, "=true", "not a key = value" } }, 125 },
        { "[Till]\nzoom[pt_BR]=150\nzoom=125\n", { { 2, "zoom[pt_BR]", "unknown key" } }, 125 },
        { "[Till]\nmonitor=\nzoom=125\n", { { 2, "monitor", "empty" } }, 125 },
        { "[Till]\nmonitor=HDMI\\n1\nzoom=125\n", { { 2, "monitor", "control character" } }, 125 },
        // The customer display on another site, or off the app's origin by a path, is no customer display.
        { "[Till]\ncustomer-display=javascript:alert(1)\nzoom=125\n", { { 2, "customer-display", "not a path" } }, 125 },
        { "[Till]\nzoom=125\ncustomer-display=//evil.example\n", { { 3, "customer-display", "another host" } }, 125 },
        { "[Till]\ncustomer-display=\nzoom=125\n", { { 2, "customer-display", "empty" } }, 125 },
        { "zoom=300\n[Till]\nzoom=125\n", { { 1, "zoom", "outside the [Till] group" } }, 125 },
        // A group that cannot be read hides its keys; the next good group counts again.
        { "[Till\nzoom=300\n[Till]\nzoom=125\n", { { 1, "[Till", "not a [group]" } }, 125 },
        { "[Tilll]\nzoom=300\n[Till]\nzoom=125\n", { { 1, "[Tilll]", "unknown group" } }, 125 },
        // Bytes that are not text, and a line of garbage between good ones.
        { std::string("[Till]\nzoom=125\nfullscreen=\xff\xfe\n\x01\x02\n"sv),
            { { 3, "fullscreen", "true or false" }, { 4, "\\001\\002", "not a key = value" } }, 125 },
        // Written on another system: a byte-order mark and CR LF line ends.
        { "\xEF\xBB\xBF[Till]\r\nzoom=125\r\nfullscreen=nao\r\n", { { 3, "fullscreen", "true or false" } }, 125 },
        // Indented lines and comments anywhere.
        { "  # comment\n\t[Till]  \n   zoom = 125   \n#zoom=300\n", {}, 125 },
    };
    for (const Case& c : cases) {
        TillSettings settings;
        std::vector<SettingsProblem> problems = shell::readTillSettings(c.text, kFile, settings);
        expectProblems(problems, c.problems, c.text);
        EXPECT_EQ(settings.zoom, c.zoom) << c.text;
        EXPECT_FALSE(settings.fullscreen) << c.text;
        EXPECT_EQ(settings.customerDisplay, std::nullopt) << c.text;
    }
}

TEST(TillSettings, TheProblemLineNamesFileLineAndKey)
{
    TillSettings settings;
    std::vector<SettingsProblem> problems = shell::readTillSettings("[Till]\n\nzoom=400\n", kFile, settings);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(shell::describe(problems[0]), "brenvo-desktop: /etc/brenvo-desktop/settings.ini:3: zoom: 400 is outside 50 to 300; ignored");
    // A value shown in a problem stays on its one line, whatever it holds.
    problems = shell::readTillSettings("[Till]\ntouch=sim\x1b[2J\r\r\n", kFile, settings);
    ASSERT_EQ(problems.size(), 1u);
    const std::string line = shell::describe(problems[0]);
    EXPECT_EQ(line.find_first_of("\n\r\033"), std::string::npos) << line;
}

TEST(TillSettings, TheUsersFileLivesInTheConfigHome)
{
    EXPECT_EQ(shell::userSettingsPath("com.brenvo.desktop", "/xdg", "/home/caixa"), "/xdg/com.brenvo.desktop/settings.ini");
    EXPECT_EQ(shell::userSettingsPath("com.brenvo.desktop", std::nullopt, "/home/caixa"),
        "/home/caixa/.config/com.brenvo.desktop/settings.ini");
    // A relative XDG_CONFIG_HOME is not one.
    EXPECT_EQ(shell::userSettingsPath("com.brenvo.desktop", "xdg", "/home/caixa"), "/home/caixa/.config/com.brenvo.desktop/settings.ini");
    EXPECT_EQ(shell::userSettingsPath("com.brenvo.desktop", std::nullopt, std::nullopt), std::nullopt);
}

// Each key of the shipped example, taken out of its comment, stands as the program reads it, with its default.
TEST(TillSettings, TheShippedExampleHoldsEveryKeyWithItsDefault)
{
    std::ifstream file(BRENVO_EXAMPLE_SETTINGS);
    ASSERT_TRUE(file) << BRENVO_EXAMPLE_SETTINGS;
    std::string text, line;
    while (std::getline(file, line)) {
        const bool isKey = line.size() > 1 && line[0] == '#' && line[1] != ' ' && line.find('=') != std::string::npos;
        text += (isKey ? line.substr(1) : line) + "\n";
    }
    TillSettings settings;
    EXPECT_TRUE(shell::readTillSettings(text, kFile, settings).empty());
    TillSettings defaults;
    defaults.hasFile = true;
    EXPECT_EQ(settings.fullscreen, defaults.fullscreen);
    EXPECT_EQ(settings.zoom, defaults.zoom);
    EXPECT_EQ(settings.hasZoomKeys(), defaults.hasZoomKeys());
    EXPECT_EQ(settings.touch, defaults.touch);
    EXPECT_EQ(settings.hideCursor, defaults.hideCursor);
    // The one whose default follows another key: the example shows it for a full-screen till.
    EXPECT_EQ(settings.keepScreenOn, true);
}

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/brenvo-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    std::string write(std::string_view name, std::string_view text)
    {
        std::string path = m_directory + "/" + std::string(name);
        std::ofstream(path) << text;
        return path;
    }

    std::string m_directory;
};

TEST_F(SettingsFiles, TheUsersKeyWinsAndTheSystemsOthersStay)
{
    const std::string system = write("system.ini", "[Till]\nfullscreen=true\nzoom=150\nmonitor=DP-1\n");
    const std::string user = write("user.ini", "[Till]\nzoom=110\nmonitor=\n");
    std::vector<SettingsProblem> problems;
    TillSettings settings = shell::loadTillSettings({ system, user }, problems);
    EXPECT_TRUE(settings.hasFile);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_EQ(settings.zoom, 110);
    // The user's bad value is left out: the system's stays.
    EXPECT_EQ(settings.monitor, "DP-1");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, user);
    EXPECT_EQ(problems[0].line, 3);
}

TEST_F(SettingsFiles, AMissingFileIsNormalAndAnUnreadableOneIsSaid)
{
    std::vector<SettingsProblem> problems;
    TillSettings settings = shell::loadTillSettings({ m_directory + "/none.ini" }, problems);
    EXPECT_FALSE(settings.hasFile);
    EXPECT_TRUE(problems.empty());

    // A directory where the file should be cannot be read by anyone, root included.
    std::filesystem::create_directory(m_directory + "/dir.ini");
    const std::string user = write("user.ini", "[Till]\nzoom=90\n");
    settings = shell::loadTillSettings({ m_directory + "/dir.ini", user }, problems);
    EXPECT_EQ(settings.zoom, 90);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, m_directory + "/dir.ini");
    EXPECT_EQ(problems[0].line, 0);
    EXPECT_NE(shell::describe(problems[0]).find("cannot be read"), std::string::npos) << shell::describe(problems[0]);
}

} // namespace

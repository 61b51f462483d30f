#pragma once
// The installer's settings for a till: the group [Till] of settings.ini, system-wide and per user.
//
// The file is a key file. A key in the user's file wins over the same key in the system file. A line that cannot be
// read, an unknown key or a value out of range is reported and left out; everything else in the file still counts.
// Nothing here reaches the hosted URL, the permission manifest or a security setting: the keys below are all there is.
// GLib only: no display is needed to read, merge or check.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::string_view kSystemSettingsPath = "/etc/brenvo-desktop/settings.ini";
inline constexpr std::string_view kSettingsFileName = "settings.ini";
inline constexpr const char* kTillGroup = "Till";

inline constexpr int kMinimumZoom = 50;
inline constexpr int kMaximumZoom = 300;

struct TillSettings {
    bool fullscreen = false;
    std::optional<std::string> monitor; // a connector name as GDK reports it: "HDMI-1"
    int zoom = 100;                     // percent
    std::optional<bool> zoomKeys;
    bool touch = false;
    bool hideCursor = false;
    std::optional<bool> keepScreenOn;
    /// The customer display's page: a URL on the hosted app's origin, made from the file's path (shell/customer_address.h).
    std::optional<std::string> customerDisplay;
    std::optional<std::string> customerDisplayMonitor; // a connector name, as `monitor`
    /// Whether a settings file was there at all. With none the program is as it always was: the zoom keys then reach
    /// the page.
    bool hasFile = false;

    bool hasZoomKeys() const { return zoomKeys.value_or(hasFile); }
    bool keepsScreenOn() const { return keepScreenOn.value_or(fullscreen); }
};

/// One thing wrong in a settings file. Line 0 is about the whole file.
struct SettingsProblem {
    std::string file;
    int line = 0;
    std::string key;    // the key, or the group or text that the line holds
    std::string reason; // what is wrong, and that it is ignored
    bool operator==(const SettingsProblem&) const = default;
};

/// The line on standard error: "brenvo-desktop: FILE:LINE: KEY: REASON".
std::string describe(const SettingsProblem&);

/// Reads the text of one file over `settings`: each good key replaces the value there. Returns what was wrong.
std::vector<SettingsProblem> readTillSettings(std::string_view text, std::string_view fileName, TillSettings& settings);

/// The user's file: settings.ini in the identifier's folder of XDG_CONFIG_HOME when that is absolute, else of
/// HOME/.config; nullopt without either.
std::optional<std::string> userSettingsPath(std::string_view identifier, std::optional<std::string_view> xdgConfigHome,
    std::optional<std::string_view> home);

/// The system's file, then the user's from the environment (XDG_CONFIG_HOME, HOME, else the password database).
std::vector<std::string> tillSettingsPaths(std::string_view identifier);

/// The files in order, later ones winning; a missing file is normal and one that cannot be read is a problem.
TillSettings loadTillSettings(const std::vector<std::string>& paths, std::vector<SettingsProblem>& problems);

} // namespace shell

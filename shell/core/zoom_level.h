#pragma once
// The page zoom of a till: the zoom keys' steps, and the cashier's choice kept in zoom.ini in the data directory
// until the installer's setting changes. GLib only.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kZoomFileName = "zoom.ini";

/// The zoom steps of the zoom keys, in percent.
inline constexpr int kZoomSteps[] = { 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300 };

enum class ZoomKey { In,
    Out,
    Reset };

/// Where a zoom key goes from `current`: the next step up or down (none past the ends), or back to the setting.
int steppedZoom(int current, ZoomKey, int settingsZoom);

/// The zoom to start with: the cashier's choice in the file's text when it was made under this same setting, else
/// the setting.
int startZoom(std::optional<std::string_view> savedText, int settingsZoom);

/// The file's text for a choice made under a setting.
std::string savedZoomText(int zoom, int settingsZoom);

} // namespace shell

/*
 * Works out the page zoom from numbers and text alone. savedZoomText() stores a level with the
 * setting it was chosen under, startZoom() takes that level back only while the setting is the
 * same, and steppedZoom() moves along kZoomSteps.
 */
#include "shell/core/zoom_level.h"

#include "shell/core/gref.h"
#include "shell/core/till_settings.h"

#include <glib.h>

#include <algorithm>
#include <iterator>

namespace shell {

namespace {

constexpr const char* kGroup = "Zoom";
constexpr const char* kLevelKey = "level";
constexpr const char* kSettingKey = "setting";

using KeyFilePtr = std::unique_ptr<GKeyFile, GFree<g_key_file_unref>>;

std::optional<int> integer(GKeyFile* file, const char* key)
{
    GError* raw = nullptr;
    const int value = g_key_file_get_integer(file, kGroup, key, &raw);
    if (GErrorPtr error(raw); error)
        return std::nullopt;
    return value;
}

} // namespace

int steppedZoom(int current, ZoomKey key, int settingsZoom)
{
    switch (key) {
    case ZoomKey::Reset:
        return settingsZoom;
    case ZoomKey::In: {
        // The first step strictly above: 100 and 105 both go to 110, and 300 finds none and stays.
        const int* next = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), current);
        return next == std::end(kZoomSteps) ? current : *next;
    }
    case ZoomKey::Out: {
        // The first step not below the current level, so the one before it is strictly lower: 105
        // finds 110 and goes to 100, while 100 goes to 90.
        const int* next = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), current);
        return next == std::begin(kZoomSteps) ? current : *(next - 1);
    }
    }
    return current;
}

int startZoom(std::optional<std::string_view> savedText, int settingsZoom)
{
    if (!savedText)
        return settingsZoom;
    KeyFilePtr file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), savedText->data(), savedText->size(), G_KEY_FILE_NONE, nullptr))
        return settingsZoom;
    const std::optional<int> level = integer(file.get(), kLevelKey);
    // A missing or unreadable setting is nullopt, which equals no number, so the saved level is
    // then dropped.
    const std::optional<int> setting = integer(file.get(), kSettingKey);
    // A new setting from the installer is a new start for every cashier.
    if (!level || setting != settingsZoom || *level < kMinimumZoom || *level > kMaximumZoom)
        return settingsZoom;
    return *level;
}

std::string savedZoomText(int zoom, int settingsZoom)
{
    return "[" + std::string(kGroup) + "]\n" + kLevelKey + "=" + std::to_string(zoom) + "\n" + kSettingKey + "=" + std::to_string(settingsZoom) + "\n";
}

} // namespace shell

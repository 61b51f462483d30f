#pragma once
// The desktop portal's colour-scheme values and the themes they stand for.

#include <cstdint>

#include "config/app_config.h"

namespace shell {

/// The portal's "color-scheme" value: 1 is dark, anything else light.
constexpr config::Theme themeFromColorScheme(std::uint32_t value)
{
    return value == 1 ? config::Theme::Dark : config::Theme::Light;
}

constexpr const char* themeName(config::Theme theme)
{
    return theme == config::Theme::Dark ? "dark" : "light";
}

} // namespace shell

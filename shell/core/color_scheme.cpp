/*
 * Stops the build unless value 1 means dark, and 0 and 2 light.
 */
#include "shell/core/color_scheme.h"

static_assert(shell::themeFromColorScheme(1) == config::Theme::Dark);
static_assert(shell::themeFromColorScheme(0) == config::Theme::Light);
static_assert(shell::themeFromColorScheme(2) == config::Theme::Light);

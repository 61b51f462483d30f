/*
 * Computes the variables for the launched program from a fixed table of search paths and the
 * values they had before. Each directory is placed under the application directory, ahead of the
 * previous value, so bundled files are found first. Nothing is set here; the caller applies the
 * returned list.
 */
#include "packaging/launcher/search_paths.h"

namespace launcher {

namespace {

// Must stay above kSearchPaths, which copies this vector when it is initialised; objects in one
// source file are initialised in the order of their definitions.
const std::vector<std::string_view> kLibraryDirs = {
    "usr/lib/",
    "usr/lib/i386-linux-gnu/",
    "usr/lib/x86_64-linux-gnu/",
    "usr/lib32/",
    "usr/lib64/",
    "lib/",
    "lib/i386-linux-gnu/",
    "lib/x86_64-linux-gnu/",
    "lib32/",
    "lib64/",
};

// Qt looks for plugins under the first five library directories, for both of its plugin layouts.
const std::vector<std::string_view> kQtPluginDirs = {
    "usr/lib/qt4/plugins/",
    "usr/lib/i386-linux-gnu/qt4/plugins/",
    "usr/lib/x86_64-linux-gnu/qt4/plugins/",
    "usr/lib32/qt4/plugins/",
    "usr/lib64/qt4/plugins/",
    "usr/lib/qt5/plugins/",
    "usr/lib/i386-linux-gnu/qt5/plugins/",
    "usr/lib/x86_64-linux-gnu/qt5/plugins/",
    "usr/lib32/qt5/plugins/",
    "usr/lib64/qt5/plugins/",
};

struct SearchPath {
    std::string_view name;
    std::vector<std::string_view> dirs;
};

const std::vector<SearchPath> kSearchPaths = {
    { "PATH", { "usr/bin/", "usr/sbin/", "usr/games/", "bin/", "sbin/" } },
    { "LD_LIBRARY_PATH", kLibraryDirs },
    { "PYTHONPATH", { "usr/share/pyshared/" } },
    { "XDG_DATA_DIRS", { "usr/share/" } },
    { "PERLLIB", { "usr/share/perl5/", "usr/lib/perl5/" } },
    { "GSETTINGS_SCHEMA_DIR", { "usr/share/glib-2.0/schemas/" } },
    { "QT_PLUGIN_PATH", kQtPluginDirs },
    { "GST_PLUGIN_SYSTEM_PATH", { "usr/lib/gstreamer" } },
    { "GST_PLUGIN_SYSTEM_PATH_1_0", { "usr/lib/gstreamer-1.0" } },
};

} // namespace

std::string prependedSearchPath(std::string_view appDir, const std::vector<std::string_view>& dirs,
    const std::optional<std::string>& previous)
{
    std::string value;
    for (std::string_view dir : dirs) {
        // With "/app", the dirs "bin/" and "sbin/" and the previous value "/bin", the result is
        // "/app/bin/:/app/sbin/:/bin".
        if (!value.empty())
            value += ':';
        value.append(appDir).append("/").append(dir);
    }
    if (previous && !previous->empty())
        value.append(":").append(*previous);
    return value;
}

Environment launcherEnvironment(std::string_view appDir, const EnvironmentLookup& lookup)
{
    Environment environment;
    // PYTHONHOME and PYTHONDONTWRITEBYTECODE are not search paths to extend: their previous values
    // are not looked up, and the new ones replace them.
    environment.emplace_back("PYTHONHOME", std::string(appDir) + "/usr/");
    for (const SearchPath& path : kSearchPaths)
        environment.emplace_back(std::string(path.name), prependedSearchPath(appDir, path.dirs, lookup(path.name)));
    environment.emplace_back("PYTHONDONTWRITEBYTECODE", "1");
    return environment;
}

} // namespace launcher

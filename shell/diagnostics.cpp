#include "shell/diagnostics.h"

#include "config/app_config.h"
#include "shell/core/log.h"
#include "shell/core/main_thread.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cassert>
#include <cstring>

namespace shell {

namespace {

std::string version(unsigned major, unsigned minor, unsigned micro)
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

std::string backendName(GdkDisplay* display)
{
    if (!display)
        return "none";
    const char* type = G_OBJECT_TYPE_NAME(display);
    if (std::strcmp(type, "GdkWaylandDisplay") == 0)
        return "Wayland";
    if (std::strcmp(type, "GdkX11Display") == 0)
        return "X11";
    return type;
}

} // namespace

std::string versionsLine()
{
    const config::PackageInfo package = config::packageInfo();
    return "Brenvo " + version(package.version.major, package.version.minor, package.version.patch) + ", GTK "
        + version(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()) + ", WebKitGTK "
        + version(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()) + ", GLib "
        + version(glib_major_version, glib_minor_version, glib_micro_version);
}

std::string sessionLine()
{
    std::string line = backendName(gdk_display_get_default());
    const char* type = g_getenv("XDG_SESSION_TYPE");
    const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
    line += std::string(", session type ") + (type && *type ? type : "unknown");
    line += std::string(", desktop ") + (desktop && *desktop ? desktop : "none");
    return line;
}

void logStart(std::string_view graphicsMode)
{
    assert(isMainThread());
    logEvent(LogLevel::Info, "start", versionsLine() + "; " + sessionLine() + "; graphics " + std::string(graphicsMode));
}

} // namespace shell

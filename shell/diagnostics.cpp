/*
 * Gathers facts about the running program from GDK, GL, the environment and the log, and gives
 * them out in two ways: one log line at start, and a full report when the shortcut is pressed.
 * Both take their wording from versionsLine and sessionLine. For the report, the key handler calls
 * writeReport, which fills one DiagnosticFacts, turns it into text, saves that through the
 * downloads code and tells the outcome in the log and the bar. Facts that cannot be had mostly
 * become words such as "unknown" or "none", so that a gap does not stop the report.
 */
#include "shell/diagnostics.h"

#include "config/app_config.h"
#include "shell/core/diagnostic_report.h"
#include "shell/core/gref.h"
#include "shell/core/log.h"
#include "shell/core/main_thread.h"
#include "shell/downloads.h"
#include "shell/graphics_watch.h"
#include "shell/notice_bar.h"

#include <epoxy/gl.h>

#include <cassert>
#include <cstdlib>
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
    // Comparing the type's name needs no backend header. Any other backend is reported under its
    // raw type name.
    const char* type = G_OBJECT_TYPE_NAME(display);
    if (std::strcmp(type, "GdkWaylandDisplay") == 0)
        return "Wayland";
    if (std::strcmp(type, "GdkX11Display") == 0)
        return "X11";
    return type;
}

// The GL driver that this process gets from the display, as the engine's processes get theirs: a context of its own
// for a moment.
std::string glRenderer(GtkWindow* window)
{
    // A widget has no GdkWindow until it is realized, so an existing window can still end up in
    // the early return.
    GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!surface)
        return "unknown (no window)";
    GError* raw = nullptr;
    auto context = GRef<GdkGLContext>::adopt(gdk_window_create_gl_context(surface, &raw));
    GErrorPtr error(raw);
    // raw is still null here when there is a context, because creation sets it only on failure; it
    // can therefore take the error of this second step, which error then owns.
    if (context && !gdk_gl_context_realize(context.get(), &raw))
        error.reset(raw);
    if (!context || error)
        return std::string("unknown (") + (error ? error->message : "no GL context") + ")";
    // glGetString answers only for the current context. Both strings are copied into out before
    // the context is cleared and released.
    gdk_gl_context_make_current(context.get());
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::string out = std::string(renderer ? renderer : "unknown") + ", " + (version ? version : "unknown version");
    gdk_gl_context_clear_current();
    return out;
}

std::vector<std::string> screenLines()
{
    std::vector<std::string> lines;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return lines;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        const char* model = gdk_monitor_get_model(monitor);
        const char* maker = gdk_monitor_get_manufacturer(monitor);
        std::string line = std::string(maker ? maker : "") + (maker && model ? " " : "") + (model ? model : "");
        // A monitor that names neither maker nor model is numbered from 1: "monitor 1: 1920 x 1080
        // at 0,0, scale 2". The sizes are GDK's application pixels, so at scale 2 that one has
        // 3840 x 2160 device pixels.
        line = (line.empty() ? std::string("monitor ") + std::to_string(i + 1) : line) + ": " + std::to_string(area.width) + " x "
            + std::to_string(area.height) + " at " + std::to_string(area.x) + "," + std::to_string(area.y) + ", scale "
            + std::to_string(gdk_monitor_get_scale_factor(monitor));
        // GDK gives millihertz, and 0 when the rate is unknown. Adding 500 rounds to the nearest
        // hertz: 59950 becomes 60450 / 1000 = 60.
        if (const int refresh = gdk_monitor_get_refresh_rate(monitor); refresh > 0)
            line += ", " + std::to_string((refresh + 500) / 1000) + " Hz";
        if (gdk_monitor_is_primary(monitor))
            line += ", primary";
        lines.push_back(line);
    }
    return lines;
}

std::string localTime(const char* format)
{
    std::unique_ptr<GDateTime, GFree<g_date_time_unref>> now(g_date_time_new_now_local());
    GCharPtr text(g_date_time_format(now.get(), format));
    return text.get();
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
    // A variable that is set but empty reads the same as an unset one.
    line += std::string(", session type ") + (type && *type ? type : "unknown");
    line += std::string(", desktop ") + (desktop && *desktop ? desktop : "none");
    return line;
}

void logStart(std::string_view graphicsMode)
{
    assert(isMainThread());
    logEvent(LogLevel::Info, "start", versionsLine() + "; " + sessionLine() + "; graphics " + std::string(graphicsMode));
}

DiagnosticsKey::DiagnosticsKey(GtkWindow* window, WebKitWebView* view, NoticeBar& bar, std::uint32_t webMemoryLimitMiB)
    : m_window(window)
    , m_view(view)
    , m_bar(bar)
    , m_webMemoryLimitMiB(webMemoryLimitMiB)
{
    assert(isMainThread());
    auto onKey = +[](GtkWidget*, GdkEventKey* event, gpointer self) noexcept -> gboolean {
        return static_cast<DiagnosticsKey*>(self)->onKey(event);
    };
    // On the window, so that the shortcut is seen before the focused web view gets the key.
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), this);
    // One handler serves both signals and tells them apart by the event's type.
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), this);
}

DiagnosticsKey::~DiagnosticsKey()
{
    // The handlers hold a bare pointer to this object, so they must go before it does; the window
    // must still exist here.
    g_signal_handlers_disconnect_by_data(m_window, this);
}

gboolean DiagnosticsKey::onKey(GdkEventKey* event)
{
    // The release of a key whose press was taken is kept from the page too, which would otherwise
    // see a release without its press.
    if (event->type == GDK_KEY_RELEASE)
        return m_takenKeys.takesRelease(event);
    if (!isControlShift(event, GDK_KEY_d))
        return FALSE;
    // Noted before the report is written, so that the later release is recognised whether or not
    // the file could be saved.
    m_takenKeys.take(event);
    writeReport();
    return TRUE;
}

void DiagnosticsKey::writeReport()
{
    DiagnosticFacts facts;
    facts.when = localTime("%Y-%m-%d %H:%M:%S %z");
    facts.versions = versionsLine();
    facts.glRenderer = glRenderer(m_window);
    facts.session = sessionLine();
    facts.screens = screenLines();
    facts.graphicsMode = graphicsChoice().description;
    for (std::string_view name : graphicsEnvironmentNames()) {
        // getenv needs a terminated string, which a string_view does not promise, hence the copy.
        // An unset variable stays nullopt, distinct from one set to nothing.
        const char* value = std::getenv(std::string(name).c_str());
        facts.graphicsVariables.emplace_back(std::string(name), value ? std::optional<std::string>(value) : std::nullopt);
    }
    facts.webMemoryLimit = std::to_string(m_webMemoryLimitMiB) + " MiB";
    const char* uri = webkit_web_view_get_uri(m_view);
    facts.page = uri ? logUrl(uri) : "none";
    facts.logFile = logFilePath();
    // Read before the outcome is logged below, so a report never holds the line about its own
    // saving, though it can hold those of earlier reports.
    facts.logLines = lastLogLines(200);

    const SavedFile saved = saveIntoDownloads(diagnosticReportName(localTime("%Y-%m-%d"), localTime("%H%M%S")), diagnosticReportText(facts));
    if (!saved.path) {
        logEvent(LogLevel::Warning, "diagnostic-report", "not written: " + saved.error);
        m_bar.show(GTK_MESSAGE_WARNING, "O relatório de diagnóstico não foi salvo: " + saved.error);
        return;
    }
    logEvent(LogLevel::Info, "diagnostic-report", "written to " + *saved.path);
    m_bar.show(GTK_MESSAGE_INFO, "Relatório de diagnóstico salvo em " + *saved.path);
}

} // namespace shell

/*
 * Turns facts that the caller has already gathered into the report's text and file name, and
 * supplies the list of environment variables to look up. Nothing here reads the environment, the
 * screen or the log, so the output depends only on the arguments.
 */
#include "shell/core/diagnostic_report.h"

namespace shell {

std::string diagnosticReportText(const DiagnosticFacts& facts)
{
    std::string out = "Relatório de diagnóstico do Brenvo, " + facts.when + "\n\n";
    out += "Versions: " + facts.versions + "\n";
    out += "GL renderer: " + facts.glRenderer + "\n";
    out += "Session: " + facts.session + "\n";
    out += "Screens: " + std::to_string(facts.screens.size()) + "\n";
    for (const std::string& screen : facts.screens)
        out += "  " + screen + "\n";
    out += "Graphics: " + facts.graphicsMode + "\n";
    // An empty value and an unset variable stay distinct: "GDK_SCALE=" against "GDK_SCALE (not
    // set)".
    for (const auto& [name, value] : facts.graphicsVariables)
        out += "  " + name + (value ? "=" + *value : " (not set)") + "\n";
    out += "Web process memory limit: " + facts.webMemoryLimit + "\n";
    out += "Page: " + facts.page + "\n";
    // The count is of the lines passed in, not of the whole log.
    out += "\nLast " + std::to_string(facts.logLines.size()) + " lines of the log" + (facts.logFile ? " (" + *facts.logFile + ")" : std::string()) + ":\n";
    for (const std::string& line : facts.logLines)
        out += line + "\n";
    return out;
}

std::string diagnosticReportName(std::string_view date, std::string_view time)
{
    // Both parts go in unchecked; with the fixed-width, year-first form the names sort by time.
    return "brenvo-diagnostico-" + std::string(date) + "-" + std::string(time) + ".txt";
}

const std::vector<std::string_view>& graphicsEnvironmentNames()
{
    // Built on the first call and kept until exit, so callers may hold the reference.
    static const std::vector<std::string_view> names {
        "WEBKIT_DISABLE_DMABUF_RENDERER",
        "WEBKIT_DISABLE_COMPOSITING_MODE",
        "WEBKIT_FORCE_COMPOSITING_MODE",
        "WEBKIT_DMABUF_RENDERER_FORCE_SHM",
        "WEBKIT_SKIA_ENABLE_CPU_RENDERING",
        "LIBGL_ALWAYS_SOFTWARE",
        "GDK_BACKEND",
        "GDK_GL",
        "GDK_SCALE",
        "__GLX_VENDOR_LIBRARY_NAME",
        "__EGL_VENDOR_LIBRARY_FILENAMES",
        "MESA_LOADER_DRIVER_OVERRIDE",
    };
    return names;
}

} // namespace shell

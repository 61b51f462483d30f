/*
 * Fills a shell::DiagnosticFacts by hand and checks the text and file name made from it, so no
 * screen, engine or log file is needed.
 */
#include "shell/core/diagnostic_report.h"

#include <gtest/gtest.h>

namespace {

TEST(DiagnosticReport, NamesWhatTheTillRunsOnAndEndsWithTheLog)
{
    shell::DiagnosticFacts facts;
    facts.when = "2026-06-02 09:14:03 -0300";
    facts.versions = "Brenvo 1.0.0, GTK 3.24.38, WebKitGTK 2.50.6, GLib 2.74.6";
    facts.glRenderer = "llvmpipe (LLVM 15.0.6, 256 bits), 4.5 (Compatibility Profile) Mesa 22.3.6";
    facts.session = "X11, session type x11, desktop XFCE";
    facts.screens = { "DEL U2419H: 1920 x 1080 at 0,0, scale 1, 60 Hz, primary", "monitor 2: 1024 x 768 at 1920,0, scale 1" };
    facts.graphicsMode = "default";
    // A variable without a value must still be listed, as "(not set)"; one with a value is printed
    // as NAME=value.
    facts.graphicsVariables = { { "WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt }, { "LIBGL_ALWAYS_SOFTWARE", "1" } };
    facts.webMemoryLimit = "2048 MiB";
    facts.page = "https://app.brenvo.com.br/venda";
    facts.logFile = "/home/caixa/.local/state/com.brenvo.desktop/brenvo.log";
    facts.logLines = { "line one", "line two" };
    const std::string text = shell::diagnosticReportText(facts);
    // Pieces are searched for separately, so their order is not checked. The counts in "Screens:
    // 2" and "Last 2 lines" come from the lengths of the lists above.
    for (const char* part : { "Relatório de diagnóstico do Brenvo, 2026-06-02 09:14:03 -0300\n",
             "Versions: Brenvo 1.0.0, GTK 3.24.38, WebKitGTK 2.50.6", "GL renderer: llvmpipe", "Session: X11",
             "Screens: 2\n  DEL U2419H: 1920 x 1080", "\n  WEBKIT_DISABLE_DMABUF_RENDERER (not set)\n  LIBGL_ALWAYS_SOFTWARE=1\n",
             "Web process memory limit: 2048 MiB", "Page: https://app.brenvo.com.br/venda\n" })
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // The log must come last, with a line break after its final line.
    EXPECT_TRUE(text.ends_with("Last 2 lines of the log (/home/caixa/.local/state/com.brenvo.desktop/brenvo.log):\nline one\nline two\n")) << text;
    EXPECT_EQ(shell::diagnosticReportName("2026-06-02", "091403"), "brenvo-diagnostico-2026-06-02-091403.txt");
}

} // namespace

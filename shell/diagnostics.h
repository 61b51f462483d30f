#pragma once
// What support needs to know about this till: the versions, the session and the screens, logged at start.

#include <cstdint>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/taken_keys.h"

namespace shell {

/// The versions of the program and of the libraries it runs on, as one line: "Brenvo 1.0.0, GTK 3.24.38, ...".
std::string versionsLine();

/// The session that the window runs in: GDK's backend, and the session type and desktop that the session names.
std::string sessionLine();

/// Logs the start of the program with its versions, the session and the graphics mode. After GTK is ready.
void logStart(std::string_view graphicsMode);

class NoticeBar;

/// Ctrl+Shift+D in the window writes the diagnostic report (shell/diagnostic_report.h) into the download directory,
/// by the downloads' rules, and says in the bar where it went; the shortcut never reaches the page. Lives no longer
/// than the view and the bar. Main thread.
class DiagnosticsKey {
public:
    DiagnosticsKey(GtkWindow*, WebKitWebView*, NoticeBar&, std::uint32_t webMemoryLimitMiB);
    ~DiagnosticsKey();
    DiagnosticsKey(const DiagnosticsKey&) = delete;
    DiagnosticsKey& operator=(const DiagnosticsKey&) = delete;

    /// What the shortcut does.
    void writeReport();

private:
    gboolean onKey(GdkEventKey*);

    GtkWindow* m_window;
    WebKitWebView* m_view;
    NoticeBar& m_bar;
    const std::uint32_t m_webMemoryLimitMiB;
    TakenKeys m_takenKeys;
};

} // namespace shell

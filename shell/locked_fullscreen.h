#pragma once
// A window kept full screen on one monitor: a till that the cashier cannot leave for the desktop.

#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "shell/core/gref.h"

namespace shell {

/// From before the window is shown for as long as this lives: full screen on the monitor with that connector name
/// (else where the window would open), and back to full screen whenever something takes it out. Where no window
/// manager runs (an X server with the program alone), nothing would act on the request: the window is then laid
/// over the monitor itself, without decorations. Main thread.
class LockedFullscreen {
public:
    LockedFullscreen(GtkWindow*, std::optional<std::string> monitor);
    ~LockedFullscreen();
    LockedFullscreen(const LockedFullscreen&) = delete;
    LockedFullscreen& operator=(const LockedFullscreen&) = delete;

private:
    void apply();
    void onWindowState(GdkEventWindowState*);

    GRef<GtkWindow> m_window;
    std::optional<std::string> m_connector;
    bool m_isEmulated = false;
    guint m_reapply = 0;
};

} // namespace shell

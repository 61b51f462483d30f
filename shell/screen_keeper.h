#pragma once
// The screen kept on while a till's window is open: no screen saver and no blanking in the middle of a sale.

#include <string>

#include <gtk/gtk.h>

#include "shell/core/gref.h"

namespace shell {

/// Holds the screen saver and screen blanking off from now until the window is destroyed (or this goes): through the
/// desktop portal's inhibit interface, else the session's own (org.freedesktop.ScreenSaver on KDE and XFCE,
/// org.gnome.SessionManager on GNOME and MATE); and on X11 through the X screen-saver extension, which also holds
/// the DPMS timer and is all there is on a bare X server. Every hold also ends with the process: the bus and the X
/// server let go of what a connection held when it closes. Main thread.
class ScreenKeeper {
public:
    explicit ScreenKeeper(GtkWindow*);
    ~ScreenKeeper();
    ScreenKeeper(const ScreenKeeper&) = delete;
    ScreenKeeper& operator=(const ScreenKeeper&) = delete;

private:
    void inhibit(std::size_t way);
    void onInhibited(std::size_t way, GAsyncResult*);
    void release();

    GRef<GtkWindow> m_window;
    GRef<GCancellable> m_cancellable;
    GRef<GDBusConnection> m_bus;
    std::size_t m_tryingWay = 0; // one call at a time
    std::size_t m_heldWay = 0;
    guint32 m_cookie = 0;
    std::string m_request; // the portal's request object
    bool m_isHeld = false;
    bool m_isXSuspended = false;
};

} // namespace shell

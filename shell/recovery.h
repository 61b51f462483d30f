#pragma once
// Keeps one web view's page on the screen whatever happens to its web process or its server: a process that dies
// or hangs is replaced, a load that goes nowhere gets the program's own page and attempts again, and Ctrl+Shift+R
// reloads the page from the keyboard.

#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/crash_recovery.h"
#include "shell/hang_watch.h"
#include "shell/offline_page.h"
#include "shell/own_page.h"
#include "shell/taken_keys.h"

namespace shell {

/// Attaches to any web view, for the life of this object; build it before connecting other handlers of the view's
/// loads and policy decisions, which then see what it has decided. Main thread.
class Recovery {
public:
    struct Options {
        std::string appUrl;          // the hosted app: only its pages are tried again by the program
        GtkWindow* window = nullptr; // takes the reload keys when given
        NoticeBar* bar = nullptr;    // says that a form waits for the server, when given; outlives this object
        /// Whether the page is on its way out (its window closing): nothing is brought back then.
        std::function<bool()> isClosing;
    };

    Recovery(WebKitWebView*, const Options&);
    ~Recovery();
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;

    /// The page's address loaded anew with GET (Ctrl+Shift+R).
    void reload();
    /// The waiting attempt made at once, on one of the program's own pages; false when there is none.
    bool attemptNow();
    /// Shows the page (the loading page, say) at the address until the address's own page comes in its place.
    void loadBehind(const std::string& html, const std::string& address);

    /// Whether the view shows one of the program's own pages.
    bool isShowingOwnPage() const { return m_ownPages.isShown(); }

private:
    gboolean onKey(GdkEventKey*);
    void onHung();

    WebKitWebView* m_view; // outlives this object
    GtkWindow* m_window;
    std::function<bool()> m_isClosing;
    OwnPages m_ownPages; // first: the others ask it about the loads they see
    CrashRecovery m_crashRecovery;
    HangWatch m_hangWatch;
    OfflinePage m_offlinePage;
    TakenKeys m_takenKeys;
    std::string m_addressBehind; // loaded once the page in front of it is shown
};

} // namespace shell

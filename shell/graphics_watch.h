#pragma once
// Safe graphics at work: this start's choice made before the engine starts, and the watch on the main view's first
// web processes that starts the program again with the DMA-BUF renderer off when they die before their first frame.

#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/core/safe_graphics.h"

namespace shell {

/// Decides this start's graphics from the environment and the state file in the default data store directory: in
/// safe graphics it sets the variable for the engine, it removes a file that a newer engine has outgrown, and it
/// prints the choice's one line. Keeps the arguments for a restart. First thing in start-up, before any thread and
/// before GTK takes its arguments.
const GraphicsChoice& startGraphics(int argc, char** argv, std::string_view identifier);

/// The choice that startGraphics made (the default before it ran).
const GraphicsChoice& graphicsChoice();

/// True once, for the first view of a start into safe graphics that the program made itself: that view shows the
/// loading page until its page comes, so that the cashier sees the window come back rather than a blank one.
bool takeRestartLoadingPage();

/// Watches one view's web processes for the first minute after start. The second that dies before it has drawn a
/// frame makes the evidence: in the default mode the state file is written and the program starts itself again
/// (the same arguments and environment: the new start reads the file), which the cashier sees as the window coming
/// up again; with the user's variables set, it says once that they are kept; in safe graphics there is nothing left
/// to change. Main thread.
class GraphicsWatch {
public:
    explicit GraphicsWatch(WebKitWebView*);
    ~GraphicsWatch();
    GraphicsWatch(const GraphicsWatch&) = delete;
    GraphicsWatch& operator=(const GraphicsWatch&) = delete;

private:
    void onLoadChanged(WebKitLoadEvent);
    void onTerminated(WebKitWebProcessTerminationReason);
    void onEvidence();

    WebKitWebView* m_view; // outlives this object
    FirstFrameDeaths m_deaths;
    GRef<GCancellable> m_cancellable;
    unsigned m_generation = 0; // of the web process asked
    bool m_isProbing = false;
    bool m_hasDrawn = false;
};

} // namespace shell

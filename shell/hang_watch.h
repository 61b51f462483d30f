#pragma once
// A web process that stops answering is found out: the engine re-checks its own responsiveness only when there is
// traffic between the processes, so the program asks for a sign of life itself while the view is on screen.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/core/hang_clock.h"

namespace shell {

/// Watches one view for the life of this object. Every few seconds while the view is mapped and has a page, a
/// trivial script runs in a world of the program's own (the page sees nothing of it); its answer, or the engine
/// saying the process responds, is a sign of life. After 15 s without one, onHung runs. A page that is only busy
/// (a long report) answers late and is not cut, and nor is one that waits for the cashier: a script dialog (alert,
/// confirm, a page asking to stay) or a print dialog holds the web process until it is answered. Nor is the time in
/// which a loaded machine gave the web process no CPU. Main thread.
class HangWatch {
public:
    HangWatch(WebKitWebView*, std::function<void()> onHung);
    ~HangWatch();
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    void tick();
    void ask();
    void onAnswer(unsigned generation);
    void onProcessEnded();
    void onLoadChanged(WebKitLoadEvent);
    std::chrono::nanoseconds starvedSinceLastLook();

    WebKitWebView* m_view; // outlives this object
    std::function<void()> m_onHung;
    HangClock m_clock;
    GRef<GCancellable> m_cancellable;
    guint m_tickSource = 0;
    unsigned m_generation = 0; // a new web process makes the answers of the old one moot
    bool m_hasProcess = false;
    bool m_isAwaitingAnswer = false;
    bool m_isWaitingForCashier = false; // a dialog of the page's is up; its end comes with the next answer
    // The web processes below the program, and how long each had waited for a CPU when last looked at.
    std::map<pid_t, std::uint64_t> m_runQueueWaits;
};

} // namespace shell

/*
 * Brings the page back when its web process ends. The termination signal is sorted into a kind of
 * end, the address is saved, and the schedule says how long to wait; the page is then loaded at
 * once or by a one-shot timer. The timer's id in m_attemptSource is shared by all paths: a new
 * end, a load other than the program's own page, attemptNow() and the destructor cancel what
 * waits, so at most one attempt is pending. expectEnd() must come before the program ends a hung
 * process, or that end is ignored.
 */
#include "shell/crash_recovery.h"

#include "shell/core/log.h"
#include "shell/core/main_thread.h"
#include "shell/core/offline.h"
#include "shell/own_page.h"

#include <cassert>
#include <chrono>
#include <utility>

namespace shell {

namespace {

const char* endName(WebProcessEnd end)
{
    switch (end) {
    case WebProcessEnd::Crashed:
        return "crashed or was killed";
    case WebProcessEnd::MemoryLimit:
        return "exceeded its memory limit";
    case WebProcessEnd::Hung:
        return "hung and was ended by the program";
    }
    return "ended";
}

} // namespace

void loadAgainWithGet(WebKitWebView* view, const std::string& address)
{
    webkit_web_view_load_uri(view, address.c_str());
}

CrashRecovery::CrashRecovery(WebKitWebView* view, OwnPages& ownPages, std::function<bool()> isClosing)
    : m_view(view)
    , m_ownPages(ownPages)
    , m_isClosing(std::move(isClosing))
{
    assert(isMainThread());
    g_signal_connect(view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) noexcept {
            static_cast<CrashRecovery*>(self)->onTerminated(reason);
        }),
        this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<CrashRecovery*>(self)->onLoadChanged(event);
    }),
        this);
}

CrashRecovery::~CrashRecovery()
{
    // The timer and both signal handlers hold a bare pointer to this object, so none of them may
    // outlive it.
    cancelAttempt();
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void CrashRecovery::expectEnd(WebProcessEnd end)
{
    m_expectedEnd = end;
}

// The engine itself leaves the last picture frozen, with no reaction to keys or clicks and no page of its own: on a
// till nobody may be there to restart the program.
void CrashRecovery::onTerminated(WebKitWebProcessTerminationReason reason)
{
    WebProcessEnd end = WebProcessEnd::Crashed;
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        // Ended on the program's request: only a hang of ours is brought back.
        if (!m_expectedEnd)
            return;
        end = *m_expectedEnd;
    } else if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) {
        end = WebProcessEnd::MemoryLimit;
    }
    // An expectation is good for one end; left set, it would turn a later deliberate end into a
    // recovery.
    m_expectedEnd.reset();
    cancelAttempt();
    if (m_isClosing())
        return;
    const char* uri = webkit_web_view_get_uri(m_view);
    // A copy: loading replaces the view's address.
    m_address = uri ? uri : "";
    // Asked before the address is checked, so the end of a view without an address still counts in
    // the schedule.
    const CrashRecoveryStep step = m_schedule.onEnd(end, std::chrono::steady_clock::now());
    std::string line = std::string("the web process of ") + logUrl(m_address) + " " + endName(end) + " (" + std::to_string(step.endsInARow)
        + (step.endsInARow == 1 ? " end in a row)" : " ends in a row)");
    logEvent(LogLevel::Warning, "web-process-ended", line);
    if (m_address.empty())
        return;
    logEvent(LogLevel::Info, "recovery",
        "loading " + logUrl(m_address) + " again in a new web process " + (step.wait.count() == 0 ? std::string("at once") : "in " + std::to_string(step.wait.count()) + " s") + (step.showsNotRespondingPage ? ", the not-responding page meanwhile" : ""));
    if (step.wait.count() == 0) {
        loadAgainWithGet(m_view, m_address);
        return;
    }
    if (step.showsNotRespondingPage)
        m_ownPages.show(notRespondingPageHtml(step.wait, m_address), m_address);
    m_attemptSource = g_timeout_add(
        guint(std::chrono::milliseconds(step.wait).count()), +[](gpointer self) noexcept -> gboolean {
            auto* recovery = static_cast<CrashRecovery*>(self);
            // This source is already running and is removed by the return value below. With the id
            // still set, attemptNow() would remove it first through cancelAttempt().
            recovery->m_attemptSource = 0;
            recovery->attemptNow();
            return G_SOURCE_REMOVE;
        },
        this);
}

void CrashRecovery::attemptNow()
{
    // When the call comes ahead of the timer, this keeps the timer from loading the page a second
    // time.
    cancelAttempt();
    if (!m_address.empty())
        loadAgainWithGet(m_view, m_address);
}

void CrashRecovery::onLoadChanged(WebKitLoadEvent event)
{
    // The page's button, or the cashier going elsewhere, makes the waiting attempt moot.
    if (event == WEBKIT_LOAD_STARTED && !m_ownPages.isLoading())
        cancelAttempt();
}

void CrashRecovery::cancelAttempt()
{
    // The id is zeroed along with the removal, so a second call does nothing and
    // hasPendingAttempt() turns false.
    if (m_attemptSource)
        g_source_remove(std::exchange(m_attemptSource, 0));
}

} // namespace shell

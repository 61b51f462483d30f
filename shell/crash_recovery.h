#pragma once
// A web process that ends without the program asking is always replaced: the page comes back in a new one, on a
// schedule while it keeps ending, with the program's own page between attempts.

#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/core/crash_schedule.h"

namespace shell {

class OwnPages;

/// Watches one view for the life of this object. Main thread.
class CrashRecovery {
public:
    /// Nothing is brought back while isClosing says that the page is on its way out.
    CrashRecovery(WebKitWebView*, OwnPages&, std::function<bool()> isClosing);
    ~CrashRecovery();
    CrashRecovery(const CrashRecovery&) = delete;
    CrashRecovery& operator=(const CrashRecovery&) = delete;

    /// The program is about to end the web process itself because it hung: that end is recovered like a crash.
    void expectEnd(WebProcessEnd);

    /// Whether an attempt is waiting; attemptNow() makes it at once.
    bool hasPendingAttempt() const { return m_attemptSource != 0; }
    void attemptNow();

private:
    void onTerminated(WebKitWebProcessTerminationReason);
    void onLoadChanged(WebKitLoadEvent);
    void cancelAttempt();

    WebKitWebView* m_view; // outlives this object
    OwnPages& m_ownPages;
    std::function<bool()> m_isClosing;
    CrashSchedule m_schedule;
    std::optional<WebProcessEnd> m_expectedEnd;
    std::string m_address; // the page to bring back
    guint m_attemptSource = 0;
};

/// Loads the address anew, with GET: a reload would send a form that led to the page a second time, which on a
/// till can be a second sale. The session is in the data store and survives. Main thread.
void loadAgainWithGet(WebKitWebView*, const std::string& address);

} // namespace shell

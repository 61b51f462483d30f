#pragma once
// The program's own page in place of the engine's when a main-frame load cannot reach its server, and the
// attempts that bring the hosted app back without anyone touching the till. Loads of the hosted app that go
// nowhere count too: a proxy that cannot reach the server, a server that takes the connection and never answers,
// a gateway's error page.

#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/core/offline.h"

namespace shell {

class NoticeBar;
class OwnPages;

/// Watches one web view for the life of this object. Main thread only.
class OfflinePage {
public:
    /// `appUrl` is the hosted app's URL: only its origin's failures are tried again. The bar (may be null) says when
    /// a form sent to the app waits long for its answer.
    OfflinePage(WebKitWebView*, std::string appUrl, OwnPages&, NoticeBar*, std::function<bool()> isClosing);
    ~OfflinePage();
    OfflinePage(const OfflinePage&) = delete;
    OfflinePage& operator=(const OfflinePage&) = delete;

    /// Whether an attempt is waiting; attemptNow() makes it at once.
    bool hasPendingAttempt() const { return m_retrySource != 0; }
    void attemptNow() { retry(); }

private:
    gboolean onDecidePolicy(WebKitPolicyDecision*, WebKitPolicyDecisionType);
    gboolean onLoadFailed(const char* uri, GError*);
    gboolean onLoadFailedWithTlsErrors(const char* uri);
    void onLoadChanged(WebKitLoadEvent);
    void onCommitted();
    void onNetworkChanged();
    void showForRoute(OfflineReason direct, LoadError, const std::string& uri);
    void show(OfflineReason, const std::string& uri);
    void scheduleRetry(std::chrono::seconds);
    void retry();
    void cancelRetry();
    void watchAnswer(const std::string& uri, bool isPost);
    void stopWatchingAnswer();
    void onNoAnswer();
    NetworkStatus watchNetwork();

    WebKitWebView* m_view; // outlives this object
    const std::string m_appUrl;
    OwnPages& m_ownPages;
    NoticeBar* m_bar;
    std::function<bool()> m_isClosing;    // a page on its way out gets no page of ours
    GNetworkMonitor* m_monitor = nullptr; // the process's own; watched from the first failure on
    NetworkStatus m_network;
    unsigned m_failedAttempts = 0;
    guint m_retrySource = 0;
    // The load under way: its method, whether the program cut it for want of an answer, the timer that does so (or
    // that tells the cashier that a form waits), and the last main-frame answer the engine was handed.
    std::optional<std::pair<std::string, bool>> m_pendingNavigation; // address, and whether it is sent a form
    std::string m_loadUri;
    bool m_isPost = false;
    bool m_isCut = false;
    guint m_answerSource = 0;
    std::optional<std::pair<std::string, unsigned>> m_lastResponse;
    unsigned m_loadGeneration = 0;
    GRef<GCancellable> m_cancellable; // the proxy look-ups under way
};

} // namespace shell

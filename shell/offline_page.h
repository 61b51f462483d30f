#pragma once
// The program's own page in place of the engine's when a main-frame load cannot reach its server, and the
// attempts that bring the hosted app back without anyone touching the till.

#include <string>

#include <webkit2/webkit2.h>

#include "shell/core/offline.h"

namespace shell {

/// Watches one web view for the life of this object. Main thread only.
class OfflinePage {
public:
    /// `appUrl` is the hosted app's URL: only its origin's failures are tried again.
    OfflinePage(WebKitWebView*, std::string appUrl);
    ~OfflinePage();
    OfflinePage(const OfflinePage&) = delete;
    OfflinePage& operator=(const OfflinePage&) = delete;

private:
    gboolean onLoadFailed(const char* uri, GError*);
    gboolean onLoadFailedWithTlsErrors(const char* uri);
    void onLoadChanged(WebKitLoadEvent);
    void onNetworkChanged();
    void show(OfflineReason, const char* uri);
    void load(const std::string& html, const char* uri);
    void retry();
    void cancelRetry();
    NetworkStatus watchNetwork();

    WebKitWebView* m_view;                // outlives this object
    const std::string m_appUrl;
    GNetworkMonitor* m_monitor = nullptr; // the process's own; watched from the first failure on
    NetworkStatus m_network;
    unsigned m_failedAttempts = 0;
    guint m_retrySource = 0;
    bool m_isLoadingOwnPage = false;
};

} // namespace shell

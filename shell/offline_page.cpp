#include "shell/offline_page.h"

#include "shell/core/main_thread.h"

#include <cassert>
#include <chrono>
#include <string>
#include <utility>

namespace shell {

namespace {

// The pure code numbers GLib's errors itself; these keep it honest.
static_assert(error_code::kIoCancelled == G_IO_ERROR_CANCELLED);
static_assert(error_code::kIoTimedOut == G_IO_ERROR_TIMED_OUT);
static_assert(error_code::kIoHostNotFound == G_IO_ERROR_HOST_NOT_FOUND);
static_assert(error_code::kIoPartialInput == G_IO_ERROR_PARTIAL_INPUT);
static_assert(error_code::kIoHostUnreachable == G_IO_ERROR_HOST_UNREACHABLE);
static_assert(error_code::kIoNetworkUnreachable == G_IO_ERROR_NETWORK_UNREACHABLE);
static_assert(error_code::kIoConnectionRefused == G_IO_ERROR_CONNECTION_REFUSED);
static_assert(error_code::kIoProxyFailed == G_IO_ERROR_PROXY_FAILED);
static_assert(error_code::kIoConnectionClosed == G_IO_ERROR_CONNECTION_CLOSED);
static_assert(error_code::kIoNotConnected == G_IO_ERROR_NOT_CONNECTED);
static_assert(error_code::kResolverNotFound == G_RESOLVER_ERROR_NOT_FOUND);
static_assert(error_code::kResolverTemporaryFailure == G_RESOLVER_ERROR_TEMPORARY_FAILURE);
static_assert(error_code::kResolverInternal == G_RESOLVER_ERROR_INTERNAL);
static_assert(error_code::kTlsBadCertificate == G_TLS_ERROR_BAD_CERTIFICATE);
static_assert(error_code::kTlsEof == G_TLS_ERROR_EOF);

LoadError loadError(const GError* error)
{
    if (!error)
        return {};
    ErrorDomain domain = ErrorDomain::Other;
    if (error->domain == G_IO_ERROR)
        domain = ErrorDomain::Io;
    else if (error->domain == G_RESOLVER_ERROR)
        domain = ErrorDomain::Resolver;
    else if (error->domain == G_TLS_ERROR)
        domain = ErrorDomain::Tls;
    return { domain, error->code };
}

NetworkStatus networkStatus(GNetworkMonitor* monitor)
{
    return { static_cast<bool>(g_network_monitor_get_network_available(monitor)),
        g_network_monitor_get_connectivity(monitor) == G_NETWORK_CONNECTIVITY_FULL };
}

} // namespace

OfflinePage::OfflinePage(WebKitWebView* view, std::string appUrl)
    : m_view(view)
    , m_appUrl(std::move(appUrl))
{
    assert(isMainThread());
    // "load-failed" is the main frame's only: a sub-frame or a resource that fails leaves the page alone.
    g_signal_connect(view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) noexcept -> gboolean {
            return static_cast<OfflinePage*>(self)->onLoadFailed(uri, error);
        }), this);
    g_signal_connect(view, "load-failed-with-tls-errors",
        G_CALLBACK(+[](WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self) noexcept -> gboolean {
            return static_cast<OfflinePage*>(self)->onLoadFailedWithTlsErrors(uri);
        }), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<OfflinePage*>(self)->onLoadChanged(event);
    }), this);
}

OfflinePage::~OfflinePage()
{
    cancelRetry();
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_monitor)
        g_signal_handlers_disconnect_by_data(m_monitor, this);
}

gboolean OfflinePage::onLoadFailed(const char* uri, GError* error)
{
    // Whatever load of our page was pending has been replaced by the one that failed.
    m_isLoadingOwnPage = false;
    const LoadError failure = loadError(error);
    if (!uri || !offlineReason(failure, true))
        return FALSE; // not the network's failure: the engine's own handling
    // Only now the network monitor, and its word on whether there is a network at all.
    show(*offlineReason(failure, watchNetwork().isAvailable), uri);
    return TRUE;
}

// A certificate the system does not trust is never let through, not even for this host: no exception is ever
// allowed, so the attempts fail until the certificate (or the clock, or the proxy in between) is put right.
gboolean OfflinePage::onLoadFailedWithTlsErrors(const char* uri)
{
    m_isLoadingOwnPage = false;
    if (!uri)
        return FALSE;
    show(OfflineReason::BadCertificate, uri);
    return TRUE;
}

void OfflinePage::onLoadChanged(WebKitLoadEvent event)
{
    if (m_isLoadingOwnPage) {
        if (event == WEBKIT_LOAD_COMMITTED)
            m_isLoadingOwnPage = false;
        return;
    }
    if (event == WEBKIT_LOAD_STARTED) {
        // An attempt of ours, the page's button, or the cashier going elsewhere: the pending attempt is moot.
        cancelRetry();
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        // The server answered (whatever the status): the next failure starts the schedule again.
        m_failedAttempts = 0;
    }
}

void OfflinePage::onNetworkChanged()
{
    const NetworkStatus now = networkStatus(m_monitor);
    const bool cameBack = networkCameBack(m_network, now);
    m_network = now;
    if (!cameBack)
        return;
    // A new network starts the schedule afresh. An attempt already under way is left to finish.
    m_failedAttempts = 0;
    if (m_retrySource)
        retry();
}

void OfflinePage::show(OfflineReason reason, const char* uri)
{
    cancelRetry();
    if (!isHostedAppAddress(uri, m_appUrl)) {
        // Another site, reached by whatever page sent the window there: named as such, with the way back to the app,
        // and never tried again by the program. The app's own schedule is left as it stands.
        load(otherSitePageHtml(reason, uri, m_appUrl), uri);
        return;
    }
    ++m_failedAttempts;
    const std::chrono::seconds delay = retryDelay(m_failedAttempts);
    load(offlinePageHtml(reason, delay, uri), uri);
    m_retrySource = g_timeout_add(static_cast<guint>(std::chrono::milliseconds(delay).count()),
        +[](gpointer self) noexcept -> gboolean {
            auto* page = static_cast<OfflinePage*>(self);
            page->m_retrySource = 0;
            page->retry();
            return G_SOURCE_REMOVE;
        },
        this);
}

// The page stands at the failed address (the view's URI, the history entry and a reload are that address's), yet its
// document is an opaque-origin about:blank: it can reach neither the app's storage nor its cookies.
void OfflinePage::load(const std::string& html, const char* uri)
{
    m_isLoadingOwnPage = true;
    webkit_web_view_load_alternate_html(m_view, html.c_str(), uri, nullptr);
}

// Reloading the page that stands in for the failed one loads the failed address again, with GET even when a form
// was being sent, and in place of this page in the history.
void OfflinePage::retry()
{
    cancelRetry();
    webkit_web_view_reload(m_view);
}

void OfflinePage::cancelRetry()
{
    if (m_retrySource)
        g_source_remove(std::exchange(m_retrySource, 0));
}

NetworkStatus OfflinePage::watchNetwork()
{
    if (!m_monitor) {
        // Not at start-up: the monitor may ask the system bus, and a till that never loses the server never needs it.
        m_monitor = g_network_monitor_get_default();
        m_network = networkStatus(m_monitor);
        // Route changes come as "network-changed"; a network manager's verdict only as property changes.
        g_signal_connect(m_monitor, "network-changed", G_CALLBACK(+[](GNetworkMonitor*, gboolean, gpointer self) noexcept {
            static_cast<OfflinePage*>(self)->onNetworkChanged();
        }), this);
        auto onNotify = +[](GObject*, GParamSpec*, gpointer self) noexcept { static_cast<OfflinePage*>(self)->onNetworkChanged(); };
        g_signal_connect(m_monitor, "notify::network-available", G_CALLBACK(onNotify), this);
        g_signal_connect(m_monitor, "notify::connectivity", G_CALLBACK(onNotify), this);
    }
    return m_network;
}

} // namespace shell

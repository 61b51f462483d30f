#include "shell/offline_page.h"

#include "shell/core/log.h"
#include "shell/core/main_thread.h"
#include "shell/notice_bar.h"
#include "shell/own_page.h"

#include <libsoup/soup.h>

#include <cassert>
#include <chrono>
#include <cstring>
#include <memory>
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

// A GET of the hosted app with no answer by then is cut and counts as the server not reached; a form sent to it is
// never cut (the sale may be under way), but the cashier is told that it waits.
constexpr std::chrono::seconds kGetAnswerLimit { 30 };
constexpr std::chrono::seconds kPostWaitNotice { 15 };
constexpr const char* kWaitingText = "Aguardando o servidor do Brenvo…";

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

const char* reasonName(OfflineReason reason)
{
    switch (reason) {
    case OfflineReason::NoInternet:
        return "no network";
    case OfflineReason::ServerNotResponding:
        return "the server did not answer the connection";
    case OfflineReason::AddressNotFound:
        return "the name was not found";
    case OfflineReason::BadCertificate:
        return "an untrusted certificate";
    case OfflineReason::ProxyRefused:
        return "the proxy did not reach the server";
    case OfflineReason::ServerSlow:
        return "no answer within 30 s";
    }
    return "unknown";
}

std::string seconds(std::chrono::seconds wait)
{
    return std::to_string(wait.count()) + " s";
}

struct RouteLookup {
    OfflinePage* page;
    unsigned generation;
    std::string uri;
    OfflineReason direct, proxied;
};

} // namespace

OfflinePage::OfflinePage(WebKitWebView* view, std::string appUrl, OwnPages& ownPages, NoticeBar* bar, std::function<bool()> isClosing)
    : m_view(view)
    , m_appUrl(std::move(appUrl))
    , m_ownPages(ownPages)
    , m_bar(bar)
    , m_isClosing(std::move(isClosing))
    , m_cancellable(GRef<GCancellable>::adopt(g_cancellable_new()))
{
    assert(isMainThread());
    // Only looks, never decides: the navigation's method and the main frame's answer.
    g_signal_connect(view, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) noexcept -> gboolean {
            return static_cast<OfflinePage*>(self)->onDecidePolicy(decision, type);
        }),
        this);
    // "load-failed" is the main frame's only: a sub-frame or a resource that fails leaves the page alone.
    g_signal_connect(view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) noexcept -> gboolean {
            return static_cast<OfflinePage*>(self)->onLoadFailed(uri, error);
        }),
        this);
    g_signal_connect(view, "load-failed-with-tls-errors",
        G_CALLBACK(+[](WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self) noexcept -> gboolean {
            return static_cast<OfflinePage*>(self)->onLoadFailedWithTlsErrors(uri);
        }),
        this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<OfflinePage*>(self)->onLoadChanged(event);
    }),
        this);
}

OfflinePage::~OfflinePage()
{
    g_cancellable_cancel(m_cancellable.get());
    cancelRetry();
    stopWatchingAnswer();
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_monitor)
        g_signal_handlers_disconnect_by_data(m_monitor, this);
}

gboolean OfflinePage::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        // The last one decided is the load that starts next (the view still names the page it leaves then).
        if (uri)
            m_pendingNavigation.emplace(uri, method && std::strcmp(method, "POST") == 0);
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
        if (answer && webkit_response_policy_decision_is_main_frame_main_resource(response))
            m_lastResponse.emplace(webkit_uri_response_get_uri(answer), webkit_uri_response_get_status_code(answer));
    }
    return FALSE;
}

gboolean OfflinePage::onLoadFailed(const char* uri, GError* error)
{
    stopWatchingAnswer();
    const bool wasCut = std::exchange(m_isCut, false);
    if (!uri || m_isClosing())
        return FALSE;
    if (wasCut && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        show(OfflineReason::ServerSlow, uri);
        return TRUE;
    }
    // A proxy that cannot reach the server answers the tunnel's CONNECT with an error status: the engine hands that
    // answer on as the page's and then drops the load, leaving the window white.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) && m_lastResponse
        && m_lastResponse->first == uri && isGatewayFailure(m_lastResponse->second) && g_str_has_prefix(uri, "https:")) {
        show(OfflineReason::ProxyRefused, uri);
        return TRUE;
    }
    const LoadError failure = loadError(error);
    if (!offlineReason(failure, true, Route::Direct))
        return FALSE; // not the network's failure: the engine's own handling
    // Only now the network monitor, and its word on whether there is a network at all.
    const bool isNetworkAvailable = watchNetwork().isAvailable;
    const OfflineReason direct = *offlineReason(failure, isNetworkAvailable, Route::Direct);
    const OfflineReason proxied = *offlineReason(failure, isNetworkAvailable, Route::Proxy);
    if (direct == proxied) {
        show(direct, uri);
        return TRUE;
    }
    // Whether the connection that failed was the proxy's: the engine asks the same resolver for the same address.
    auto lookup = std::make_unique<RouteLookup>(RouteLookup { this, m_loadGeneration, uri, direct, proxied });
    g_proxy_resolver_lookup_async(
        g_proxy_resolver_get_default(), uri, m_cancellable.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) noexcept {
            std::unique_ptr<RouteLookup> lookup(static_cast<RouteLookup*>(data));
            GError* raw = nullptr;
            GStrvPtr proxies(g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(source), result, &raw));
            GErrorPtr error(raw);
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            OfflinePage& page = *lookup->page;
            // The window went elsewhere meanwhile.
            if (lookup->generation != page.m_loadGeneration)
                return;
            const bool isProxied = proxies && proxies.get()[0] && std::strcmp(proxies.get()[0], "direct://") != 0;
            page.show(isProxied ? lookup->proxied : lookup->direct, lookup->uri);
        },
        lookup.release());
    return TRUE;
}

// A certificate the system does not trust is never let through, not even for this host: no exception is ever
// allowed, so the attempts fail until the certificate (or the clock, or the proxy in between) is put right.
gboolean OfflinePage::onLoadFailedWithTlsErrors(const char* uri)
{
    stopWatchingAnswer();
    if (!uri || m_isClosing())
        return FALSE;
    show(OfflineReason::BadCertificate, uri);
    return TRUE;
}

void OfflinePage::onLoadChanged(WebKitLoadEvent event)
{
    // The program's own pages are no answer of the server's; a page on its way out waits for nothing.
    if (m_ownPages.isLoading() || (event != WEBKIT_LOAD_STARTED && m_ownPages.isShown()) || m_isClosing()) {
        stopWatchingAnswer();
        return;
    }
    const char* current = webkit_web_view_get_uri(m_view);
    std::string uri = current ? current : "";
    bool isPost = false;
    if (auto pending = std::exchange(m_pendingNavigation, std::nullopt); pending && event != WEBKIT_LOAD_COMMITTED) {
        uri = pending->first;
        isPost = pending->second;
    }
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        // An attempt of ours, the page's button, or the cashier going elsewhere: the pending attempt is moot.
        ++m_loadGeneration;
        cancelRetry();
        m_lastResponse.reset();
        m_isCut = false;
        m_isPost = isPost;
        watchAnswer(uri, m_isPost);
        break;
    case WEBKIT_LOAD_REDIRECTED:
        // An answer: what follows is a new request (with GET after a form, unless the server asked otherwise).
        m_isPost = isPost;
        watchAnswer(uri, m_isPost);
        break;
    case WEBKIT_LOAD_COMMITTED:
        stopWatchingAnswer();
        onCommitted();
        break;
    case WEBKIT_LOAD_FINISHED:
        stopWatchingAnswer();
        break;
    }
}

void OfflinePage::onCommitted()
{
    const char* uri = webkit_web_view_get_uri(m_view);
    WebKitWebResource* resource = webkit_web_view_get_main_resource(m_view);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    const unsigned status = response ? webkit_uri_response_get_status_code(response) : 0;
    // A gateway's error page is the app's own and stays on screen, but the app is not there yet: it is asked for
    // again (with GET, as it came) until another answer comes. A form's answer is never sent for again.
    if (uri && !m_isPost && isGatewayFailure(status) && isHostedAppAddress(uri, m_appUrl)) {
        ++m_failedAttempts;
        std::chrono::seconds wait = retryDelay(m_failedAttempts);
        SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
        const char* retryAfter = headers ? soup_message_headers_get_one(headers, "Retry-After") : nullptr;
        if (retryAfter) {
            if (std::optional<std::chrono::seconds> asked = retryAfterWait(retryAfter, g_get_real_time() / G_USEC_PER_SEC))
                wait = *asked;
        }
        logEvent(LogLevel::Warning, "offline", logUrl(uri) + " answered " + std::to_string(status) + "; next attempt in " + seconds(wait));
        scheduleRetry(wait);
        return;
    }
    // The server answered: the next failure starts the schedule again.
    m_failedAttempts = 0;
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
    if (m_retrySource) {
        logEvent(LogLevel::Info, "offline", "the network came back");
        retry();
    }
}

void OfflinePage::show(OfflineReason reason, const std::string& uri)
{
    cancelRetry();
    if (!isHostedAppAddress(uri, m_appUrl)) {
        // Another site, reached by whatever page sent the window there: named as such, with the way back to the app,
        // and never tried again by the program. The app's own schedule is left as it stands.
        logEvent(LogLevel::Info, "offline", "another site, " + logUrl(uri) + ", could not be reached (" + reasonName(reason) + ")");
        m_ownPages.show(otherSitePageHtml(reason, uri, m_appUrl), uri);
        return;
    }
    ++m_failedAttempts;
    const std::chrono::seconds delay = retryDelay(m_failedAttempts);
    logEvent(LogLevel::Warning, "offline", logUrl(uri) + " could not be reached (" + reasonName(reason) + "); next attempt in " + seconds(delay));
    m_ownPages.show(offlinePageHtml(reason, delay, uri), uri);
    scheduleRetry(delay);
}

void OfflinePage::scheduleRetry(std::chrono::seconds delay)
{
    cancelRetry();
    m_retrySource = g_timeout_add(
        static_cast<guint>(std::chrono::milliseconds(delay).count()),
        +[](gpointer self) noexcept -> gboolean {
            auto* page = static_cast<OfflinePage*>(self);
            page->m_retrySource = 0;
            page->retry();
            return G_SOURCE_REMOVE;
        },
        this);
}

// Reloading the page that stands in for the failed one loads the failed address again, with GET even when a form
// was being sent, and in place of this page in the history. A gateway's page came from a GET and is asked for so.
void OfflinePage::retry()
{
    cancelRetry();
    const char* uri = webkit_web_view_get_uri(m_view);
    logEvent(LogLevel::Info, "offline-attempt", "loading " + logUrl(uri ? uri : "") + " again");
    webkit_web_view_reload(m_view);
}

void OfflinePage::cancelRetry()
{
    if (m_retrySource)
        g_source_remove(std::exchange(m_retrySource, 0));
}

void OfflinePage::watchAnswer(const std::string& uri, bool isPost)
{
    stopWatchingAnswer();
    if (!isHostedAppAddress(uri, m_appUrl))
        return;
    m_loadUri = uri;
    const std::chrono::seconds limit = isPost ? kPostWaitNotice : kGetAnswerLimit;
    m_answerSource = g_timeout_add_seconds(
        guint(limit.count()), +[](gpointer self) noexcept -> gboolean {
            auto* page = static_cast<OfflinePage*>(self);
            page->m_answerSource = 0;
            page->onNoAnswer();
            return G_SOURCE_REMOVE;
        },
        this);
}

void OfflinePage::stopWatchingAnswer()
{
    if (m_answerSource)
        g_source_remove(std::exchange(m_answerSource, 0));
    if (m_bar)
        m_bar->hide(kWaitingText);
}

void OfflinePage::onNoAnswer()
{
    if (m_isPost) {
        logEvent(LogLevel::Info, "waiting", "a form sent to " + logUrl(m_loadUri) + " has had no answer for 15 s");
        if (m_bar)
            m_bar->showUntilHidden(GTK_MESSAGE_INFO, kWaitingText);
        return;
    }
    // The engine would wait for minutes on a server that took the connection, with a white window.
    logEvent(LogLevel::Warning, "stalled", logUrl(m_loadUri) + " has had no answer for 30 s; the load is cut");
    m_isCut = true;
    webkit_web_view_stop_loading(m_view);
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
        }),
            this);
        auto onNotify = +[](GObject*, GParamSpec*, gpointer self) noexcept { static_cast<OfflinePage*>(self)->onNetworkChanged(); };
        g_signal_connect(m_monitor, "notify::network-available", G_CALLBACK(onNotify), this);
        g_signal_connect(m_monitor, "notify::connectivity", G_CALLBACK(onNotify), this);
    }
    return m_network;
}

} // namespace shell

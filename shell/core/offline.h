#pragma once
// When the hosted app cannot be reached: which failed loads count, what the cashier is told, when the next attempt
// comes, and the page that says so.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The GLib error domains in which a failed load names a network failure; every other domain (the engine's own
/// cancellations and policy errors among them) is Other.
enum class ErrorDomain { Io,
    Resolver,
    Tls,
    Other };

/// The codes of those domains that matter here, numbered as GLib numbers them (the glue checks each against
/// GLib's own enums at compile time).
namespace error_code {
inline constexpr int kIoCancelled = 19;
inline constexpr int kIoTimedOut = 24;
inline constexpr int kIoHostNotFound = 28;
inline constexpr int kIoPartialInput = 34; // the server closed the connection without answering
inline constexpr int kIoHostUnreachable = 37;
inline constexpr int kIoNetworkUnreachable = 38;
inline constexpr int kIoConnectionRefused = 39;
inline constexpr int kIoProxyFailed = 40;
inline constexpr int kIoConnectionClosed = 44; // reset by the peer, or a broken pipe
inline constexpr int kIoNotConnected = 45;
inline constexpr int kResolverNotFound = 0;
inline constexpr int kResolverTemporaryFailure = 1;
inline constexpr int kResolverInternal = 2;
inline constexpr int kTlsBadCertificate = 2;
inline constexpr int kTlsEof = 6;
} // namespace error_code

struct LoadError {
    ErrorDomain domain = ErrorDomain::Other;
    int code = 0;
};

/// What the page tells the cashier; each has one sentence on the page. ProxyRefused: the shop's proxy could not
/// reach the server (or could not be reached itself); ServerSlow: the server took the connection but did not answer.
enum class OfflineReason { NoInternet,
    ServerNotResponding,
    AddressNotFound,
    BadCertificate,
    ProxyRefused,
    ServerSlow };

/// How a load reached out: straight to the server, or through a proxy (which then makes every connection).
enum class Route { Direct,
    Proxy };

/// The reason to show for a main-frame load that failed with that error, or nothing when the failure is not the
/// network's (a cancelled load, a download taking over, anything the engine reports in its own domains): those
/// keep the engine's handling. When the system says there is no network at all, that is what the cashier is told,
/// unless a certificate was refused (something did answer then). Through a proxy, a connection that could not be
/// made, or a name that could not be found, is the proxy's.
std::optional<OfflineReason> offlineReason(LoadError, bool isNetworkAvailable, Route);

/// How long to wait after the given number of failed attempts in a row (the first failure is 1): 2 s, 4, 8, 16,
/// then every 30 s.
std::chrono::seconds retryDelay(unsigned failedAttempts);

/// What the system's network monitor reports.
struct NetworkStatus {
    bool isAvailable = true;
    bool hasFullConnectivity = true; // the internet, not only the local network
};

/// Whether a change of the network status is worth an attempt at once: a network that appeared, or a local
/// network that reaches the internet again.
bool networkCameBack(NetworkStatus before, NetworkStatus after);

/// Whether a failed address is the hosted app's own: the same origin (scheme, host and port) as the app's URL. Only
/// the app gets the page that says Brenvo cannot be reached, with its attempts again: any page may send the window
/// to another address, and that site being down says nothing about Brenvo.
bool isHostedAppAddress(std::string_view url, std::string_view appUrl);

/// The host of an address as the page names it, with its port when that is not the scheme's default; the whole
/// address when it has no host.
std::string hostOf(std::string_view url);

/// The page shown in place of the hosted app's failed page: the reason's sentence, the seconds until the next
/// attempt, and a "Tentar agora" link to the failed address. The address is the only outside text in it and is
/// escaped.
std::string offlinePageHtml(OfflineReason, std::chrono::seconds nextAttempt, std::string_view failedUrl);

/// The page shown in place of another site's failed page, in the same look: "Não foi possível abrir <host>", the
/// reason's sentence, no attempt, and a "Voltar ao Brenvo" link to the app's URL. The host is escaped.
std::string otherSitePageHtml(OfflineReason, std::string_view failedUrl, std::string_view appUrl);

/// The page shown while the web process of the page keeps ending: "O Brenvo parou de responder", when the next
/// attempt comes, and a "Tentar agora" link to the page's address (escaped).
std::string notRespondingPageHtml(std::chrono::seconds nextAttempt, std::string_view pageUrl);

/// The answers of a gateway that could not reach the server: the app's own error page is shown as it comes, and
/// the address is loaded again on the offline schedule until another answer comes.
bool isGatewayFailure(unsigned status);

/// The wait that a Retry-After header asks for (delta seconds or an HTTP date, `now` in seconds since the epoch),
/// kept between 2 s and 5 min; nullopt when there is none or it cannot be read (the schedule decides then).
std::optional<std::chrono::seconds> retryAfterWait(std::string_view header, std::int64_t now);

/// Text made safe for an HTML attribute value in double quotes or for element content.
std::string escapeHtml(std::string_view);

} // namespace shell

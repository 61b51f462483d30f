#pragma once
// When the hosted app cannot be reached: which failed loads count, what the cashier is told, when the next attempt
// comes, and the page that says so.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The GLib error domains in which a failed load names a network failure; every other domain (the engine's own
/// cancellations and policy errors among them) is Other.
enum class ErrorDomain { Io, Resolver, Tls, Other };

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

/// What the page tells the cashier; each has one sentence on the page.
enum class OfflineReason { NoInternet, ServerNotResponding, AddressNotFound, BadCertificate };

/// The reason to show for a main-frame load that failed with that error, or nothing when the failure is not the
/// network's (a cancelled load, a download taking over, anything the engine reports in its own domains): those
/// keep the engine's handling. When the system says there is no network at all, that is what the cashier is told,
/// unless a certificate was refused (something did answer then).
std::optional<OfflineReason> offlineReason(LoadError, bool isNetworkAvailable);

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

/// Text made safe for an HTML attribute value in double quotes or for element content.
std::string escapeHtml(std::string_view);

} // namespace shell

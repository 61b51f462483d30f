/*
 * Turns a failed page load into a reason to show, a wait before the next attempt and the HTML of
 * the page that tells both. offlineReason maps the error and corrects it by the network's state;
 * offlinePageHtml fills reason, delay and address into the built-in template. Nothing is
 * remembered between calls: the count of failures and the earlier network status come from the
 * caller.
 */
#include "shell/offline.h"

#include "bridge/template.h"
#include "offline_html.h"

#include <array>

namespace shell {

namespace {

// An empty result means that the error is not one of the connection failures told apart here.
std::optional<OfflineReason> reasonOfError(LoadError error)
{
    using namespace error_code;
    switch (error.domain) {
    case ErrorDomain::Resolver:
        // A temporary resolver failure says nothing about whether the name exists, so it counts as
        // a missing connection, not as a wrong address.
        return error.code == kResolverTemporaryFailure ? OfflineReason::NoInternet : OfflineReason::AddressNotFound;
    case ErrorDomain::Tls:
        // A connection closed in the middle of the handshake is the server's failure, not its certificate's.
        return error.code == kTlsEof ? OfflineReason::ServerNotResponding : OfflineReason::BadCertificate;
    case ErrorDomain::Io:
        switch (error.code) {
        case kIoHostNotFound:
            return OfflineReason::AddressNotFound;
        case kIoHostUnreachable:
        case kIoNetworkUnreachable:
            return OfflineReason::NoInternet;
        case kIoConnectionRefused:
        case kIoConnectionClosed:
        case kIoNotConnected:
        case kIoPartialInput:
        case kIoTimedOut:
        case kIoProxyFailed:
            return OfflineReason::ServerNotResponding;
        default:
            return std::nullopt;
        }
    case ErrorDomain::Other:
        return std::nullopt;
    }
    return std::nullopt;
}

// The page selects the sentence by this token (its body's data-reason).
std::string_view reasonToken(OfflineReason reason)
{
    switch (reason) {
    case OfflineReason::NoInternet:
        return "no-internet";
    case OfflineReason::ServerNotResponding:
        return "server-not-responding";
    case OfflineReason::AddressNotFound:
        return "address-not-found";
    case OfflineReason::BadCertificate:
        return "bad-certificate";
    }
    return "server-not-responding";
}

} // namespace

std::optional<OfflineReason> offlineReason(LoadError error, bool isNetworkAvailable)
{
    std::optional<OfflineReason> reason = reasonOfError(error);
    // With the network down, a refused connection or an unknown address is reported as NoInternet.
    // A certificate problem keeps its own reason, and an error without a reason does not gain one.
    if (reason && !isNetworkAvailable && reason != OfflineReason::BadCertificate)
        return OfflineReason::NoInternet;
    return reason;
}

std::chrono::seconds retryDelay(unsigned failedAttempts)
{
    constexpr std::array<std::chrono::seconds, 4> kFirstDelays { std::chrono::seconds(2), std::chrono::seconds(4),
        std::chrono::seconds(8), std::chrono::seconds(16) };
    if (failedAttempts == 0)
        return kFirstDelays.front();
    // The count starts at 1 for the first failure: 1 gives 2 s, 4 gives 16 s, and from 5 on the
    // wait stays at 30 s. Zero is treated like 1.
    if (failedAttempts <= kFirstDelays.size())
        return kFirstDelays[failedAttempts - 1];
    return std::chrono::seconds(30);
}

bool networkCameBack(NetworkStatus before, NetworkStatus after)
{
    if (!after.isAvailable)
        return false;
    // True only on an improvement: from unavailable to available, or from limited to full
    // connectivity while available. An unchanged status gives false, as does a drop from full to
    // limited.
    return !before.isAvailable || (after.hasFullConnectivity && !before.hasFullConnectivity);
}

std::string offlinePageHtml(OfflineReason reason, std::chrono::seconds nextAttempt, std::string_view failedUrl)
{
    // The address goes last: filled earlier, a placeholder's name inside it would be filled too.
    return bridge::fillBuiltInTemplate(config::pages::offline, {
        bridge::rawFill("reason", std::string(reasonToken(reason))),
        bridge::rawFill("retrySeconds", std::to_string(nextAttempt.count())),
        bridge::rawFill("failedUrl", escapeHtml(failedUrl)),
    });
}

std::string escapeHtml(std::string_view text)
{
    // Each input character is looked at once, so the ampersands of the entities written here are
    // not escaped again: "a&b" becomes "a&amp;b". Both kinds of quote are covered, which lets the
    // result stand inside a quoted attribute too.
    std::string out;
    // A lower bound only, since entities make the text longer.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace shell

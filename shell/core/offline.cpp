/*
 * Turns a failed load into a reason, a retry delay and a finished HTML page. The load error is
 * first mapped by domain and code, then corrected for the route and the network state; the reason
 * selects a sentence, and the page builders put it into one shared template. The functions keep no
 * state: the count of failures, the network status and the current time all come from the caller.
 */
#include "shell/core/offline.h"

#include "base/http.h"
#include "base/url.h"
#include "bridge/template.h"
#include "offline_html.h"

#include <algorithm>
#include <array>

namespace shell {

namespace {

// An empty result means that the failure is not the network's, and offlineReason() passes it on
// unchanged. ServerSlow never comes from here, as no error code maps to it.
std::optional<OfflineReason> reasonOfError(LoadError error)
{
    using namespace error_code;
    switch (error.domain) {
    case ErrorDomain::Resolver:
        // Resolver codes other than the temporary failure, the internal error included, count as
        // an address not found.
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
            return OfflineReason::ServerNotResponding;
        case kIoProxyFailed:
            return OfflineReason::ProxyRefused;
        // Cancelled loads end up here too, so stopping a load does not bring up an offline page.
        default:
            return std::nullopt;
        }
    case ErrorDomain::Other:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string_view appSentence(OfflineReason reason)
{
    switch (reason) {
    case OfflineReason::NoInternet:
        return "Este computador está sem internet.";
    case OfflineReason::ServerNotResponding:
        return "O servidor do Brenvo não respondeu.";
    case OfflineReason::AddressNotFound:
        return "O endereço do Brenvo não foi encontrado.";
    case OfflineReason::BadCertificate:
        return "O certificado de segurança do servidor é inválido: fale com o suporte.";
    case OfflineReason::ProxyRefused:
        return "O proxy da loja não alcançou o servidor do Brenvo.";
    case OfflineReason::ServerSlow:
        return "O servidor do Brenvo está demorando para responder.";
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler can warn when a new reason lacks its sentence.
    return "O servidor do Brenvo não respondeu.";
}

std::string_view otherSiteSentence(OfflineReason reason)
{
    switch (reason) {
    case OfflineReason::NoInternet:
        return "Este computador está sem internet.";
    case OfflineReason::ServerNotResponding:
        return "O servidor deste endereço não respondeu.";
    case OfflineReason::AddressNotFound:
        return "Este endereço não foi encontrado.";
    case OfflineReason::BadCertificate:
        return "O certificado de segurança deste endereço é inválido.";
    case OfflineReason::ProxyRefused:
        return "O proxy da loja não alcançou este endereço.";
    case OfflineReason::ServerSlow:
        return "O servidor deste endereço está demorando para responder.";
    }
    return "O servidor deste endereço não respondeu.";
}

// The views point at string literals, which outlive any page; the title and the address may be
// built for the call, so they are owned.
struct PageText {
    std::string title;
    std::string_view sentence;
    std::optional<std::chrono::seconds> nextAttempt;
    std::string buttonUrl;
    std::string_view buttonLabel;
};

// Every outside text is escaped here; the fill is one pass, so a value that spells a placeholder stays as it is.
std::string pageHtml(const PageText& page)
{
    // Empty when no attempt is planned, which leaves both the retry seconds and the countdown
    // sentence of the template blank.
    const std::string seconds = page.nextAttempt ? std::to_string(page.nextAttempt->count()) : std::string();
    return bridge::fillBuiltInTemplate(config::pages::offline,
        {
            bridge::rawFill("title", escapeHtml(page.title)),
            bridge::rawFill("sentence", escapeHtml(page.sentence)),
            bridge::rawFill("retrySeconds", seconds),
            bridge::rawFill("nextAttempt", page.nextAttempt ? "Nova tentativa em " + seconds + " segundos." : std::string()),
            bridge::rawFill("buttonUrl", escapeHtml(page.buttonUrl)),
            bridge::rawFill("buttonLabel", escapeHtml(page.buttonLabel)),
        });
}

} // namespace

std::optional<OfflineReason> offlineReason(LoadError error, bool isNetworkAvailable, Route route)
{
    std::optional<OfflineReason> reason = reasonOfError(error);
    // A refused certificate keeps its reason through a proxy as well. Time-outs and closed
    // connections also stay as mapped, since they are not among the connecting errors below.
    if (route == Route::Proxy && reason && *reason != OfflineReason::BadCertificate) {
        using namespace error_code;
        // The program itself only ever connects to the proxy, and asks it for the name.
        const bool isConnecting = error.domain == ErrorDomain::Resolver
            || (error.domain == ErrorDomain::Io
                && (error.code == kIoConnectionRefused || error.code == kIoHostNotFound || error.code == kIoHostUnreachable));
        if (isConnecting)
            reason = OfflineReason::ProxyRefused;
    }
    // Comes after the proxy step, so that without a network even ProxyRefused becomes NoInternet.
    // An empty reason stays empty: being offline does not turn a cancelled load into a network
    // failure.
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
    // The count starts at 1 and the array at 0: the third failure reads index 2 and waits 8 s,
    // while the fifth is past the array and waits 30 s. A count of 0 is treated like the first
    // failure.
    if (failedAttempts <= kFirstDelays.size())
        return kFirstDelays[failedAttempts - 1];
    return std::chrono::seconds(30);
}

bool networkCameBack(NetworkStatus before, NetworkStatus after)
{
    if (!after.isAvailable)
        return false;
    // Going from the local network to full connectivity counts, and so does a network that appears
    // with local reach only. Two equal reports do not, so repeated notices cause no extra
    // attempts.
    return !before.isAvailable || (after.hasFullConnectivity && !before.hasFullConnectivity);
}

bool isHostedAppAddress(std::string_view url, std::string_view appUrl)
{
    const std::optional<base::Url> address = base::parseUrl(url);
    const std::optional<base::Url> app = base::parseUrl(appUrl);
    // Addresses without a host are turned away before the origins are compared, so two of them can
    // never pass as the same site.
    if (!address || !app || !address->hasHost || !app->hasHost)
        return false;
    return address->origin() == app->origin();
}

std::string hostOf(std::string_view url)
{
    const std::optional<base::Url> address = base::parseUrl(url);
    // Text that does not parse is returned whole, so the page title still names something.
    if (!address || address->host.empty())
        return std::string(url);
    return address->port ? address->host + ":" + std::to_string(*address->port) : address->host;
}

std::string offlinePageHtml(OfflineReason reason, std::chrono::seconds nextAttempt, std::string_view failedUrl)
{
    return pageHtml({ "Sem conexão com o Brenvo", appSentence(reason), nextAttempt, std::string(failedUrl), "Tentar agora" });
}

std::string otherSitePageHtml(OfflineReason reason, std::string_view failedUrl, std::string_view appUrl)
{
    // No next attempt is given, and the button leads to the app rather than to the failed address.
    return pageHtml({ "Não foi possível abrir " + hostOf(failedUrl), otherSiteSentence(reason), std::nullopt,
        std::string(appUrl), "Voltar ao Brenvo" });
}

std::string notRespondingPageHtml(std::chrono::seconds nextAttempt, std::string_view pageUrl)
{
    return pageHtml({ "O Brenvo parou de responder", "A página parou de funcionar e vai ser aberta de novo.", nextAttempt,
        std::string(pageUrl), "Tentar agora" });
}

bool isGatewayFailure(unsigned status)
{
    // Other server errors, such as 500, are left out: there the answer does not speak of a
    // gateway.
    return status == 502 || status == 503 || status == 504;
}

std::optional<std::chrono::seconds> retryAfterWait(std::string_view header, std::int64_t now)
{
    while (!header.empty() && (header.front() == ' ' || header.front() == '\t'))
        header.remove_prefix(1);
    while (!header.empty() && (header.back() == ' ' || header.back() == '\t'))
        header.remove_suffix(1);
    if (header.empty())
        return std::nullopt;
    std::int64_t wait = 0;
    // Twelve digits at most are read, which cannot overflow 64 bits; the clamp below cuts such a
    // value to 300 anyway.
    if (header.find_first_not_of("0123456789") == std::string_view::npos) {
        // Any number of digits: a huge one is simply a long wait.
        for (char c : header.substr(0, 12))
            wait = wait * 10 + (c - '0');
    } else if (std::optional<std::int64_t> date = base::parseHttpDate(header)) {
        // A date already past gives a negative wait, which the clamp raises to 2 s.
        wait = *date - now;
    } else {
        return std::nullopt;
    }
    // "120" stays 120, "0" becomes 2 and "86400" becomes 300.
    return std::chrono::seconds(std::clamp<std::int64_t>(wait, 2, 300));
}

std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands of the entities written here are not escaped
    // again. Text that is already escaped does get escaped twice: "&lt;" becomes "&amp;lt;".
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

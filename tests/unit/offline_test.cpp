#include "shell/core/offline.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using shell::ErrorDomain;
using shell::OfflineReason;
using namespace shell::error_code;

TEST(Offline, NetworkFailuresGetASentenceAndEverythingElseKeepsTheEngineHandling)
{
    // The engine's own domains, as WebKitGTK numbers them: a cancelled load, a download taking over the frame.
    constexpr int kWebKitNetworkCancelled = 302;
    constexpr int kWebKitPolicyFrameLoadInterrupted = 102;
    const struct {
        ErrorDomain domain;
        int code;
        std::optional<OfflineReason> reason;
    } cases[] = {
        { ErrorDomain::Io, kIoConnectionRefused, OfflineReason::ServerNotResponding },
        { ErrorDomain::Io, kIoConnectionClosed, OfflineReason::ServerNotResponding },
        { ErrorDomain::Io, kIoPartialInput, OfflineReason::ServerNotResponding },
        { ErrorDomain::Io, kIoNotConnected, OfflineReason::ServerNotResponding },
        { ErrorDomain::Io, kIoTimedOut, OfflineReason::ServerNotResponding },
        { ErrorDomain::Io, kIoProxyFailed, OfflineReason::ProxyRefused },
        { ErrorDomain::Io, kIoNetworkUnreachable, OfflineReason::NoInternet },
        { ErrorDomain::Io, kIoHostUnreachable, OfflineReason::NoInternet },
        { ErrorDomain::Io, kIoHostNotFound, OfflineReason::AddressNotFound },
        { ErrorDomain::Resolver, kResolverNotFound, OfflineReason::AddressNotFound },
        { ErrorDomain::Resolver, kResolverInternal, OfflineReason::AddressNotFound },
        { ErrorDomain::Resolver, kResolverTemporaryFailure, OfflineReason::NoInternet },
        { ErrorDomain::Tls, kTlsBadCertificate, OfflineReason::BadCertificate },
        { ErrorDomain::Tls, 4 /* handshake */, OfflineReason::BadCertificate },
        { ErrorDomain::Tls, kTlsEof, OfflineReason::ServerNotResponding },
        { ErrorDomain::Io, kIoCancelled, std::nullopt },
        { ErrorDomain::Io, 0 /* failed */, std::nullopt },
        { ErrorDomain::Io, 1 /* not found: a file */, std::nullopt },
        { ErrorDomain::Other, kWebKitNetworkCancelled, std::nullopt },
        { ErrorDomain::Other, kWebKitPolicyFrameLoadInterrupted, std::nullopt },
        { ErrorDomain::Other, kIoConnectionRefused, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.domain)) + "/" + std::to_string(c.code));
        EXPECT_EQ(shell::offlineReason({ c.domain, c.code }, true, shell::Route::Direct), c.reason);
    }
}

TEST(Offline, WithoutANetworkTheCashierIsToldSoUnlessACertificateWasRefused)
{
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Io, kIoConnectionRefused }, false, shell::Route::Direct), OfflineReason::NoInternet);
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Resolver, kResolverNotFound }, false, shell::Route::Direct), OfflineReason::NoInternet);
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Tls, kTlsBadCertificate }, false, shell::Route::Direct), OfflineReason::BadCertificate);
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Other, 302 }, false, shell::Route::Direct), std::nullopt);
}

TEST(Offline, AttemptsComeAfter2_4_8_16AndThenEvery30Seconds)
{
    const std::pair<unsigned, long> cases[] = {
        { 0, 2 },
        { 1, 2 },
        { 2, 4 },
        { 3, 8 },
        { 4, 16 },
        { 5, 30 },
        { 6, 30 },
        { 1000, 30 },
        { UINT_MAX, 30 },
    };
    for (const auto& [attempts, seconds] : cases)
        EXPECT_EQ(shell::retryDelay(attempts).count(), seconds) << attempts;
}

TEST(Offline, ANetworkThatComesBackIsWorthAnAttemptAtOnce)
{
    const struct {
        shell::NetworkStatus before, after;
        bool cameBack;
    } cases[] = {
        { { false, false }, { true, true }, true },  // the cable is back
        { { false, false }, { true, false }, true }, // a network, whatever it reaches
        { { true, false }, { true, true }, true },   // the local network reaches the internet again
        { { true, true }, { true, true }, false },   // a route changed, nothing came back
        { { true, false }, { true, false }, false },
        { { true, true }, { true, false }, false },  // lost the internet
        { { true, true }, { false, false }, false }, // lost the network
        { { false, false }, { false, false }, false },
        { { false, false }, { false, true }, false }, // no network says more than any connectivity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before.isAvailable) + std::to_string(c.before.hasFullConnectivity) + " -> " + std::to_string(c.after.isAvailable) + std::to_string(c.after.hasFullConnectivity));
        EXPECT_EQ(shell::networkCameBack(c.before, c.after), c.cameBack);
    }
}

TEST(Offline, OnlyTheHostedAppsOwnOriginIsTheApp)
{
    const std::string_view app = "https://app.brenvo.com.br/";
    const std::pair<std::string_view, bool> cases[] = {
        { "https://app.brenvo.com.br/", true },
        { "https://app.brenvo.com.br/vendas?caixa=7#total", true },
        { "https://APP.Brenvo.com.br:443/vendas", true },   // case and the default port are not part of an origin
        { "https://user:secret@app.brenvo.com.br/", true }, // nor is the user part
        { "http://app.brenvo.com.br/", false },             // another scheme
        { "https://app.brenvo.com.br:8443/", false },       // another port
        { "https://brenvo.com.br/", false },
        { "https://pagamentos.app.brenvo.com.br/", false }, // a subdomain is another site
        { "https://app.brenvo.com.br.example/", false },
        { "https://127.0.0.1/", false },
        { "about:blank", false },
        { "data:text/html,x", false },
        { "not a url", false },
        { "", false },
    };
    for (const auto& [url, isApp] : cases)
        EXPECT_EQ(shell::isHostedAppAddress(url, app), isApp) << url;
    // The test builds' app on a local port: the same host on another port is another site.
    EXPECT_TRUE(shell::isHostedAppAddress("http://127.0.0.1:5123/x", "http://127.0.0.1:5123/"));
    EXPECT_FALSE(shell::isHostedAppAddress("http://127.0.0.1:5124/", "http://127.0.0.1:5123/"));
    EXPECT_FALSE(shell::isHostedAppAddress("http://localhost:5123/", "http://127.0.0.1:5123/"));
}

TEST(Offline, TheHostIsNamedWithItsPortWhenItIsNotTheDefault)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        { "https://loja.example/x?y", "loja.example" },
        { "https://Loja.Example:443/", "loja.example" },
        { "http://127.0.0.1:8081/", "127.0.0.1:8081" },
        { "http://[::1]:8081/", "[::1]:8081" },
        { "data:text/html,x", "data:text/html,x" },
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(shell::hostOf(url), host) << url;
}

TEST(Offline, TheAppsPageNamesItsReasonTheNextAttemptAndTheFailedAddress)
{
    const std::pair<OfflineReason, std::string> cases[] = {
        { OfflineReason::NoInternet, "Este computador está sem internet." },
        { OfflineReason::ServerNotResponding, "O servidor do Brenvo não respondeu." },
        { OfflineReason::AddressNotFound, "O endereço do Brenvo não foi encontrado." },
        { OfflineReason::BadCertificate, "O certificado de segurança do servidor é inválido: fale com o suporte." },
    };
    for (const auto& [reason, sentence] : cases) {
        SCOPED_TRACE(sentence);
        const std::string page = shell::offlinePageHtml(reason, std::chrono::seconds(16), "https://app.brenvo.com.br/vendas");
        EXPECT_NE(page.find("<h1>Sem conexão com o Brenvo</h1>"), std::string::npos);
        EXPECT_NE(page.find("<p class=\"reason\">" + sentence + "</p>"), std::string::npos);
        EXPECT_NE(page.find("data-seconds=\"16\">Nova tentativa em 16 segundos.</p>"), std::string::npos);
        EXPECT_NE(page.find("href=\"https://app.brenvo.com.br/vendas\">Tentar agora</a>"), std::string::npos);
        EXPECT_EQ(page.find("__RAW_"), std::string::npos);
    }
}

TEST(Offline, AnotherSitesPageNamesItsHostAndLeadsBackToTheAppWithoutAttempts)
{
    const std::pair<OfflineReason, std::string> cases[] = {
        { OfflineReason::NoInternet, "Este computador está sem internet." },
        { OfflineReason::ServerNotResponding, "O servidor deste endereço não respondeu." },
        { OfflineReason::AddressNotFound, "Este endereço não foi encontrado." },
        { OfflineReason::BadCertificate, "O certificado de segurança deste endereço é inválido." },
    };
    for (const auto& [reason, sentence] : cases) {
        SCOPED_TRACE(sentence);
        const std::string page = shell::otherSitePageHtml(reason, "http://loja.example:8081/promo", "https://app.brenvo.com.br/");
        EXPECT_NE(page.find("<title>Não foi possível abrir loja.example:8081</title>"), std::string::npos);
        EXPECT_NE(page.find("<h1>Não foi possível abrir loja.example:8081</h1>"), std::string::npos);
        EXPECT_NE(page.find("<p class=\"reason\">" + sentence + "</p>"), std::string::npos);
        // No count, so the page's script starts none; the failed address appears nowhere but in the title.
        EXPECT_NE(page.find("data-seconds=\"\"></p>"), std::string::npos);
        EXPECT_NE(page.find("href=\"https://app.brenvo.com.br/\">Voltar ao Brenvo</a>"), std::string::npos);
        EXPECT_EQ(page.find("/promo"), std::string::npos);
        EXPECT_EQ(page.find("Brenvo não"), std::string::npos);
    }
}

// Outside text cannot add markup or pull a placeholder in, whether it reaches the page as the failed address or as a
// host. A WHATWG host holds none of <>"' and the engine parses the address before it fails, but the escaping does not
// rely on that: an address that is not a URL is named whole.
TEST(Offline, OutsideTextCannotChangeThePage)
{
    const std::string hostile = "https://x/\"><script>alert(1)</script>&'__RAW_sentence____RAW_buttonUrl__";
    const std::string escaped = "https://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;&#39;__RAW_sentence____RAW_buttonUrl__";
    const std::string app = shell::offlinePageHtml(OfflineReason::NoInternet, std::chrono::seconds(2), hostile);
    EXPECT_NE(app.find("href=\"" + escaped + "\""), std::string::npos);
    EXPECT_EQ(app.find("alert(1)</script>"), std::string::npos);
    EXPECT_NE(app.find("Este computador está sem internet."), std::string::npos);

    const std::string notAUrl = "<img src=x onerror=alert(1)>__RAW_title__";
    const std::string other = shell::otherSitePageHtml(OfflineReason::ServerNotResponding, notAUrl, "https://app/\"'<>");
    EXPECT_NE(other.find("<h1>Não foi possível abrir &lt;img src=x onerror=alert(1)&gt;__RAW_title__</h1>"), std::string::npos);
    EXPECT_NE(other.find("href=\"https://app/&quot;&#39;&lt;&gt;\""), std::string::npos);
    EXPECT_EQ(other.find("<img"), std::string::npos);
}

} // namespace

TEST(Offline, ThroughAProxyAConnectionThatCannotBeMadeIsTheProxys)
{
    using shell::Route;
    const struct {
        ErrorDomain domain;
        int code;
        OfflineReason reason;
    } cases[] = {
        { ErrorDomain::Io, kIoConnectionRefused, OfflineReason::ProxyRefused },
        { ErrorDomain::Io, kIoHostNotFound, OfflineReason::ProxyRefused },
        { ErrorDomain::Resolver, kResolverNotFound, OfflineReason::ProxyRefused },
        { ErrorDomain::Io, kIoHostUnreachable, OfflineReason::ProxyRefused },
        // Through the tunnel: the server's own doing.
        { ErrorDomain::Io, kIoConnectionClosed, OfflineReason::ServerNotResponding },
        { ErrorDomain::Tls, kTlsBadCertificate, OfflineReason::BadCertificate },
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::offlineReason({ c.domain, c.code }, true, Route::Proxy), c.reason) << c.code;
    // No network at all says more than any proxy.
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Io, kIoConnectionRefused }, false, Route::Proxy), OfflineReason::NoInternet);
}

TEST(Offline, AGatewayFailureIsTriedAgainWhenTheServerAsks)
{
    for (unsigned status : { 502u, 503u, 504u })
        EXPECT_TRUE(shell::isGatewayFailure(status)) << status;
    for (unsigned status : { 200u, 404u, 500u, 501u, 505u, 429u })
        EXPECT_FALSE(shell::isGatewayFailure(status)) << status;

    // 2026-01-01 00:00:00 GMT.
    constexpr std::int64_t now = 1767225600;
    const std::pair<std::string_view, std::optional<long>> cases[] = {
        { "120", 120 },
        { " 20 ", 20 },
        { "0", 2 },       // never sooner than 2 s
        { "86400", 300 }, // never later than 5 min
        { "99999999999999999999", 300 },
        { "Thu, 01 Jan 2026 00:01:00 GMT", 60 },
        { "Wed, 31 Dec 2025 23:00:00 GMT", 2 }, // a date gone by
        { "", std::nullopt },
        { "-5", std::nullopt },
        { "1.5", std::nullopt },
        { "soon", std::nullopt },
        { "Thu, 01 Jan 2026 00:01:00 UTC", std::nullopt },
    };
    for (const auto& [header, seconds] : cases) {
        const std::optional<std::chrono::seconds> wait = shell::retryAfterWait(header, now);
        EXPECT_EQ(wait ? std::optional<long>(wait->count()) : std::nullopt, seconds) << header;
    }
}

TEST(Offline, TheNotRespondingPageNamesTheNextAttemptAndTheAddress)
{
    const std::string html = shell::notRespondingPageHtml(std::chrono::seconds(8), "https://app.brenvo.com.br/venda?x=\"<b>");
    EXPECT_NE(html.find("<h1>O Brenvo parou de responder</h1>"), std::string::npos);
    EXPECT_NE(html.find("data-seconds=\"8\""), std::string::npos);
    EXPECT_NE(html.find("href=\"https://app.brenvo.com.br/venda?x=&quot;&lt;b&gt;\""), std::string::npos);
    EXPECT_NE(html.find(">Tentar agora<"), std::string::npos);
}

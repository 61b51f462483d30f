#include "shell/offline.h"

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
        { ErrorDomain::Io, kIoProxyFailed, OfflineReason::ServerNotResponding },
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
        EXPECT_EQ(shell::offlineReason({ c.domain, c.code }, true), c.reason);
    }
}

TEST(Offline, WithoutANetworkTheCashierIsToldSoUnlessACertificateWasRefused)
{
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Io, kIoConnectionRefused }, false), OfflineReason::NoInternet);
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Resolver, kResolverNotFound }, false), OfflineReason::NoInternet);
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Tls, kTlsBadCertificate }, false), OfflineReason::BadCertificate);
    EXPECT_EQ(shell::offlineReason({ ErrorDomain::Other, 302 }, false), std::nullopt);
}

TEST(Offline, AttemptsComeAfter2_4_8_16AndThenEvery30Seconds)
{
    const std::pair<unsigned, long> cases[] = {
        { 0, 2 }, { 1, 2 }, { 2, 4 }, { 3, 8 }, { 4, 16 }, { 5, 30 }, { 6, 30 }, { 1000, 30 }, { UINT_MAX, 30 },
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
        { { false, false }, { true, true }, true },   // the cable is back
        { { false, false }, { true, false }, true },  // a network, whatever it reaches
        { { true, false }, { true, true }, true },    // the local network reaches the internet again
        { { true, true }, { true, true }, false },    // a route changed, nothing came back
        { { true, false }, { true, false }, false },
        { { true, true }, { true, false }, false },   // lost the internet
        { { true, true }, { false, false }, false },  // lost the network
        { { false, false }, { false, false }, false },
        { { false, false }, { false, true }, false }, // no network says more than any connectivity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before.isAvailable) + std::to_string(c.before.hasFullConnectivity) + " -> " +
            std::to_string(c.after.isAvailable) + std::to_string(c.after.hasFullConnectivity));
        EXPECT_EQ(shell::networkCameBack(c.before, c.after), c.cameBack);
    }
}

TEST(Offline, ThePageNamesItsReasonAndTheNextAttempt)
{
    const std::string page = shell::offlinePageHtml(OfflineReason::BadCertificate, std::chrono::seconds(16), "https://app.brenvo.com.br/vendas");
    EXPECT_NE(page.find("data-seconds=\"16\""), std::string::npos);
    EXPECT_NE(page.find("href=\"https://app.brenvo.com.br/vendas\""), std::string::npos);
    EXPECT_EQ(page.find("__RAW_"), std::string::npos);
}

TEST(Offline, EveryReasonShowsItsOwnSentence)
{
    const std::pair<OfflineReason, std::string> cases[] = {
        { OfflineReason::NoInternet, "no-internet" },
        { OfflineReason::ServerNotResponding, "server-not-responding" },
        { OfflineReason::AddressNotFound, "address-not-found" },
        { OfflineReason::BadCertificate, "bad-certificate" },
    };
    for (const auto& [reason, token] : cases) {
        SCOPED_TRACE(token);
        const std::string page = shell::offlinePageHtml(reason, std::chrono::seconds(2), "http://127.0.0.1/");
        // The body names the reason, the style shows the sentence of that name, and the sentence is there.
        EXPECT_NE(page.find("<body data-reason=\"" + token + "\">"), std::string::npos);
        EXPECT_NE(page.find("[data-reason=" + token + "] ." + token), std::string::npos);
        EXPECT_NE(page.find("<p class=\"reason " + token + "\">"), std::string::npos);
    }
}

TEST(Offline, TheFailedAddressCannotChangeThePage)
{
    const std::string hostile = "https://x/\"><script>alert(1)</script>&'__RAW_reason____RAW_failedUrl__";
    const std::string page = shell::offlinePageHtml(OfflineReason::NoInternet, std::chrono::seconds(2), hostile);
    EXPECT_NE(page.find("href=\"https://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;&#39;__RAW_reason____RAW_failedUrl__\""),
        std::string::npos);
    EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
    EXPECT_NE(page.find("data-reason=\"no-internet\""), std::string::npos);
}

} // namespace

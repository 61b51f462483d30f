#include "shell/core/silent_print_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using shell::PrintSource;
using shell::SilentPrintGate;

constexpr const char* kApp = "https://app.brenvo.com.br";

TEST(SilentPrintGate, OnlyARequestThatTheAppsTopPageAnnouncedIsTheApps)
{
    struct Case {
        const char* name;
        std::optional<std::string> announced; // nullopt: no announcement (a frame's print())
        std::string topUri;
        PrintSource expected;
    };
    const Case cases[] = {
        { "the app's top page", kApp, "https://app.brenvo.com.br/caixa?venda=12#fim", PrintSource::AppTopPage },
        { "a frame: nobody announced", std::nullopt, "https://app.brenvo.com.br/caixa", PrintSource::Other },
        { "another origin's top page", "https://outro.example", "https://outro.example/", PrintSource::Other },
        { "same host, other scheme", "http://app.brenvo.com.br", "http://app.brenvo.com.br/", PrintSource::Other },
        { "same host, other port", "https://app.brenvo.com.br:8443", "https://app.brenvo.com.br:8443/", PrintSource::Other },
        { "a subdomain", "https://x.app.brenvo.com.br", "https://x.app.brenvo.com.br/", PrintSource::Other },
        // The app announced, but the view went elsewhere before the request came.
        { "announced, then navigated", kApp, "https://outro.example/", PrintSource::Other },
        { "an opaque origin", "null", "about:blank", PrintSource::Other },
        { "no URI", kApp, "", PrintSource::Other },
    };
    for (const Case& c : cases) {
        SilentPrintGate gate(kApp);
        if (c.announced)
            gate.onAnnounced(*c.announced, 0);
        EXPECT_EQ(gate.takeRequest(c.topUri, 0), c.expected) << c.name;
    }
}

TEST(SilentPrintGate, AnAnnouncementServesOneRequestOfTheSameDocument)
{
    SilentPrintGate gate(kApp);
    gate.onAnnounced(kApp, 0);
    EXPECT_EQ(gate.takeRequest("https://app.brenvo.com.br/", 0), PrintSource::AppTopPage);
    // The next request (a frame's, right after) finds none left.
    EXPECT_EQ(gate.takeRequest("https://app.brenvo.com.br/", 0), PrintSource::Other);

    gate.onAnnounced(kApp, 0);
    gate.onNavigated();
    EXPECT_EQ(gate.takeRequest("https://app.brenvo.com.br/", 0), PrintSource::Other);

    // Announcements do not pile up: two, then two requests, is one of the app's.
    gate.onAnnounced(kApp, 0);
    gate.onAnnounced(kApp, 0);
    EXPECT_EQ(gate.takeRequest("https://app.brenvo.com.br/", 0), PrintSource::AppTopPage);
    EXPECT_EQ(gate.takeRequest("https://app.brenvo.com.br/", 0), PrintSource::Other);
}

TEST(SilentPrintGate, AnAnnouncementIsForARequestThatComesWithinAMoment)
{
    SilentPrintGate gate(kApp);
    gate.onAnnounced(kApp, 0);
    EXPECT_TRUE(gate.isAnnounced(SilentPrintGate::kAnnouncementUs - 1));
    EXPECT_FALSE(gate.isAnnounced(SilentPrintGate::kAnnouncementUs));
    // One left over, from a request that was decided without it, is nobody's a second later.
    EXPECT_EQ(gate.takeRequest("https://app.brenvo.com.br/", SilentPrintGate::kAnnouncementUs), PrintSource::Other);
}

TEST(SilentPrintGate, AtMostThreeJobsStartInAnyTenSeconds)
{
    constexpr std::int64_t s = 1'000'000;
    SilentPrintGate gate(kApp);
    EXPECT_TRUE(gate.tryStartJob(0));
    EXPECT_TRUE(gate.tryStartJob(1 * s));
    EXPECT_TRUE(gate.tryStartJob(2 * s));
    EXPECT_FALSE(gate.tryStartJob(3 * s));
    // A refused one is not counted: at ten seconds after the first, one more may start, and then none again until
    // ten seconds after the second.
    EXPECT_FALSE(gate.tryStartJob(10 * s - 1));
    EXPECT_TRUE(gate.tryStartJob(10 * s));
    EXPECT_FALSE(gate.tryStartJob(11 * s - 1));
    EXPECT_TRUE(gate.tryStartJob(11 * s));
    EXPECT_TRUE(gate.tryStartJob(12 * s));
    EXPECT_FALSE(gate.tryStartJob(12 * s));
    EXPECT_TRUE(gate.tryStartJob(60 * s));
}

} // namespace

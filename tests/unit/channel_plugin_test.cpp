#include "bridge/channel_plugin.h"

#include <gtest/gtest.h>

namespace {

using bridge::InvokeResponse;

TEST(ChannelPlugin, FetchAnswers)
{
    auto cache = std::make_shared<bridge::ChannelDataCache>();
    bridge::ChannelPlugin plugin(cache);
    EXPECT_EQ(plugin.name(), "__QUARN_CHANNEL__");
    cache->park(std::string("{\"big\":true}"));
    cache->park(bridge::RawBytes { 9, 8 });

    auto fetch = [&](std::optional<std::string> id, std::string_view command = "fetch") -> std::optional<InvokeResponse> {
        bridge::InvokeRequest request;
        if (id)
            request.headers.push_back({ "Quarn-Channel-Id", *id });
        std::optional<InvokeResponse> answer;
        bridge::InvokeResolver resolve = [&](InvokeResponse response) { answer = std::move(response); };
        if (!plugin.invoke(command, request, resolve))
            return std::nullopt;
        return answer;
    };
    auto errorOf = [](const std::optional<InvokeResponse>& answer) {
        return answer && answer->kind == InvokeResponse::Kind::Error ? answer->error.get<std::string>() : std::string("(not an error)");
    };

    EXPECT_EQ(errorOf(fetch(std::nullopt)), "missing channel id header");
    EXPECT_EQ(errorOf(fetch("abc")), "missing channel id header");
    EXPECT_EQ(errorOf(fetch("7")), "data not found");

    auto json = fetch("+0");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->kind, InvokeResponse::Kind::OkJson);
    EXPECT_EQ(json->json, "{\"big\":true}");
    EXPECT_EQ(errorOf(fetch("0")), "data not found");

    auto raw = fetch("1");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->kind, InvokeResponse::Kind::OkRaw);
    EXPECT_EQ(raw->bytes, (bridge::RawBytes { 9, 8 }));

    EXPECT_FALSE(fetch("1", "other")) << "other commands are left to the router's not-found answer";
}

} // namespace

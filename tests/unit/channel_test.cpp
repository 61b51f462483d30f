#include "bridge/channel.h"

#include "script_runner.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// A fetch of the parked payload with that identifier, as the page's invoke receives it.
json fetchCall(std::uint32_t dataId)
{
    return { "invoke", "plugin:__QUARN_CHANNEL__|fetch", nullptr, { { "headers", { { "Quarn-Channel-Id", std::to_string(dataId) } } } } };
}

json buffer(std::size_t size, std::uint8_t byte)
{
    return { { "buffer", std::vector<int>(size, byte) } };
}

struct Scripts {
    bridge::ScriptSink sink()
    {
        return [this](std::string script) { list.push_back(std::move(script)); };
    }
    std::vector<std::string> list;
};

std::string jsonOfSize(std::size_t size)
{
    return "\"" + std::string(size - 2, 'a') + "\"";
}

TEST(CallbackChannel, SmallValuesGoIntoTheScriptLargeOnesThroughTheCache)
{
    auto cache = std::make_shared<bridge::ChannelDataCache>();
    Scripts scripts;
    bridge::CallbackChannel channel(9, cache, scripts.sink());

    std::string direct = jsonOfSize(8191);
    channel.sendJson(direct);
    channel.sendJson(jsonOfSize(8192));
    channel.sendRaw(bridge::RawBytes(1023, 7));
    channel.sendRaw(bridge::RawBytes(1024, 7));
    ASSERT_EQ(scripts.list.size(), 4u);
    // What the page sees: the small values handed to the callback at once, the large ones fetched by their data
    // identifier first.
    unit_test::ScriptRunner page;
    EXPECT_EQ(page.callsOf(scripts.list[0]), json::array({ { "runCallback", 9, json::parse(direct) } }));
    EXPECT_EQ(page.callsOf(scripts.list[1]), json::array({ fetchCall(0), { "runCallback", 9, "fetched" } }));
    EXPECT_EQ(page.callsOf(scripts.list[2]), json::array({ { "runCallback", 9, buffer(1023, 7) } }));
    EXPECT_EQ(page.callsOf(scripts.list[3]), json::array({ fetchCall(1), { "runCallback", 9, "fetched" } }));

    // The parked payloads keep their kind: JSON as text, bytes as bytes.
    EXPECT_EQ(std::get<std::string>(*cache->take(0)), jsonOfSize(8192));
    EXPECT_EQ(std::get<bridge::RawBytes>(*cache->take(1)), bridge::RawBytes(1024, 7));
    EXPECT_EQ(cache->size(), 0u);
}

TEST(PageChannel, NumbersItsMessagesAndEndsOnRelease)
{
    auto cache = std::make_shared<bridge::ChannelDataCache>();
    Scripts scripts;
    {
        bridge::PageChannel channel(4, cache, scripts.sink());
        channel.sendJson("{\"a\":1}");
        channel.sendRaw({ 1, 2 });
        channel.sendJson(jsonOfSize(8192));
    } // released here
    ASSERT_EQ(scripts.list.size(), 4u);
    unit_test::ScriptRunner page;
    for (const std::string& script : scripts.list)
        page.run(script);
    EXPECT_EQ(page.takeCalls(), json::array({
                                    { "runCallback", 4, { { "message", { { "a", 1 } } }, { "index", 0 } } },
                                    { "runCallback", 4, { { "message", { { "buffer", { 1, 2 } } } }, { "index", 1 } } },
                                    fetchCall(0),
                                    { "runCallback", 4, { { "message", "fetched" }, { "index", 2 } } },
                                    { "runCallback", 4, { { "end", true }, { "index", 3 } } },
                                }));

    // An explicit release sends the end marker once; the destructor does not repeat it.
    Scripts once;
    {
        bridge::PageChannel channel(5, cache, once.sink());
        channel.release();
        channel.release();
    }
    ASSERT_EQ(once.list.size(), 1u);
    EXPECT_EQ(page.callsOf(once.list[0]), json::array({ { "runCallback", 5, { { "end", true }, { "index", 0 } } } }));
}

TEST(ChannelDataCache, IdentifiersCountFromZeroAndPayloadsAreTakenOnce)
{
    bridge::ChannelDataCache cache;
    EXPECT_EQ(cache.park(std::string("1")), 0u);
    EXPECT_EQ(cache.park(std::string("2")), 1u);
    EXPECT_EQ(cache.park(bridge::RawBytes { 3 }), 2u);
    EXPECT_EQ(std::get<std::string>(*cache.take(1)), "2");
    EXPECT_FALSE(cache.take(1));
    EXPECT_FALSE(cache.take(99));
    EXPECT_EQ(cache.park(std::string("4")), 3u); // taking does not reuse identifiers
    EXPECT_EQ(cache.size(), 3u);
}

TEST(ChannelId, HeaderAndArgumentForms)
{
    const std::pair<std::optional<std::string>, std::optional<std::uint32_t>> headers[] = {
        { "5", 5u },
        { "+5", 5u },
        { "0", 0u },
        { "4294967295", 4294967295u },
        { std::nullopt, std::nullopt },
        { "abc", std::nullopt },
        { "-1", std::nullopt },
        { "4294967296", std::nullopt },
        { "", std::nullopt },
        { "+", std::nullopt },
        { "5 ", std::nullopt },
        { "\xD9\xA5", std::nullopt }, // an Arabic-Indic digit five
    };
    for (const auto& [value, expected] : headers) {
        std::vector<bridge::Header> list;
        if (value)
            list.push_back({ "quarn-channel-id", *value });
        EXPECT_EQ(bridge::channelIdFromHeaders(list), expected) << value.value_or("(absent)");
    }

    EXPECT_EQ(std::get<std::uint32_t>(bridge::parseChannelArgument("__CHANNEL__:17")), 17u);
    EXPECT_EQ(std::get<bridge::ProtocolError>(bridge::parseChannelArgument("17")).message, "invalid channel string");
    EXPECT_EQ(std::get<bridge::ProtocolError>(bridge::parseChannelArgument("__CHANNEL__:x")).message, "invalid channel ID");
    EXPECT_EQ(std::get<bridge::ProtocolError>(bridge::parseChannelArgument("__CHANNEL__:4294967296")).message, "invalid channel ID");
}

} // namespace

#include "bridge/channel.h"
#include "bridge/channel_plugin.h"
#include "bridge/event_listeners.h"

#include <gtest/gtest.h>

namespace {

using bridge::InvokeResponse;

struct Scripts {
    bridge::ScriptSink sink() { return [this](std::string script) { list.push_back(std::move(script)); }; }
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
    EXPECT_EQ(scripts.list[0], "window.__QUARN_INTERNALS__.runCallback(9, " + direct + ")");
    EXPECT_EQ(scripts.list[1],
        "window.__QUARN_INTERNALS__.invoke('plugin:__QUARN_CHANNEL__|fetch', null, { headers: { 'Quarn-Channel-Id': '0' } })"
        ".then((response) => window.__QUARN_INTERNALS__.runCallback(9, response)).catch(console.error)");
    EXPECT_TRUE(scripts.list[2].starts_with("window.__QUARN_INTERNALS__.runCallback(9, new Uint8Array([7,7,")) << scripts.list[2].substr(0, 80);
    EXPECT_TRUE(scripts.list[2].ends_with(",7]).buffer)"));
    EXPECT_EQ(scripts.list[3], bridge::callbackFetchScript(1, 9));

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
    EXPECT_EQ(scripts.list[0], "window.__QUARN_INTERNALS__.runCallback(4, { message: {\"a\":1}, index: 0 })");
    EXPECT_EQ(scripts.list[1], "window.__QUARN_INTERNALS__.runCallback(4, { message: new Uint8Array([1,2]).buffer, index: 1 })");
    EXPECT_EQ(scripts.list[2],
        "window.__QUARN_INTERNALS__.invoke('plugin:__QUARN_CHANNEL__|fetch', null, { headers: { 'Quarn-Channel-Id': '0' } })"
        ".then((response) => window.__QUARN_INTERNALS__.runCallback(4, { message: response, index: 2 })).catch(console.error)");
    EXPECT_EQ(scripts.list[3], "window.__QUARN_INTERNALS__.runCallback(4, { end: true, index: 3})");

    // An explicit release sends the end marker once; the destructor does not repeat it.
    Scripts once;
    {
        bridge::PageChannel channel(5, cache, once.sink());
        channel.release();
        channel.release();
    }
    EXPECT_EQ(once.list, (std::vector<std::string> { "window.__QUARN_INTERNALS__.runCallback(5, { end: true, index: 0})" }));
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

TEST(EventScope, ReachesTheTargetsOfItsKind)
{
    using Kind = bridge::EventTarget::Kind;
    using Scope = bridge::EventScope::Kind;
    struct Case {
        Scope scope;
        Kind target;
        const char* label;
        bool reaches;
    };
    const Case cases[] = {
        { Scope::All, Kind::Any, "", true },
        { Scope::All, Kind::Webview, "other", true },
        { Scope::WindowTarget, Kind::Window, "main", true },
        { Scope::WindowTarget, Kind::WebviewWindow, "main", true },
        { Scope::WindowTarget, Kind::Webview, "main", false },
        { Scope::WindowTarget, Kind::AnyLabel, "main", false },
        { Scope::WindowTarget, Kind::Any, "", false },
        { Scope::WindowTarget, Kind::Window, "other", false },
        { Scope::Labelled, Kind::Window, "main", true },
        { Scope::Labelled, Kind::Webview, "main", true },
        { Scope::Labelled, Kind::AnyLabel, "main", true },
        { Scope::Labelled, Kind::WebviewWindow, "main", true },
        { Scope::Labelled, Kind::Webview, "other", false },
        { Scope::Labelled, Kind::Any, "", false },
        { Scope::Labelled, Kind::App, "", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bridge::scopeReaches({ c.scope, "main" }, { c.target, c.label }), c.reaches)
            << static_cast<int>(c.scope) << " -> " << static_cast<int>(c.target) << " " << c.label;
    }
}

TEST(EventListeners, DeliverOnlyToWebviewsThatListen)
{
    using Kind = bridge::EventTarget::Kind;
    bridge::EventListeners listeners;
    auto resize = listeners.listen("main", "quarn://resize", { Kind::WebviewWindow, "main" });
    auto resizeAgain = listeners.listen("main", "quarn://resize", { Kind::Window, "main" });
    listeners.listen("second", "quarn://resize", { Kind::Window, "second" });
    listeners.listen("second", "quarn://window-created", { Kind::Any, "" });

    std::vector<std::pair<std::string, std::string>> evaluated;
    auto evaluate = [&](const std::string& label, std::string script) { evaluated.emplace_back(label, std::move(script)); };

    listeners.deliver({ "quarn://resize", { { "width", 10 }, { "height", 20 } }, { bridge::EventScope::Kind::WindowTarget, "main" } }, evaluate);
    ASSERT_EQ(evaluated.size(), 1u);
    EXPECT_EQ(evaluated[0].first, "main");
    EXPECT_EQ(evaluated[0].second, "window.__internal_unstable_listeners_function_id__({event: \"quarn://resize\", payload: "
                                   "{\"height\":20,\"width\":10}}, ["
            + std::to_string(resize) + "," + std::to_string(resizeAgain) + "])");

    evaluated.clear();
    listeners.deliver({ "quarn://window-created", { { "label", "main" } }, {} }, evaluate);
    ASSERT_EQ(evaluated.size(), 1u);
    EXPECT_EQ(evaluated[0].first, "second");

    // No listener for the event, or none in its scope: nothing is evaluated anywhere.
    evaluated.clear();
    listeners.deliver({ "quarn://move", nullptr, { bridge::EventScope::Kind::WindowTarget, "main" } }, evaluate);
    listeners.deliver({ "quarn://resize", nullptr, { bridge::EventScope::Kind::WindowTarget, "third" } }, evaluate);
    EXPECT_TRUE(evaluated.empty());

    EXPECT_TRUE(listeners.hasListener("quarn://resize", { bridge::EventScope::Kind::WindowTarget, "main" }));
    listeners.unlisten("quarn://resize", resize);
    listeners.unlisten("quarn://resize", resizeAgain);
    EXPECT_FALSE(listeners.hasListener("quarn://resize", { bridge::EventScope::Kind::WindowTarget, "main" }));
    listeners.forgetWebview("second");
    listeners.deliver({ "quarn://window-created", nullptr, {} }, evaluate);
    EXPECT_TRUE(evaluated.empty());

    // Event names and payloads reach the script as JSON, so a hostile name cannot break out of it.
    EXPECT_EQ(bridge::eventDispatchScript({ "a\"); alert(1); (\"", "</script>", {} }, { 1 }),
        "window.__internal_unstable_listeners_function_id__({event: \"a\\\"); alert(1); (\\\"\", payload: \"</script>\"}, [1])");
}

} // namespace

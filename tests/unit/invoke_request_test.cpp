#include "bridge/invoke_request.h"
#include "bridge/json_reader.h"
#include "bridge/media_type.h"
#include "bridge/protocol.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// A body reader of bytes already at hand.
bridge::BodyReader bodyOf(std::vector<std::uint8_t> bytes)
{
    return [bytes = std::move(bytes)] { return bytes; };
}

using bridge::Header;
using bridge::InvokeRequest;
using bridge::ProtocolError;
using bridge::SchemeRequest;

std::vector<std::uint8_t> bytes(std::string_view text)
{
    return { text.begin(), text.end() };
}

// A well-formed request as the page's transport script sends it; each case breaks one thing.
SchemeRequest goodRequest()
{
    SchemeRequest request;
    request.method = "POST";
    request.uri = "ipc://localhost/plugin%3Awindow%7Cset_title";
    request.headers = {
        { "Content-Type", "application/json" },
        { "Quarn-Invoke-Key", "key" },
        { "Origin", "https://app.brenvo.com.br" },
        { "Quarn-Callback", "12" },
        { "Quarn-Error", "13" },
    };
    request.readBody = bodyOf(bytes(R"({"title":"x"})"));
    return request;
}

// The key check of a program whose key is "key"; counts the calls.
struct KeyCheck {
    int calls = 0;
    bridge::InvokeKeyCheck check()
    {
        return [this](std::string_view key) {
            ++calls;
            return key == "key";
        };
    }
};

std::variant<InvokeRequest, ProtocolError, bridge::DroppedRequest> parse(const SchemeRequest& request)
{
    KeyCheck keys;
    return bridge::parseSchemeRequest(request, keys.check());
}

void setHeader(SchemeRequest& request, std::string_view name, std::optional<std::string> value)
{
    std::erase_if(request.headers, [&](const Header& header) { return header.name == name; });
    if (value)
        request.headers.push_back({ std::string(name), *value });
}

std::string errorOf(const SchemeRequest& request)
{
    auto parsed = parse(request);
    if (auto* error = std::get_if<ProtocolError>(&parsed))
        return error->message;
    return std::holds_alternative<bridge::DroppedRequest>(parsed) ? "(dropped)" : "(parsed)";
}

TEST(SchemeRequest, ParsesEveryPartOfAGoodRequest)
{
    auto request = goodRequest();
    request.uri += "?ignored=1";
    auto parsed = parse(request);
    ASSERT_TRUE(std::holds_alternative<InvokeRequest>(parsed)) << errorOf(request);
    const auto& invoke = std::get<InvokeRequest>(parsed);
    EXPECT_EQ(invoke.command, "plugin:window|set_title");
    EXPECT_EQ(invoke.callback, 12u);
    EXPECT_EQ(invoke.error, 13u);
    EXPECT_EQ(invoke.url, "https://app.brenvo.com.br");
    EXPECT_EQ(invoke.invokeKey, "key");
    EXPECT_EQ(std::get<nlohmann::json>(invoke.body), nlohmann::json({ { "title", "x" } }));
    EXPECT_EQ(invoke.headers, request.headers);
}

TEST(SchemeRequest, EveryFailureHasItsTextInOrder)
{
    struct Case {
        const char* what;
        std::string_view header;
        std::optional<std::string> value;
        std::string expected;
    };
    const std::string nonAscii = "caf\xC3\xA9";
    const Case cases[] = {
        { "unparsable content type", "Content-Type", "json", "unknown content type" },
        { "missing key", "Quarn-Invoke-Key", std::nullopt, "missing Quarn-Invoke-Key header" },
        { "non-ASCII key", "Quarn-Invoke-Key", nonAscii, "Quarn invoke key header value must be a string" },
        { "control character in key", "Quarn-Invoke-Key", std::string("a\x01"), "Quarn invoke key header value must be a string" },
        { "missing origin", "Origin", std::nullopt, "missing Origin header" },
        { "non-ASCII origin", "Origin", "https://" + nonAscii, "Origin header value must be a string" },
        { "opaque origin", "Origin", "null", "Origin header is not a valid URL" },
        { "origin without host", "Origin", "https://", "Origin header is not a valid URL" },
        { "missing callback", "Quarn-Callback", std::nullopt, "missing Quarn-Callback header" },
        { "non-ASCII callback", "Quarn-Callback", nonAscii, "Quarn callback header value must be a string" },
        { "callback above u32", "Quarn-Callback", "4294967296", "Quarn callback header value must be a numeric string" },
        { "negative callback", "Quarn-Callback", "-1", "Quarn callback header value must be a numeric string" },
        { "empty callback", "Quarn-Callback", "", "Quarn callback header value must be a numeric string" },
        { "callback with space", "Quarn-Callback", " 7", "Quarn callback header value must be a numeric string" },
        { "missing error", "Quarn-Error", std::nullopt, "missing Quarn-Error header" },
        { "non-ASCII error", "Quarn-Error", nonAscii, "Quarn error header value must be a string" },
        { "error not a number", "Quarn-Error", "x", "Quarn error header value must be a numeric string" },
        { "text body", "Content-Type", "text/plain", "content type text/plain is not implemented" },
        { "text body with charset", "Content-Type", "Text/Plain; charset=UTF-8", "content type text/plain; charset=UTF-8 is not implemented" },
    };
    for (const Case& c : cases) {
        auto request = goodRequest();
        setHeader(request, c.header, c.value);
        EXPECT_EQ(errorOf(request), c.expected) << c.what;
    }

    // The first failure wins: a request missing everything reports the invoke key first.
    SchemeRequest bare;
    bare.method = "POST";
    bare.uri = "ipc://localhost/x";
    EXPECT_EQ(errorOf(bare), "missing Quarn-Invoke-Key header");
}

TEST(SchemeRequest, NumbersAcceptAPlusSign)
{
    auto request = goodRequest();
    setHeader(request, "Quarn-Callback", "+7");
    setHeader(request, "Quarn-Error", "4294967295");
    auto parsed = parse(request);
    ASSERT_TRUE(std::holds_alternative<InvokeRequest>(parsed));
    EXPECT_EQ(std::get<InvokeRequest>(parsed).callback, 7u);
    EXPECT_EQ(std::get<InvokeRequest>(parsed).error, 4294967295u);
}

TEST(SchemeRequest, BodyFollowsTheContentType)
{
    auto empty = goodRequest();
    empty.readBody = nullptr;
    auto parsed = parse(empty);
    ASSERT_TRUE(std::holds_alternative<InvokeRequest>(parsed));
    EXPECT_EQ(std::get<nlohmann::json>(std::get<InvokeRequest>(parsed).body), nlohmann::json::object());

    // No content type, or one that is not visible ASCII, means raw bytes.
    for (const std::optional<std::string>& type : { std::optional<std::string>(), std::optional<std::string>("application/json\x01") }) {
        auto raw = goodRequest();
        setHeader(raw, "Content-Type", type);
        raw.readBody = bodyOf({ 0, 255, 7 });
        auto rawParsed = parse(raw);
        ASSERT_TRUE(std::holds_alternative<InvokeRequest>(rawParsed));
        EXPECT_EQ(std::get<bridge::RawBytes>(std::get<InvokeRequest>(rawParsed).body), (bridge::RawBytes { 0, 255, 7 }));
    }

    auto broken = goodRequest();
    broken.readBody = bodyOf(bytes("{\"a\":\n  tru}"));
    std::string message = errorOf(broken);
    EXPECT_TRUE(message.ends_with(" at line 2 column 6")) << message;
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
}

// The engine can crash reading a body (blob references), so no request reaches the body read without the key; the
// header checks keep their texts and their order whatever key the request brings.
TEST(SchemeRequest, TheBodyIsReadOnlyWithTheRightKey)
{
    struct Case {
        const char* what;
        std::string_view header;
        std::optional<std::string> value;
        std::string expected;
        bool readsBody;
    };
    const Case cases[] = {
        { "right key", "Quarn-Invoke-Key", "key", "(parsed)", true },
        { "wrong key", "Quarn-Invoke-Key", "not-the-key", "(dropped)", false },
        { "wrong key, JSON body", "Content-Type", "application/json", "(dropped)", false },
        { "wrong key, raw body", "Content-Type", std::nullopt, "(dropped)", false },
        { "wrong key, unknown type", "Content-Type", "text/plain", "content type text/plain is not implemented", false },
        { "wrong key, no callback", "Quarn-Callback", std::nullopt, "missing Quarn-Callback header", false },
        { "wrong key, bad origin", "Origin", "null", "Origin header is not a valid URL", false },
        { "no key", "Quarn-Invoke-Key", std::nullopt, "missing Quarn-Invoke-Key header", false },
    };
    for (const Case& c : cases) {
        auto request = goodRequest();
        if (c.header != "Quarn-Invoke-Key")
            setHeader(request, "Quarn-Invoke-Key", "not-the-key");
        setHeader(request, c.header, c.value);
        int reads = 0;
        // A body that would fail to parse: only a request that reads it can be answered with its error.
        request.readBody = [&reads] {
            ++reads;
            return bytes("{\"a\":");
        };
        std::string outcome = errorOf(request);
        if (c.readsBody)
            EXPECT_TRUE(outcome.ends_with(" at line 1 column 6")) << c.what << ": " << outcome;
        else
            EXPECT_EQ(outcome, c.expected) << c.what;
        EXPECT_EQ(reads, c.readsBody ? 1 : 0) << c.what;
    }

    KeyCheck keys;
    auto request = goodRequest();
    setHeader(request, "Quarn-Callback", "x");
    bridge::parseSchemeRequest(request, keys.check());
    EXPECT_EQ(keys.calls, 0) << "a request that fails on its headers is not checked (nor logged) for its key";
}

TEST(SchemeRequest, CommandIsThePercentDecodedPath)
{
    const std::pair<const char*, const char*> cases[] = {
        { "ipc://localhost/plugin%3Awindow%7Cstart_dragging", "plugin:window|start_dragging" },
        { "ipc://localhost/x?y#z", "x" },
        { "ipc://localhost/", "" },
        { "ipc://localhost", "" },
        { "ipc://localhost/a%ZZ%4", "a%ZZ%4" },
        { "ipc://localhost/%FFok", "\xEF\xBF\xBDok" },
    };
    for (const auto& [uri, command] : cases)
        EXPECT_EQ(bridge::commandFromUri(uri), command) << uri;
}

// Posted messages, as the page's transport encodes them.
std::string errorOfMessage(std::string_view text)
{
    auto parsed = bridge::parseIpcMessage(text, "https://app.brenvo.com.br/");
    if (auto* error = std::get_if<ProtocolError>(&parsed))
        return error->message;
    return "(parsed)";
}

TEST(IpcMessage, ReadsObjectAndArrayForms)
{
    auto object = bridge::parseIpcMessage(
        R"({"cmd":"plugin:window|title","callback":1,"error":2,"payload":{"a":[1]},)"
        R"("options":{"headers":{"Quarn-Channel-Id":"5"},"customProtocolIpcBlocked":true},"__QUARN_INVOKE_KEY__":"k","extra":0})",
        "https://app.brenvo.com.br/page");
    ASSERT_TRUE(std::holds_alternative<InvokeRequest>(object));
    const auto& request = std::get<InvokeRequest>(object);
    EXPECT_EQ(request.command, "plugin:window|title");
    EXPECT_EQ(request.callback, 1u);
    EXPECT_EQ(request.error, 2u);
    EXPECT_EQ(std::get<nlohmann::json>(request.body), nlohmann::json::parse(R"({"a":[1]})"));
    EXPECT_EQ(request.invokeKey, "k");
    EXPECT_EQ(request.url, "https://app.brenvo.com.br/page");
    EXPECT_EQ(request.headers, (std::vector<Header> { { "Quarn-Channel-Id", "5" } }));
    EXPECT_TRUE(request.customProtocolIpcBlocked);

    auto array = bridge::parseIpcMessage(R"(["x", 3, 4, null, null, "k"])", "quarn://localhost");
    ASSERT_TRUE(std::holds_alternative<InvokeRequest>(array)) << errorOfMessage(R"(["x", 3, 4, null, null, "k"])");
    EXPECT_EQ(std::get<InvokeRequest>(array).command, "x");
    EXPECT_EQ(std::get<InvokeRequest>(array).callback, 3u);
    EXPECT_TRUE(std::get<InvokeRequest>(array).headers.empty());
    EXPECT_FALSE(std::get<InvokeRequest>(array).customProtocolIpcBlocked);

    // Options may be null or left out.
    for (std::string_view text : { R"({"cmd":"x","callback":1,"error":2,"payload":null,"options":null,"__QUARN_INVOKE_KEY__":"k"})",
             R"({"cmd":"x","callback":1,"error":2,"payload":null,"__QUARN_INVOKE_KEY__":"k"})" })
        EXPECT_EQ(errorOfMessage(text), "(parsed)") << text;
}

// The message transport takes the header values the custom-scheme transport takes: anything a page could send
// with fetch, so CR, LF and NUL only are refused.
TEST(IpcMessage, HeaderValuesFollowTheSchemeTransportsRule)
{
    auto withHeader = [](std::string_view escapedValue) {
        return R"({"cmd":"x","callback":1,"error":2,"payload":null,"options":{"headers":{"X":")" + std::string(escapedValue)
            + R"("}},"__QUARN_INVOKE_KEY__":"k"})";
    };
    for (std::string_view value : { R"(tab\there)", R"(ctl\u0001)", R"(del\u007f)", R"(caf\u00e9)" })
        EXPECT_EQ(errorOfMessage(withHeader(value)), "(parsed)") << value;
    for (std::string_view value : { R"(cr\rhere)", R"(lf\nhere)", R"(nul\u0000here)" })
        EXPECT_TRUE(errorOfMessage(withHeader(value)).starts_with("invalid header `X`")) << value;
}

TEST(IpcMessage, MalformedMessagesHaveTheirTexts)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        { R"({"callback":1,"error":2,"payload":null,"__QUARN_INVOKE_KEY__":"k"})", "missing field `cmd` at line 1 column 66" },
        { R"({"cmd":"x","callback":1,"error":2,"payload":null})", "missing field `__QUARN_INVOKE_KEY__` at line 1 column 49" },
        { R"({"cmd":"x","cmd":"y"})", "duplicate field `cmd` at line 1 column 16" },
        { R"({"cmd":"x","options":{"headers":{},"headers":{}}})", "duplicate field `headers` at line 1 column 44" },
        { R"({"cmd":"x","options":{"headers":{"bad name":"v"}}})", "invalid header `bad name` `v` at line 1 column 48" },
        { R"({"cmd":"x","options":{"headers":{"a":"line\nbreak"}}})", "invalid header `a` `line\nbreak` at line 1 column 51" },
        { R"({"cmd":5})", "invalid type: integer `5`, expected a string at line 1 column 8" },
        { R"({"cmd":"x","callback":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 24" },
        { R"({"cmd":"x","callback":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 32" },
        { R"({"cmd":"x","options":{"customProtocolIpcBlocked":1}})", "invalid type: integer `1`, expected a boolean at line 1 column 50" },
        { R"(["x", 1, 2])", "invalid length 3, expected struct Message with 6 elements at line 1 column 11" },
        { R"("text")", "invalid type: string \"text\", expected struct Message at line 1 column 6" },
        { R"({"cmd":)", "" },
    };
    for (const auto& [text, expected] : cases) {
        std::string message = errorOfMessage(text);
        if (expected.empty())
            EXPECT_TRUE(message.ends_with(" at line 1 column 8")) << text << " -> " << message;
        else
            EXPECT_EQ(message, expected) << text;
    }
}

} // namespace

namespace {

// Every prefix and every one-byte change of valid input either parses or fails with a positioned text; nothing throws.
TEST(IpcMessage, DamagedMessagesFailAsValues)
{
    const std::string valid = R"({"cmd":"plugin:x|y","callback":1,"error":2,"payload":{"a":[1,2.5,"s"]},)"
                              R"("options":{"headers":{"H":"v"},"customProtocolIpcBlocked":false},"__QUARN_INVOKE_KEY__":"k"})";
    const std::string arrayForm = R"(["c",1,2,[true],[{"H":"v"},true],"k"])";
    for (const std::string& base : { valid, arrayForm }) {
        for (std::size_t cut = 0; cut <= base.size(); ++cut) {
            auto parsed = bridge::parseIpcMessage(base.substr(0, cut), "");
            if (cut < base.size()) {
                ASSERT_TRUE(std::holds_alternative<ProtocolError>(parsed)) << cut;
            }
        }
        for (std::size_t at = 0; at < base.size(); ++at) {
            for (char replacement : { '"', '{', '[', ']', '}', ',', ':', '0', '-', 'x', '\\', '\0' }) {
                std::string damaged = base;
                damaged[at] = replacement;
                auto parsed = bridge::parseIpcMessage(damaged, "");
                if (auto* error = std::get_if<ProtocolError>(&parsed)) {
                    ASSERT_NE(error->message.find(" at line "), std::string::npos) << damaged << " -> " << error->message;
                }
            }
        }
    }
}

TEST(SchemeRequest, DamagedJsonBodiesFailAsValues)
{
    const std::string body = R"({"a":[1,{"b":null}],"c":"\u00e9\ud83d\ude00"})";
    for (std::size_t at = 0; at < body.size(); ++at) {
        for (char replacement : { '"', '{', ']', ',', '\\', 'u', '\xff' }) {
            auto request = goodRequest();
            auto damaged = bytes(body);
            damaged[at] = static_cast<std::uint8_t>(replacement);
            request.readBody = bodyOf(std::move(damaged));
            auto parsed = parse(request);
            if (auto* error = std::get_if<ProtocolError>(&parsed)) {
                ASSERT_NE(error->message.find(" at line "), std::string::npos) << error->message;
            }
        }
    }
}

} // namespace

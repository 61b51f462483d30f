/*
 * Checks how an invoke result travels back to the page, either as a script that calls a callback
 * or as a scheme response with headers and body. The script tests compare the generated text and
 * also run it, so both the chosen form and the value that arrives are covered.
 */
#include "bridge/responders.h"

#include "script_runner.h"

#include <gtest/gtest.h>

namespace {

using bridge::InvokeResponse;
using nlohmann::json;

std::string bodyText(const bridge::SchemeResponse& response)
{
    return { response.body.begin(), response.body.end() };
}

TEST(CallbackScript, LargeContainersGoThroughJsonParse)
{
    // Spaces between the brackets are valid JSON whitespace, so the text can have an exact size
    // and still parse.
    auto ofSize = [](std::size_t size, char open, char close) {
        std::string text(size, ' ');
        text.front() = open;
        text.back() = close;
        return text;
    };
    // The two sides of the threshold: 10240 bytes stay literal, 10241 go through JSON.parse.
    std::string at = ofSize(10240, '[', ']');
    std::string above = ofSize(10241, '[', ']');
    EXPECT_EQ(bridge::callbackArgument(at), at);
    EXPECT_TRUE(bridge::callbackArgument(above).starts_with("JSON.parse('["));
    EXPECT_TRUE(bridge::callbackArgument(ofSize(10241, '{', '}')).starts_with("JSON.parse('{"));

    // Strings and other scalars stay literal whatever their length.
    std::string longString = "\"" + std::string(20000, 'x') + "\"";
    EXPECT_EQ(bridge::callbackArgument(longString), longString);

    // Whatever the form, the callback gets the value: backslashes and single quotes survive the literal.
    unit_test::ScriptRunner page;
    // Holds a single quote and an escaped double quote, which both need care inside a
    // single-quoted script string.
    std::string quoted = "[\"it's \\\"" + std::string(10240, 'q') + "\"]";
    EXPECT_TRUE(bridge::callbackArgument(quoted).starts_with("JSON.parse('"));
    for (const std::string& value : { at, above, quoted, longString })
        EXPECT_EQ(page.callsOf(bridge::callbackScript(7, value)), json::array({ { "runCallback", 7, json::parse(value) } }));

    // A form that would reach the engines' limit falls back to the JSON text (the limit is a parameter for the test).
    std::string form = "JSON.parse('" + above + "')";
    // The form must be strictly shorter than the limit. It has 12 + 10241 + 2 = 10255 characters,
    // so a limit of 10256 allows it and 10255 does not.
    EXPECT_EQ(bridge::callbackArgument(above, form.size() + 1), form);
    EXPECT_EQ(bridge::callbackArgument(above, form.size()), above);
    EXPECT_EQ(bridge::kJsonParseFormLimit, 1073741822u);
}

TEST(SchemeResponder, EncodesEachKindOfAnswer)
{
    auto ok = bridge::schemeResponseFor(InvokeResponse::okJson("{\"a\":1}"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.headers, (std::vector<bridge::Header> { { "Quarn-Response", "ok" }, { "Content-Type", "application/json" } }));
    EXPECT_EQ(bodyText(ok), "{\"a\":1}");

    auto raw = bridge::schemeResponseFor(InvokeResponse::okRaw({ 0, 1 }));
    EXPECT_EQ(*bridge::findHeader(raw.headers, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(raw.body, (std::vector<std::uint8_t> { 0, 1 }));

    auto error = bridge::schemeResponseFor(InvokeResponse::fail("plugin x not found"));
    // A failed command still answers 200; the Quarn-Response header tells it apart.
    EXPECT_EQ(error.status, 200);
    EXPECT_EQ(*bridge::findHeader(error.headers, "Quarn-Response"), "error");
    // The message is sent as a JSON string, hence the quotes.
    EXPECT_EQ(bodyText(error), "\"plugin x not found\"");
}

} // namespace

/*
 * Turns one InvokeResponse into output for either of two routes. schemeResponseFor packs it into a
 * status, headers and body bytes, while answerWithScripts hands it to the sink as a callback
 * script or gives it to a CallbackChannel. Errors are serialised with toJsonText on both routes.
 */
#include "bridge/responders.h"

#include "bridge/js_value.h"
#include "bridge/protocol.h"

namespace bridge {

namespace {

bool isContainerText(std::string_view text)
{
    // Looks at the first character alone, so text with leading whitespace is treated like a scalar
    // and stays inline.
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}

} // namespace

SchemeResponse schemeResponseFor(const InvokeResponse& answer)
{
    SchemeResponse response;
    // A failed command gets 200 too, so the page has to read kResponseHeader to tell an error from
    // a result.
    response.status = 200;
    bool isError = answer.kind == InvokeResponse::Kind::Error;
    response.headers.push_back({ std::string(kResponseHeader), isError ? "error" : "ok" });
    switch (answer.kind) {
    case InvokeResponse::Kind::OkJson:
        response.headers.push_back({ "Content-Type", "application/json" });
        response.body.assign(answer.json.begin(), answer.json.end());
        break;
    case InvokeResponse::Kind::OkRaw:
        response.headers.push_back({ "Content-Type", "application/octet-stream" });
        response.body = answer.bytes;
        break;
    case InvokeResponse::Kind::Error: {
        response.headers.push_back({ "Content-Type", "application/json" });
        std::string text = toJsonText(answer.error);
        response.body.assign(text.begin(), text.end());
        break;
    }
    }
    return response;
}

void addAccessControlHeaders(SchemeResponse& response)
{
    response.headers.push_back({ "Access-Control-Allow-Origin", "*" });
    // Without this entry a cross-origin page's script could not read kResponseHeader, and so could
    // not tell ok from error.
    response.headers.push_back({ "Access-Control-Expose-Headers", std::string(kResponseHeader) });
}

std::string callbackArgument(std::string_view jsonText, std::size_t formLimit)
{
    if (jsonText.size() <= kJsonParseThreshold || !isContainerText(jsonText))
        return std::string(jsonText);
    // Measure before building: the form of a huge text is itself huge.
    std::size_t escapes = 0;
    for (char c : jsonText)
        escapes += (c == '\\' || c == '\'') ? 1 : 0;
    constexpr std::size_t kFrame = std::string_view("JSON.parse('')").size();
    // kFrame is 14, so 20000 bytes with 50 backslashes or quotes measure 14 + 20000 + 50 = 20064,
    // well under the default limit.
    if (kFrame + jsonText.size() + escapes >= formLimit)
        return std::string(jsonText);
    return "JSON.parse('" + escapeForSingleQuotes(jsonText) + "')";
}

std::string callbackScript(std::uint32_t id, std::string_view jsonText)
{
    return runCallbackScript(id, callbackArgument(jsonText));
}

void answerWithScripts(InvokeResponse answer, std::uint32_t callback, std::uint32_t error, bool mayUseChannel,
    const std::shared_ptr<ChannelDataCache>& cache, const ScriptSink& sink)
{
    switch (answer.kind) {
    case InvokeResponse::Kind::Error:
        sink(callbackScript(error, toJsonText(answer.error)));
        return;
    case InvokeResponse::Kind::OkJson:
        // The text is written into a script as it is, so it must be JSON and nothing more.
        if (!nlohmann::json::accept(answer.json)) {
            // Reported through the error callback, so the page's call fails instead of receiving a
            // script that may not parse.
            sink(callbackScript(error, toJsonText("the command answered with invalid JSON")));
            return;
        }
        // Strings, numbers, booleans and null skip the channel and go straight into the callback
        // script.
        if (mayUseChannel && isContainerText(answer.json)) {
            CallbackChannel(callback, cache, sink).sendJson(std::move(answer.json));
            return;
        }
        sink(callbackScript(callback, answer.json));
        return;
    case InvokeResponse::Kind::OkRaw:
        if (mayUseChannel) {
            CallbackChannel(callback, cache, sink).sendRaw(std::move(answer.bytes));
            return;
        }
        // With no channel, the bytes have to travel inside the script text, written as a JSON
        // array.
        sink(callbackScript(callback, bytesAsJsonArray(answer.bytes)));
        return;
    }
}

} // namespace bridge

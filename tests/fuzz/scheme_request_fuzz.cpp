// The "ipc" custom-scheme request parser: method, URI (the command path), headers in any order and with any
// bytes, and a body read as JSON or raw bytes by its content type. Whatever comes, the parser answers with a
// request or an error text, and a parsed request is consistent with what was sent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/url.h"
#include "bridge/invoke_request.h"
#include "bridge/protocol.h"

namespace {

// A body reader of bytes already at hand.
bridge::BodyReader bodyOf(std::vector<std::uint8_t> bytes)
{
    return [bytes = std::move(bytes)] { return bytes; };
}

// The input reads like the request itself, so that the seeds are readable and mutations stay meaningful:
//   <method> <path>\n<name>: <value>\n...\n\n<body>
// Header names and values may hold any byte but a newline (carriage returns, NULs and non-ASCII included).
bridge::SchemeRequest requestFrom(std::string_view text)
{
    bridge::SchemeRequest request;
    auto nextLine = [&text]() {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        return line;
    };
    std::string_view first = nextLine();
    std::size_t space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    request.uri = "ipc://localhost" + std::string(space == std::string_view::npos ? "" : first.substr(space + 1));
    while (!text.empty()) {
        std::string_view line = nextLine();
        if (line.empty())
            break;
        std::size_t colon = line.find(':');
        std::string_view name = line.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ')
            value.remove_prefix(1);
        request.headers.push_back({ std::string(name), std::string(value) });
    }
    request.readBody = bodyOf({ text.begin(), text.end() });
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bridge::SchemeRequest request = requestFrom(std::string_view(reinterpret_cast<const char*>(data), size));
    // Half the inputs bring the key the check wants: both the drop and the body's parse are reached.
    auto parsed = bridge::parseSchemeRequest(request, [&](std::string_view key) { return key.size() % 2 == 0; });
    if (std::holds_alternative<bridge::DroppedRequest>(parsed)) {
        const std::string* key = bridge::findHeader(request.headers, "Quarn-Invoke-Key");
        if (!key || key->size() % 2 == 0)
            std::abort();
        return 0;
    }
    if (auto* error = std::get_if<bridge::ProtocolError>(&parsed)) {
        if (error->message.empty())
            std::abort();
        return 0;
    }
    const auto& invoke = std::get<bridge::InvokeRequest>(parsed);
    // The command is the decoded path, always valid UTF-8; the identifiers are the headers' numbers.
    if (invoke.command != base::toValidUtf8(invoke.command))
        std::abort();
    const std::string* callback = bridge::findHeader(request.headers, "Quarn-Callback");
    if (!callback || bridge::parseDecimalU32(*callback) != invoke.callback)
        std::abort();
    const std::string* key = bridge::findHeader(request.headers, "Quarn-Invoke-Key");
    if (!key || *key != invoke.invokeKey)
        std::abort();
    return 0;
}

#pragma once
// The native side of one invoke call: request, answer and the one-shot resolver.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/scheme.h"

namespace bridge {

using RawBytes = std::vector<std::uint8_t>;

struct InvokeRequest {
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    std::string url; // the page's origin or URL, as the transport reports it
    std::variant<nlohmann::json, RawBytes> body;
    std::vector<Header> headers;
    std::string invokeKey;
    /// Message transport only: the page has stopped using the custom scheme; its answers then come as
    /// scripts only, never through the channel data cache.
    bool customProtocolIpcBlocked = false;
};

/// Why a request or message could not be read; the text reaches the page.
struct ProtocolError {
    std::string message;
};

struct InvokeResponse {
    enum class Kind { OkJson,
        OkRaw,
        Error };
    Kind kind = Kind::OkJson;
    std::string json;     // OkJson: the JSON text
    RawBytes bytes;       // OkRaw
    nlohmann::json error; // Error: the value the page's promise is rejected with

    static InvokeResponse okJson(std::string text) { return { Kind::OkJson, std::move(text), {}, {} }; }
    static InvokeResponse okRaw(RawBytes bytes) { return { Kind::OkRaw, {}, std::move(bytes), {} }; }
    static InvokeResponse fail(nlohmann::json value) { return { Kind::Error, {}, {}, std::move(value) }; }
};

/// Answers one call. Call it at most once; safe from any thread.
using InvokeResolver = std::function<void(InvokeResponse)>;

} // namespace bridge

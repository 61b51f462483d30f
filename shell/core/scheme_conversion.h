#pragma once
// The rules for turning engine requests into scheme requests and scheme responses into engine answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/scheme.h"

namespace shell {

/// A request that a handler can be given, without its body (the caller attaches a reader); nullopt when the method or
/// a header name is not an HTTP token or a header value is not one a page could send (a request the handler could be
/// misled by).
std::optional<bridge::SchemeRequest> buildSchemeRequest(std::string_view method, std::string_view uri,
    std::vector<bridge::Header> headers);

struct EngineResponse {
    int status = 200;
    std::optional<std::string> contentType;
    std::vector<bridge::Header> headers; // values other than visible ASCII go out empty
};

/// What the engine is told besides the body: the status, the content type when "Content-Type" is visible ASCII,
/// and every header in order.
EngineResponse engineResponse(const bridge::SchemeResponse&);

} // namespace shell

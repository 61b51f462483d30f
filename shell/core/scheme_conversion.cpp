/*
 * Checks and copies the parts of a request into a bridge::SchemeRequest, and reduces a scheme
 * response to its status, content type and headers, leaving bodies out of both.
 */
#include "shell/core/scheme_conversion.h"

#include "base/http.h"

namespace shell {

std::optional<bridge::SchemeRequest> buildSchemeRequest(std::string_view method, std::string_view uri,
    std::vector<bridge::Header> headers)
{
    if (!base::isHttpToken(method) || uri.empty())
        return std::nullopt;
    for (const auto& header : headers) {
        // One bad header refuses the whole request; it is not dropped silently.
        if (!base::isHttpToken(header.name) || !base::isHeaderValue(header.value))
            return std::nullopt;
    }
    bridge::SchemeRequest request;
    request.method = std::string(method);
    request.uri = std::string(uri);
    request.headers = std::move(headers);
    return request;
}

EngineResponse engineResponse(const bridge::SchemeResponse& response)
{
    EngineResponse answer;
    answer.status = response.status;
    if (const std::string* type = bridge::findHeader(response.headers, "Content-Type"); type && base::isVisibleAscii(*type))
        answer.contentType = *type;
    answer.headers.reserve(response.headers.size());
    // An unfit value goes out empty but its header keeps its place; an unfit Content-Type also
    // leaves contentType unset.
    for (const auto& header : response.headers)
        answer.headers.push_back({ header.name, base::isVisibleAscii(header.value) ? header.value : std::string() });
    return answer;
}

} // namespace shell

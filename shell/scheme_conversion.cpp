/*
 * Checks requests on their way to the bridge and fits its responses for the engine. The two
 * directions differ in strictness: one bad header refuses a whole request, while a bad response
 * value is only blanked.
 */
#include "shell/scheme_conversion.h"

#include <algorithm>

namespace shell {

namespace {

bool isTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 0x61, while '@'
    // (0x40) becomes 0x60 and stays outside.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

bool isAcceptableRequestValue(std::string_view value)
{
    // The length is given because the set contains a NUL, at which a plain literal would end.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace

// Narrower than the request check: tab and printable ASCII only, so an accented letter fails. An
// empty value passes.
bool isSendableHeaderValue(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte < 0x7f);
    });
}

std::optional<bridge::SchemeRequest> buildSchemeRequest(std::string_view method, std::string_view uri,
    std::vector<bridge::Header> headers)
{
    if (!isToken(method) || uri.empty())
        return std::nullopt;
    for (const auto& header : headers) {
        if (!isToken(header.name) || !isAcceptableRequestValue(header.value))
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
    if (const std::string* type = bridge::findHeader(response.headers, "Content-Type"); type && isSendableHeaderValue(*type))
        answer.contentType = *type;
    answer.headers.reserve(response.headers.size());
    // A header with an unsendable value keeps its name and place, with an empty value.
    for (const auto& header : response.headers)
        answer.headers.push_back({ header.name, isSendableHeaderValue(header.value) ? header.value : std::string() });
    return answer;
}

} // namespace shell

/*
 * Both functions parse the URL afresh and turn a failed parse into a plain value, nullopt or the
 * text "null".
 */
#include "shell/core/web_origin.h"

#include "base/url.h"

namespace shell {

std::optional<std::string> urlScheme(std::string_view url)
{
    auto parsed = base::parseUrl(url);
    return parsed ? std::optional<std::string>(parsed->scheme) : std::nullopt;
}

std::string windowOrigin(std::string_view url)
{
    auto parsed = base::parseUrl(url);
    return parsed ? parsed->origin() : "null";
}

} // namespace shell

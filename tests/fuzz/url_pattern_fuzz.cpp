// The URL parser and the URL-pattern matcher of remote grants: any pattern against any URL, no crash and no
// runaway matching; the text form and the parsed form agree; a URL's origin is stable when parsed again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/url.h"
#include "base/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // "<pattern>\n<url>"
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t newline = text.find('\n');
    std::string_view patternText = text.substr(0, newline);
    std::string_view urlText = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

    auto url = base::parseUrl(urlText);
    auto pattern = base::parseUrlPattern(patternText);
    bool matched = base::urlPatternMatches(patternText, urlText);
    if (matched != (url && pattern && base::urlPatternMatches(*pattern, *url)))
        std::abort();
    if (url) {
        std::string origin = url->origin();
        if (origin != "null") {
            auto again = base::parseUrl(origin);
            if (!again || again->origin() != origin)
                std::abort();
        }
    }
    return 0;
}

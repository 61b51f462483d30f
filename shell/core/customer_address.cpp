#include "shell/core/customer_address.h"

#include "base/url.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace shell {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// A segment that is "." or ".." once its percent-encoded dots are read as dots.
bool isDotSegment(std::string_view segment)
{
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && equalsIgnoringCase(segment.substr(i, 3), "%2e")) {
            decoded += '.';
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    return decoded == "." || decoded == "..";
}

// Why the path part (up to "?" or "#") of a value could leave the origin or mean something else to the server than
// it does here; empty when it cannot.
std::string pathProblem(std::string_view path)
{
    if (path.starts_with("//"))
        return "names another host";
    // Encoded separators are decoded by some servers and proxies before they route the request.
    for (std::string_view encoded : std::array<std::string_view, 2> { "%2f", "%5c" }) {
        for (std::size_t i = 0; i + encoded.size() <= path.size(); ++i) {
            if (equalsIgnoringCase(path.substr(i, encoded.size()), encoded))
                return "holds an encoded slash or backslash";
        }
    }
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (isDotSegment(path.substr(start, end - start)))
            return "holds a \".\" or \"..\" segment";
        start = end + 1;
    }
    return {};
}

} // namespace

std::variant<std::string, RefusedAddress> customerDisplayUrl(std::string_view value, std::string_view appUrl)
{
    const std::optional<base::Url> app = base::parseUrl(appUrl);
    if (!app || app->origin() == "null")
        return RefusedAddress { "the hosted app has no origin to put it on" };
    const std::string origin = app->origin();
    const std::string onlyPaths = "is not a path on " + origin + " (such as /cliente)";
    if (value.empty())
        return RefusedAddress { "is empty" };
    for (unsigned char c : value) {
        if (c <= 0x20 || c == 0x7f)
            return RefusedAddress { "holds a space or a control character" };
    }
    // A backslash is a slash to the URL parser in http(s) URLs: "/\host" is "//host".
    if (value.find('\\') != std::string_view::npos)
        return RefusedAddress { "holds a backslash" };

    std::string url;
    std::string_view path;
    if (value.starts_with('/')) {
        path = value.substr(0, value.find_first_of("?#"));
        url = origin + std::string(value);
    } else {
        const std::optional<base::Url> parsed = base::parseUrl(value);
        if (!parsed || parsed->origin() != origin)
            return RefusedAddress { onlyPaths };
        if (!parsed->username.empty() || !parsed->password.empty())
            return RefusedAddress { "names a user" };
        // The path as written: the parser has already removed the dot segments that the check looks for.
        const std::size_t authority = value.find("://");
        if (authority == std::string_view::npos)
            return RefusedAddress { onlyPaths };
        const std::size_t pathStart = value.find('/', authority + 3);
        if (pathStart != std::string_view::npos) {
            path = value.substr(pathStart);
            path = path.substr(0, path.find_first_of("?#"));
        }
        url = std::string(value);
    }
    if (std::string problem = pathProblem(path); !problem.empty())
        return RefusedAddress { problem + ": " + onlyPaths };

    // What the engine will load must still be on the origin, however the parser reads it.
    const std::optional<base::Url> resolved = base::parseUrl(url);
    if (!resolved || resolved->origin() != origin || !resolved->username.empty() || !resolved->password.empty())
        return RefusedAddress { onlyPaths };
    return resolved->href();
}

bool staysOnOrigin(std::string_view url, std::string_view origin)
{
    if (url == "about:blank" || url == "about:srcdoc")
        return true;
    const std::optional<base::Url> parsed = base::parseUrl(url);
    return parsed && parsed->origin() == origin;
}

} // namespace shell

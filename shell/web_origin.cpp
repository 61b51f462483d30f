#include "shell/web_origin.h"

#include <cctype>

namespace shell {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::optional<std::string> urlScheme(std::string_view url)
{
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return lower(url.substr(0, colon));
}

std::string windowOrigin(std::string_view url)
{
    // FIXME: use the shared URL parser once it is available; this reads only what an origin needs.
    auto scheme = urlScheme(url);
    if (!scheme)
        return "null";
    std::string_view rest = url.substr(scheme->size() + 1);
    if (!rest.starts_with("//"))
        return "null";
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    auto portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    if (host.empty())
        return "null";
    const bool isDefaultPort = (*scheme == "http" && port == "80") || (*scheme == "https" && port == "443");
    std::string origin = *scheme + "://" + lower(host);
    if (!port.empty() && !isDefaultPort)
        origin += ":" + std::string(port);
    return origin;
}

} // namespace shell

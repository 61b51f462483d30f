#pragma once
// URL patterns that a remote grant names its pages with, e.g. "https://*.example.com/*".
//
// Each of the eight URL components has its own pattern made of literal text, "*" (any run of characters, none
// included) and named groups ":name" (one or more characters up to the component's delimiter: "." in the hostname,
// "/" in the pathname). "\" takes the next character literally. Regular-expression groups, "{...}" and modifiers are
// not supported: a pattern that uses them is invalid and so matches nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.h"

namespace base {

struct UrlPatternPart {
    enum class Kind { Literal,
        Wildcard,
        Group };
    Kind kind = Kind::Literal;
    std::string text; // the literal text, or the group's name
};

struct UrlPatternComponent {
    std::vector<UrlPatternPart> parts;
};

struct UrlPattern {
    UrlPatternComponent protocol, username, password, hostname, port, pathname, search, hash;
};

/// Parses the constructor-string form "protocol://[username[:password]@]hostname[:port][/pathname][?search][#hash]".
/// Credentials left out match any; a port left out is the scheme's default; a pathname, search or hash left out at
/// the end matches any (a pathname before "?" or "#" is "/" for special schemes, a search before "#" is empty).
std::optional<UrlPattern> parseUrlPattern(std::string_view);

/// Whether every component of the URL matches.
bool urlPatternMatches(const UrlPattern&, const Url&);

/// Both texts parsed first; an invalid pattern or URL never matches.
bool urlPatternMatches(std::string_view pattern, std::string_view url);

} // namespace base

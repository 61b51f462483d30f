/*
 * Turns a URL pattern's text into eight lists of parts and tests parsed URLs against them.
 * parseUrlPattern first cuts the text at its unescaped delimiters, then parseComponent breaks each
 * slice into literals, wildcards and groups, with the literals put into a canonical form.
 * urlPatternMatches runs matchParts on each list and the URL component that belongs to it, and one
 * mismatch decides the result. Nothing is kept between calls, and a syntax error anywhere gives
 * nullopt for the whole pattern.
 */
#include "base/url_pattern.h"

#include <algorithm>
#include <set>

namespace base {

namespace {

// A digit cannot start a name, which is how ":8080" after a hostname reads as a port while ":id"
// reads as a group.
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

enum class Component { Protocol,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash };

// Matching compares bytes, so literals are rewritten here the way a parsed URL spells them:
// "Example" in a hostname becomes "example", and a space in a pathname becomes "%20". Port text
// passes through unchanged.
std::string canonicalLiteral(std::string_view text, Component component)
{
    switch (component) {
    case Component::Protocol:
    case Component::Hostname: {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
        return out;
    }
    case Component::Username:
    case Component::Password:
        return percentEncode(text, PercentEncodeSet::Userinfo);
    case Component::Pathname:
        return percentEncode(text, PercentEncodeSet::Path);
    case Component::Search:
        return percentEncode(text, PercentEncodeSet::Query);
    case Component::Hash:
        return percentEncode(text, PercentEncodeSet::Fragment);
    case Component::Port:
        break;
    }
    return std::string(text);
}

// Empty text gives no parts, and a component without parts matches only an empty value.
std::optional<UrlPatternComponent> parseComponent(std::string_view text, Component component)
{
    UrlPatternComponent result;
    std::string literal;
    std::set<std::string, std::less<>> names;
    bool inBrackets = false;
    // Must run before a wildcard or group is added and once after the loop, or the literal text
    // would land out of order or be lost.
    auto flush = [&] {
        if (!literal.empty())
            result.parts.push_back({ UrlPatternPart::Kind::Literal, canonicalLiteral(literal, component) });
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // A backslash at the end has no character to escape, so the pattern is rejected.
            if (i + 1 == text.size())
                return std::nullopt;
            literal += text[++i];
        } else if (c == '*') {
            flush();
            result.parts.push_back({ UrlPatternPart::Kind::Wildcard, {} });
        } else if (c == ':' && !inBrackets) {
            // A colon outside hostname brackets has to begin a group name; a literal one is
            // written "\:".
            if (i + 1 == text.size() || !isNameStart(text[i + 1]))
                return std::nullopt;
            std::size_t end = i + 1;
            while (end < text.size() && isNameChar(text[end]))
                ++end;
            std::string name(text.substr(i + 1, end - i - 1));
            // A name may occur once per component: "/:id/:id" is rejected.
            if (!names.insert(name).second)
                return std::nullopt;
            flush();
            result.parts.push_back({ UrlPatternPart::Kind::Group, std::move(name) });
            // The loop's own increment then lands on the first character after the name: in
            // ":id/x" end is 3, i becomes 2, and the next round reads "/".
            i = end - 1;
        } else if (c == '?' || c == '+' || c == '(' || c == ')' || c == '{' || c == '}') {
            // Rejected rather than taken literally, so that unsupported syntax cannot quietly
            // match something else. Escaped, these characters are ordinary text.
            return std::nullopt;
        } else {
            // Inside the brackets of an IPv6 host such as "[::1]" colons are literal text, not the
            // start of a group.
            if (component == Component::Hostname && c == '[')
                inBrackets = true;
            else if (component == Component::Hostname && c == ']')
                inBrackets = false;
            literal += c;
        }
    }
    flush();
    // Adjacent literals (around an escape) are one literal for matching; merging keeps the parts canonical.
    std::vector<UrlPatternPart> merged;
    for (auto& part : result.parts) {
        if (!merged.empty() && part.kind == UrlPatternPart::Kind::Literal && merged.back().kind == UrlPatternPart::Kind::Literal)
            merged.back().text += part.text;
        else
            merged.push_back(std::move(part));
    }
    result.parts = std::move(merged);
    return result;
}

// Finds the first unescaped delimiter at or after `from`, passing over group names. A "?" right after "*" or a
// group would be a modifier, which is not supported: that makes the pattern invalid.
std::size_t findDelimiter(std::string_view text, std::size_t from, std::string_view delimiters, bool& isInvalid,
    bool isHostPort = false)
{
    // True only directly after "*" or a group name. It separates "/a?x", where "?" starts the
    // search, from "/a*?x", where it would be a modifier.
    bool followsPart = false;
    bool inBrackets = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        char c = text[i];
        // Steps over the escaped character too, so "\?" does not end a component. After a trailing
        // backslash the loop simply ends and the text's size is returned.
        if (c == '\\') {
            ++i;
            followsPart = false;
            continue;
        }
        if (isHostPort && c == '[')
            inBrackets = true;
        else if (isHostPort && c == ']')
            inBrackets = false;
        // Skips the whole name so that its colon is not taken for the port delimiter. In
        // "localhost:8080" a digit follows the colon, so the search stops there, at 9.
        if (c == ':' && !inBrackets && i + 1 < text.size() && isNameStart(text[i + 1])) {
            while (i + 1 < text.size() && isNameChar(text[i + 1]))
                ++i;
            followsPart = true;
            continue;
        }
        if (delimiters.find(c) != std::string_view::npos && !(inBrackets && c == ':')) {
            // The flag is set here but not cleared, so the caller can pass one variable to several
            // searches and check it once at the end.
            if (c == '?' && followsPart)
                isInvalid = true;
            return i;
        }
        followsPart = c == '*';
    }
    return text.size();
}

// The first or last unescaped occurrence of c, ignoring groups.
std::size_t findRaw(std::string_view text, char c, bool isLast)
{
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == c) {
            found = i;
            if (!isLast)
                break;
        }
    }
    return found;
}

// Runs the parts left to right over the set of positions reachable so far: no recursion and O(length) memory, so
// that no pattern or URL can exhaust the stack or blow up the work.
bool matchParts(const std::vector<UrlPatternPart>& parts, std::string_view value, char delimiter)
{
    // reachable[p] means that the parts handled so far can consume exactly the first p characters.
    // For "*.example.com" against "a.example.com", the wildcard makes 0 to 13 reachable, and the
    // 12-character literal fits at 1 and so reaches 13, the end. "example.com" has 11 characters,
    // too few for the literal, and fails.
    const std::size_t n = value.size();
    std::vector<bool> reachable(n + 1, false);
    reachable[0] = true;
    for (const auto& part : parts) {
        std::vector<bool> next(n + 1, false);
        bool isActive = false;
        switch (part.kind) {
        case UrlPatternPart::Kind::Literal:
            // The bound keeps the comparison and the write into next within range, and skips a
            // literal longer than the value.
            for (std::size_t pos = 0; pos + part.text.size() <= n; ++pos) {
                if (reachable[pos] && value.compare(pos, part.text.size(), part.text) == 0)
                    next[pos + part.text.size()] = true;
            }
            break;
        case UrlPatternPart::Kind::Wildcard:
            // From the first reachable position on, each end is reachable, that position included,
            // which is the empty run.
            for (std::size_t end = 0; end <= n; ++end)
                next[end] = isActive = isActive || reachable[end];
            break;
        case UrlPatternPart::Kind::Group:
            // A group ends at `end` when it started at a reachable position with no delimiter in between.
            for (std::size_t end = 1; end <= n; ++end) {
                // Starting at 1 makes a group consume at least one character, and a delimiter of 0
                // sets no limit. For "/:id" against "/a/b", position 2 is reached after "a", the
                // second "/" clears isActive, and position 4 stays unreachable, so there is no
                // match.
                if (delimiter && value[end - 1] == delimiter)
                    isActive = false;
                else
                    isActive = isActive || reachable[end - 1];
                next[end] = isActive;
            }
            break;
        }
        reachable = std::move(next);
    }
    // The parts must consume the whole value; a match of a prefix is not enough.
    return reachable[n];
}

} // namespace

std::optional<UrlPattern> parseUrlPattern(std::string_view text)
{
    auto protocolEnd = findRaw(text, ':', false);
    if (protocolEnd == std::string_view::npos || protocolEnd == 0)
        return std::nullopt;
    // The slices are views into the caller's text; parseComponent copies what it keeps, so the
    // returned pattern does not depend on that text.
    std::string_view protocol = text.substr(0, protocolEnd);
    std::optional<std::string_view> username, password, hostname, port, pathname, search, hash;
    bool isInvalid = false;

    std::size_t pos = protocolEnd + 1;
    if (text.substr(pos).starts_with("//")) {
        std::size_t start = pos + 2;
        std::size_t end = findDelimiter(text, start, "/?#", isInvalid);
        auto authority = text.substr(start, end - start);
        // The last "@" separates the credentials, so an earlier one belongs to them.
        auto at = findRaw(authority, '@', true);
        auto hostPort = authority;
        if (at != std::string_view::npos) {
            auto userinfo = authority.substr(0, at);
            hostPort = authority.substr(at + 1);
            auto colon = findRaw(userinfo, ':', false);
            // Without a colon the position is npos and substr takes all of the userinfo; the
            // password then stays unset and later becomes "*".
            username = userinfo.substr(0, colon);
            if (colon != std::string_view::npos)
                password = userinfo.substr(colon + 1);
        }
        auto colon = findDelimiter(hostPort, 0, ":", isInvalid, true);
        hostname = hostPort.substr(0, colon);
        if (colon < hostPort.size())
            port = hostPort.substr(colon + 1);
        pos = end;
    } else {
        // Without "//" the hostname is empty, so only URLs with an empty host can match.
        hostname = "";
    }
    if (pos < text.size() && text[pos] != '?' && text[pos] != '#') {
        std::size_t end = findDelimiter(text, pos, "?#", isInvalid);
        pathname = text.substr(pos, end - pos);
        pos = end;
    }
    if (pos < text.size() && text[pos] == '?') {
        std::size_t end = findDelimiter(text, pos + 1, "#", isInvalid);
        search = text.substr(pos + 1, end - pos - 1);
        pos = end;
    }
    if (pos < text.size() && text[pos] == '#')
        hash = text.substr(pos + 1);
    if (isInvalid)
        return std::nullopt;

    bool isSpecial = isSpecialScheme(protocol);
    if (!pathname)
        pathname = (search || hash) ? (isSpecial ? "/" : "") : "*";
    if (!search)
        search = hash ? "" : "*";

    UrlPattern pattern;
    struct Slot {
        UrlPatternComponent& target;
        std::string_view text;
        Component component;
    };
    // Each slot refers to a member of the local pattern, so the loop fills it in place.
    // Credentials and hash left out become "*", but a port left out becomes empty and matches only
    // a URL without an explicit port.
    const Slot slots[] = {
        { pattern.protocol, protocol, Component::Protocol },
        { pattern.username, username.value_or("*"), Component::Username },
        { pattern.password, password.value_or("*"), Component::Password },
        { pattern.hostname, *hostname, Component::Hostname },
        { pattern.port, port.value_or(""), Component::Port },
        { pattern.pathname, *pathname, Component::Pathname },
        { pattern.search, *search, Component::Search },
        { pattern.hash, hash.value_or("*"), Component::Hash },
    };
    for (const auto& slot : slots) {
        auto component = parseComponent(slot.text, slot.component);
        if (!component)
            return std::nullopt;
        slot.target = std::move(*component);
    }

    // Parsed URLs drop the default port, so a pattern that spells it out must match the empty port.
    auto isLiteral = [](const UrlPatternComponent& c) { return c.parts.size() == 1 && c.parts[0].kind == UrlPatternPart::Kind::Literal; };
    if (isLiteral(pattern.protocol) && isLiteral(pattern.port)) {
        auto fallback = defaultPort(pattern.protocol.parts[0].text);
        if (fallback && pattern.port.parts[0].text == std::to_string(*fallback))
            pattern.port.parts.clear();
    }
    return pattern;
}

// Groups stop at "." in the hostname and "/" in the pathname, and have no delimiter elsewhere. An
// absent port, query or fragment is compared as an empty string.
bool urlPatternMatches(const UrlPattern& pattern, const Url& url)
{
    return matchParts(pattern.protocol.parts, url.scheme, 0)
        && matchParts(pattern.username.parts, url.username, 0)
        && matchParts(pattern.password.parts, url.password, 0)
        && matchParts(pattern.hostname.parts, url.host, '.')
        && matchParts(pattern.port.parts, url.port ? std::to_string(*url.port) : std::string(), 0)
        && matchParts(pattern.pathname.parts, url.path, '/')
        && matchParts(pattern.search.parts, url.query.value_or(""), 0)
        && matchParts(pattern.hash.parts, url.fragment.value_or(""), 0);
}

// Parses both texts on each call; to test one pattern against many URLs, parse it once and use the
// other overload.
bool urlPatternMatches(std::string_view patternText, std::string_view urlText)
{
    auto pattern = parseUrlPattern(patternText);
    auto url = parseUrl(urlText);
    return pattern && url && urlPatternMatches(*pattern, *url);
}

} // namespace base

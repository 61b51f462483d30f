/*
 * Turns absolute URL text into a Url whose parts are already normalized, and writes a Url back as
 * text or as an origin. Parsing strips the input, reads the scheme, cuts off the fragment and the
 * query, and then picks a route for the rest: file, another special scheme, a host after "//", a
 * plain path or an opaque path. Hosts go through the IPv4, IPv6 or domain rules, other text parts
 * through percent-encoding with a set that fits them. The functions share no state, and a failed
 * parse gives nullopt rather than a partly filled Url.
 */
#include "base/url.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// URLs reach this parser from the web engine (Origin headers, page URLs) and from compiled-in settings. The engine
// already serializes hosts in their ASCII form, so internationalized domain names are refused rather than mapped.
namespace base {

namespace {

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char toAsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int hexValue(char c)
{
    if (isAsciiDigit(c))
        return c - '0';
    return toAsciiLower(c) - 'a' + 10;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), toAsciiLower);
    return out;
}

// Path builds on Query and Userinfo on Path, while SpecialQuery only adds the apostrophe to Query
// and Fragment has a list of its own. "%" is in none of them, so escapes already in the text
// survive.
bool inEncodeSet(unsigned char c, PercentEncodeSet set)
{
    if (c < 0x20 || c > 0x7E)
        return true;
    if (set == PercentEncodeSet::C0Control)
        return false;
    if (set == PercentEncodeSet::Fragment)
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    if (set == PercentEncodeSet::Query)
        return query;
    if (set == PercentEncodeSet::SpecialQuery)
        return query || c == '\'';
    bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    if (set == PercentEncodeSet::Path)
        return path;
    return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '|';
}

// Percent-decoding to raw bytes, leaving malformed "%" sequences as they are.
std::string percentDecodeBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound asks for two more characters, so a "%4" at the end stays as it is. A decoded
        // byte is not looked at again: "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) && isAsciiHexDigit(text[i + 2])) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool isForbiddenHostCodePoint(char c)
{
    switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// A domain is tested after decoding, so a "%" found here is no longer an escape and is refused.
bool isForbiddenDomainCodePoint(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return isForbiddenHostCodePoint(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

// One IPv4 part: decimal, octal with a leading 0, or hexadecimal with 0x.
std::optional<std::uint64_t> parseIpv4Number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    // A bare "0x" counts as zero. A single "0" goes the decimal way, because the octal prefix
    // needs a second character.
    if (text.empty())
        return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (radix == 16 && isAsciiHexDigit(c))
            digit = hexValue(c);
        else if ((radix == 10 && isAsciiDigit(c)) || (radix == 8 && c >= '0' && c <= '7'))
            digit = c - '0';
        else
            return std::nullopt;
        // With the value capped at about 2^40, one more digit can't overflow 64 bits, and the
        // capped result is still above the largest limit in parseIpv4, 2^32.
        value = value * radix + digit;
        if (value > 0xFFFFFFFFull * 256) // far beyond any valid address; stops overflow
            return std::uint64_t(0xFFFFFFFFull * 256);
    }
    return value;
}

// Returns at least one part, even for an empty text, so callers may use back() at once. "1.2."
// gives "1", "2" and an empty part.
std::vector<std::string_view> splitOnDots(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

bool endsInANumber(std::string_view host)
{
    auto parts = splitOnDots(host);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    auto last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit))
        return true;
    return parseIpv4Number(last).has_value();
}

// Writes four decimal parts whichever short, octal or hexadecimal form came in, so that equal
// addresses are equal as text.
std::optional<std::string> parseIpv4(std::string_view host)
{
    auto parts = splitOnDots(host);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = parseIpv4Number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift)
            out += '.';
    }
    return out;
}

// Takes the text between the brackets and returns the address with brackets, in lower case and
// shortened. Pieces are stored from the left as they are read; once the end is known, those after
// "::" are moved to the right.
std::optional<std::string> parseIpv6(std::string_view text)
{
    std::array<std::uint16_t, 8> address {};
    int pieceIndex = 0;
    int compress = -1;
    std::size_t p = 0;
    // Reading past the end gives NUL, which is no digit, dot or colon, so the tests that use it
    // need no bounds of their own.
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return std::nullopt;
        p += 2;
        // compress holds the index of the first piece after the gap. Stepping over one piece makes
        // "::" stand for at least one zero piece.
        compress = ++pieceIndex;
    }
    while (p < text.size()) {
        if (pieceIndex == 8)
            return std::nullopt;
        if (text[p] == ':') {
            if (compress != -1)
                return std::nullopt;
            ++p;
            compress = ++pieceIndex;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && p < text.size() && isAsciiHexDigit(text[p])) {
            value = value * 16 + hexValue(text[p]);
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // The IPv4 tail fills two pieces, so it can't begin after index 6. Its first digits
            // were read as hexadecimal, and p goes back below to read them as decimal.
            if (length == 0 || pieceIndex > 6)
                return std::nullopt;
            p -= length;
            int numbersSeen = 0;
            while (p < text.size()) {
                int piece = -1;
                if (numbersSeen > 0) {
                    if (text[p] == '.' && numbersSeen < 4)
                        ++p;
                    else
                        return std::nullopt;
                }
                if (!isAsciiDigit(at(p)))
                    return std::nullopt;
                while (isAsciiDigit(at(p))) {
                    int number = text[p] - '0';
                    if (piece == -1)
                        piece = number;
                    else if (piece == 0)
                        return std::nullopt;
                    else
                        piece = piece * 10 + number;
                    if (piece > 255)
                        return std::nullopt;
                    ++p;
                }
                address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4)
                    ++pieceIndex;
            }
            if (numbersSeen != 4)
                return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            if (p >= text.size())
                return std::nullopt;
        } else if (p < text.size()) {
            return std::nullopt;
        }
        address[pieceIndex++] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        // For "1::2" the pieces are 1, 0, 2 with compress at 2 and pieceIndex at 3, so one swap
        // moves the 2 from index 2 to index 7 and zeros fill the middle.
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }

    // The first longest run of two or more zero pieces is written as "::".
    int runStart = -1, runLength = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        // The strict comparison with an initial length of 1 skips a lone zero and keeps the first
        // of equal runs.
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == runStart) {
            // A piece before the run has already written one colon, so only a run at the start
            // needs both.
            out += i == 0 ? "::" : ":";
            i += runLength - 1;
            continue;
        }
        std::string piece;
        for (unsigned v = address[i]; v; v >>= 4)
            piece.insert(piece.begin(), kHex[v & 0xF]);
        out += piece.empty() ? "0" : piece;
        if (i != 7)
            out += ':';
    }
    return out + "]";
}

// The bracket form is tried first, whatever the scheme. A special scheme then needs a domain or an
// IPv4 address; with other schemes the host stays text, keeps its case, and has only control and
// non-ASCII bytes encoded.
std::optional<std::string> parseHost(std::string_view text, bool isSpecial)
{
    if (text.starts_with('[')) {
        if (!text.ends_with(']') || text.size() < 2)
            return std::nullopt;
        return parseIpv6(text.substr(1, text.size() - 2));
    }
    if (!isSpecial) {
        if (std::any_of(text.begin(), text.end(), isForbiddenHostCodePoint))
            return std::nullopt;
        return percentEncode(text, PercentEncodeSet::C0Control);
    }
    // Decoding comes before the checks so that an encoded delimiter is caught: "a%2Fb" turns into
    // "a/b" and is refused, while "%61b" becomes "ab".
    auto domain = percentDecodeBytes(text);
    if (domain.empty())
        return std::nullopt;
    for (char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80 || isForbiddenDomainCodePoint(c))
            return std::nullopt;
    }
    domain = asciiLower(domain);
    if (endsInANumber(domain))
        return parseIpv4(domain);
    return domain;
}

bool isSingleDotSegment(std::string_view segment)
{
    return segment == "." || asciiLower(segment) == "%2e";
}

// Encoded dots count too, as otherwise "%2e%2e" would pass into the path as a plain segment.
bool isDoubleDotSegment(std::string_view segment)
{
    auto lower = asciiLower(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// A hierarchical path; the text is empty or starts with a slash.
std::string parsePath(std::string_view text, bool isSpecial)
{
    if (text.empty())
        return isSpecial ? "/" : "";
    auto isSlash = [isSpecial](char c) { return c == '/' || (isSpecial && c == '\\'); };
    std::vector<std::string> segments;
    std::size_t pos = 1;
    while (true) {
        std::size_t end = pos;
        while (end < text.size() && !isSlash(text[end]))
            ++end;
        auto segment = text.substr(pos, end - pos);
        bool isLast = end >= text.size();
        if (isDoubleDotSegment(segment)) {
            // At the root there is nothing to drop, so ".." can't climb above it.
            if (!segments.empty())
                segments.pop_back();
            // A dot segment in last place leaves a trailing slash: "/a/b/.." becomes "/a/", not
            // "/a".
            if (isLast)
                segments.emplace_back();
        } else if (isSingleDotSegment(segment)) {
            if (isLast)
                segments.emplace_back();
        } else {
            segments.push_back(percentEncode(segment, PercentEncodeSet::Path));
        }
        if (isLast)
            break;
        pos = end + 1;
    }
    std::string out;
    for (const auto& segment : segments)
        out += "/" + segment;
    return out;
}

// An empty text is valid and gives nullopt, so a host may end in a bare colon; isValid tells this
// from a bad port. The limit is tested at each digit, so the value can't overflow.
std::optional<unsigned> parsePort(std::string_view text, bool& isValid)
{
    isValid = true;
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (!isAsciiDigit(c) || (value = value * 10 + (c - '0')) > 65535) {
            isValid = false;
            return std::nullopt;
        }
    }
    return value;
}

// Parses "[userinfo@]host[:port]" into the URL; false when it is not a valid authority.
bool parseAuthority(std::string_view authority, Url& url, bool isSpecial)
{
    // The last "@" ends the user info, and earlier ones are encoded: in "a@b@host" the user name
    // becomes "a%40b" and the host is "host".
    auto at = authority.rfind('@');
    std::string_view hostPort = authority;
    bool hasCredentials = false;
    if (at != std::string_view::npos) {
        auto userinfo = authority.substr(0, at);
        hostPort = authority.substr(at + 1);
        auto colon = userinfo.find(':');
        url.username = percentEncode(userinfo.substr(0, colon), PercentEncodeSet::Userinfo);
        if (colon != std::string_view::npos)
            url.password = percentEncode(userinfo.substr(colon + 1), PercentEncodeSet::Userinfo);
        hasCredentials = true;
    }
    // Colons inside brackets belong to an IPv6 address: in "[::1]:8080" only the last one starts
    // the port.
    std::size_t colon = std::string_view::npos;
    bool inBrackets = false;
    for (std::size_t i = 0; i < hostPort.size(); ++i) {
        if (hostPort[i] == '[')
            inBrackets = true;
        else if (hostPort[i] == ']')
            inBrackets = false;
        else if (hostPort[i] == ':' && !inBrackets) {
            colon = i;
            break;
        }
    }
    auto hostText = hostPort.substr(0, colon);
    url.hasHost = true;
    if (hostText.empty())
        return !isSpecial && !hasCredentials && colon == std::string_view::npos;
    auto host = parseHost(hostText, isSpecial);
    if (!host)
        return false;
    url.host = std::move(*host);
    if (colon != std::string_view::npos) {
        bool isValid;
        url.port = parsePort(hostPort.substr(colon + 1), isValid);
        if (!isValid)
            return false;
        // Dropping the default port makes an https URL with port 443 and one without a port equal
        // in href and origin.
        if (url.port && url.port == defaultPort(url.scheme))
            url.port.reset();
    }
    return true;
}

} // namespace

// Copies valid sequences and writes U+FFFD for the rest. A sequence that breaks off costs one
// replacement for the bytes that fitted so far, and the byte that broke it is read again: E2 82 41
// gives U+FFFD and then "A".
std::string toValidUtf8(std::string_view bytes)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t needed = 0;
        // Narrowed bounds apply to the second byte only: for E0 and F0 they refuse overlong forms,
        // for ED surrogates, and for F4 values above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            needed = 1;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t length = 1;
        while (length <= needed && i + length < bytes.size()) {
            auto next = static_cast<unsigned char>(bytes[i + length]);
            if (next < low || next > high)
                break;
            low = 0x80;
            high = 0xBF;
            ++length;
        }
        if (length == needed + 1)
            out.append(bytes.substr(i, length));
        else
            out += kReplacement;
        i += length;
    }
    return out;
}

// Compares exactly, so the scheme has to be in lower case, as parseUrl makes it.
bool isSpecialScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" || scheme == "file";
}

std::optional<unsigned> defaultPort(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

// Works byte by byte, so a UTF-8 character becomes several escapes: U+00E9 gives "%C3%A9". Running
// it again with the same set changes nothing, since neither "%" nor the hexadecimal digits are
// encoded.
std::string percentEncode(std::string_view text, PercentEncodeSet set)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (inEncodeSet(byte, set)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// The bytes are joined before the UTF-8 check because one character can be spread over several
// escapes. A stray "%FF" becomes U+FFFD.
std::string percentDecode(std::string_view text)
{
    return toValidUtf8(percentDecodeBytes(text));
}

// Accepts absolute URLs only, as there is no base to resolve against: "/a" and "a/b" give nullopt.
std::optional<Url> parseUrl(std::string_view input)
{
    auto isC0OrSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!input.empty() && isC0OrSpace(input.front()))
        input.remove_prefix(1);
    while (!input.empty() && isC0OrSpace(input.back()))
        input.remove_suffix(1);
    // Tabs and line breaks are dropped everywhere, not just at the ends, before a delimiter is
    // looked for. The views below point into this string, while the Url gets strings of its own.
    std::string text;
    text.reserve(input.size());
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r')
            text += c;
    }

    if (text.empty() || !isAsciiAlpha(text[0]))
        return std::nullopt;
    std::size_t schemeEnd = 1;
    while (schemeEnd < text.size() && (isAsciiAlpha(text[schemeEnd]) || isAsciiDigit(text[schemeEnd]) || text[schemeEnd] == '+' || text[schemeEnd] == '-' || text[schemeEnd] == '.'))
        ++schemeEnd;
    if (schemeEnd >= text.size() || text[schemeEnd] != ':')
        return std::nullopt;

    Url url;
    url.scheme = asciiLower(std::string_view(text).substr(0, schemeEnd));
    bool isSpecial = isSpecialScheme(url.scheme);
    std::string_view rest = std::string_view(text).substr(schemeEnd + 1);

    // The fragment and the query are cut off first: neither can hold the other's delimiter before it.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = percentEncode(rest.substr(hash + 1), PercentEncodeSet::Fragment);
        rest = rest.substr(0, hash);
    }
    std::optional<std::string_view> query;
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }

    // A backslash separates like a slash with special schemes only; elsewhere it is an ordinary
    // character.
    auto isSlash = [isSpecial](char c) { return c == '/' || (isSpecial && c == '\\'); };
    if (url.scheme == "file") {
        url.hasHost = true;
        if (rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1])) {
            rest.remove_prefix(2);
            std::size_t end = 0;
            while (end < rest.size() && !isSlash(rest[end]))
                ++end;
            auto hostText = rest.substr(0, end);
            rest.remove_prefix(end);
            if (!hostText.empty()) {
                // A file host can't carry a port or user info, since ":" and "@" are forbidden in
                // a domain.
                auto host = parseHost(hostText, true);
                if (!host)
                    return std::nullopt;
                // "localhost" is stored as an empty host, so a file URL that names it has the same
                // href as one without a host.
                url.host = *host == "localhost" ? "" : std::move(*host);
            }
        }
        url.path = (!rest.empty() && !isSlash(rest[0])) ? parsePath("/" + std::string(rest), true) : parsePath(rest, true);
        if (url.path.empty())
            url.path = "/";
    } else if (isSpecial) {
        // Special URLs skip any number of slashes before the authority: "http:example.com" names a host too.
        while (!rest.empty() && isSlash(rest.front()))
            rest.remove_prefix(1);
        std::size_t end = 0;
        while (end < rest.size() && !isSlash(rest[end]))
            ++end;
        if (!parseAuthority(rest.substr(0, end), url, true))
            return std::nullopt;
        url.path = parsePath(rest.substr(end), true);
    } else if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto end = std::min(rest.find('/'), rest.size());
        if (!parseAuthority(rest.substr(0, end), url, false))
            return std::nullopt;
        url.path = parsePath(rest.substr(end), false);
    } else if (rest.starts_with('/')) {
        url.path = parsePath(rest, false);
    } else {
        // An opaque path, as in "data:text/plain,hi" or "about:blank".
        url.path = percentEncode(rest, PercentEncodeSet::C0Control);
    }

    if (query)
        url.query = percentEncode(*query, isSpecial ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query);
    return url;
}

// Gives scheme, host and any port that isn't the default, or "null" for an opaque origin. A blob
// URL takes the origin of the URL in its path; as that one has to be http or https, the recursion
// ends after one step.
std::string Url::origin() const
{
    if (scheme == "blob") {
        auto inner = parseUrl(path);
        if (inner && (inner->scheme == "http" || inner->scheme == "https"))
            return inner->origin();
        return "null";
    }
    // A file URL's origin is opaque, as it is for every URL without a host.
    if (scheme == "file" || !hasHost || host.empty())
        return "null";
    std::string out = scheme + "://" + host;
    if (port)
        out += ":" + std::to_string(*port);
    return out;
}

// Joins the parts without encoding them again, because parseUrl has stored them encoded. An empty
// query or fragment still writes its "?" or "#", as only a missing one is nullopt.
std::string Url::href() const
{
    std::string out = scheme + ":";
    if (hasHost) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty())
                out += ":" + password;
            out += "@";
        }
        out += host;
        if (port)
            out += ":" + std::to_string(*port);
    } else if (path.starts_with("//")) {
        // Keeps a host-less path from reading back as an authority.
        out += "/.";
    }
    out += path;
    if (query)
        out += "?" + *query;
    if (fragment)
        out += "#" + *fragment;
    return out;
}

} // namespace base

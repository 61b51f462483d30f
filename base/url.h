#pragma once
// The parts of WHATWG URL parsing that the program needs: absolute URLs split into their components.

#include <optional>
#include <string>
#include <string_view>

namespace base {

struct Url {
    std::string scheme; // lower case, without ":"
    std::string username;
    std::string password;
    std::string host;                    // lower case for special schemes; empty when the URL has none
    bool hasHost = false;                // "scheme://..." form
    std::optional<unsigned> port;        // absent when none is given or it is the scheme's default
    std::string path;                    // as serialized, e.g. "/a/b"
    std::optional<std::string> query;    // without "?"
    std::optional<std::string> fragment; // without "#"

    /// "scheme://host[:port]", or "null" for schemes without a tuple origin (data:, about:, ...).
    std::string origin() const;
    /// The whole URL, serialized.
    std::string href() const;
};

/// nullopt unless the text is an absolute URL (the text "null", an opaque Origin header, is not).
std::optional<Url> parseUrl(std::string_view);

/// Each maximal invalid UTF-8 subsequence replaced with U+FFFD, as a decoder with replacement does.
std::string toValidUtf8(std::string_view bytes);

/// Percent-decoding; byte sequences that are not UTF-8 become U+FFFD.
std::string percentDecode(std::string_view);

/// The sets of bytes that each URL component percent-encodes.
enum class PercentEncodeSet { C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo };

/// Percent-encodes the bytes of the set; "%" itself is left alone, as the parser does.
std::string percentEncode(std::string_view, PercentEncodeSet);

/// http, https, ws, wss, ftp and file.
bool isSpecialScheme(std::string_view scheme);
/// The port that a special scheme drops from its URLs.
std::optional<unsigned> defaultPort(std::string_view scheme);

} // namespace base

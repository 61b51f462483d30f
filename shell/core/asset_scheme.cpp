/*
 * Answers requests for the front-end files embedded in the program. serveAsset turns the URI into
 * a path with assetPath, tries a few candidate names with findAsset, decompresses the first one
 * found and adds its headers. The name that was found, not the one requested, decides the content
 * type and whether the content security policy is sent. Nothing is kept between calls: each
 * request decompresses its file anew.
 */
#include "shell/core/asset_scheme.h"

#include "base/url.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <variant>

namespace shell {

namespace {

constexpr std::string_view kRoot = config::kProtocolBaseUrl;

// A match needs the magic bytes at exactly this offset, and the first matching row wins. The
// offset is not zero where a format starts with a variable size field or a container header, as in
// WebP and MP4.
struct Signature {
    std::size_t offset;
    // Magics with a NUL byte are given an explicit length, because a view made from a plain
    // literal ends at the first NUL. The WebAssembly one is also split into two literals: in one
    // piece, the "a" of "asm" would be read as a further digit of the hex escape.
    std::string_view magic;
    std::string_view type;
};

// Binary formats only: a text file's type comes from its name.
constexpr std::array kSignatures {
    Signature { 0, "\x89PNG\r\n\x1a\n", "image/png" },
    Signature { 0, "\xff\xd8\xff", "image/jpeg" },
    Signature { 0, "GIF87a", "image/gif" },
    Signature { 0, "GIF89a", "image/gif" },
    Signature { 8, "WEBP", "image/webp" },
    Signature { 0, "BM", "image/bmp" },
    Signature { 0, std::string_view("\x00\x00\x01\x00", 4), "image/vnd.microsoft.icon" },
    Signature { 0, "%PDF-", "application/pdf" },
    Signature { 0, std::string_view("\x00"
                                    "asm",
                       4),
        "application/wasm" },
    Signature { 0, "wOFF", "font/woff" },
    Signature { 0, "wOF2", "font/woff2" },
    Signature { 0, std::string_view("\x00\x01\x00\x00\x00", 5), "font/ttf" },
    Signature { 0, "OTTO", "font/otf" },
    Signature { 0, "PK\x03\x04", "application/zip" },
    Signature { 0, "\x1f\x8b", "application/gzip" },
    Signature { 0, "ID3", "audio/mpeg" },
    Signature { 0, "OggS", "audio/ogg" },
    Signature { 4, "ftyp", "video/mp4" },
    Signature { 0, "\x1a\x45\xdf\xa3", "video/webm" },
};

struct Extension {
    std::string_view extension;
    std::string_view type;
};

// Extensions stand here in lower case and without the dot, since typeFromExtension lowers the
// name's extension before comparing.
constexpr std::array kExtensions {
    Extension { "html", "text/html" },
    Extension { "htm", "text/html" },
    Extension { "js", "text/javascript" },
    Extension { "mjs", "text/javascript" },
    Extension { "css", "text/css" },
    Extension { "json", "application/json" },
    Extension { "map", "application/json" },
    Extension { "svg", "image/svg+xml" },
    Extension { "png", "image/png" },
    Extension { "jpg", "image/jpeg" },
    Extension { "jpeg", "image/jpeg" },
    Extension { "gif", "image/gif" },
    Extension { "webp", "image/webp" },
    Extension { "ico", "image/vnd.microsoft.icon" },
    Extension { "wasm", "application/wasm" },
    Extension { "woff", "font/woff" },
    Extension { "woff2", "font/woff2" },
    Extension { "ttf", "font/ttf" },
    Extension { "otf", "font/otf" },
    Extension { "txt", "text/plain" },
    Extension { "csv", "text/csv" },
    Extension { "xml", "application/xml" },
    Extension { "pdf", "application/pdf" },
    Extension { "mp3", "audio/mpeg" },
    Extension { "mp4", "video/mp4" },
    Extension { "webm", "video/webm" },
};

std::optional<std::string_view> typeFromSignature(std::span<const std::uint8_t> bytes)
{
    for (const Signature& signature : kSignatures) {
        // The size check comes first, so a file shorter than offset plus magic is skipped and
        // memcmp stays within the bytes.
        if (bytes.size() >= signature.offset + signature.magic.size()
            && std::memcmp(bytes.data() + signature.offset, signature.magic.data(), signature.magic.size()) == 0)
            return signature.type;
    }
    return std::nullopt;
}

std::string_view typeFromExtension(std::string_view name)
{
    auto dot = name.rfind('.');
    // The last dot must belong to the file name, not to a directory: "v1.2/readme" has a slash
    // after its last dot and so has no extension.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return "application/octet-stream";
    std::string extension(name.substr(dot + 1));
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const Extension& entry : kExtensions) {
        if (entry.extension == extension)
            return entry.type;
    }
    return "application/octet-stream";
}

// Compares without the key's leading slash, as assetPath strips it from the request too: the key
// "/index.html" matches "index.html". The result points into the caller's span, and is null when
// nothing matches.
const config::EmbeddedAsset* findAsset(std::span<const config::EmbeddedAsset> assets, std::string_view path)
{
    for (const config::EmbeddedAsset& asset : assets) {
        std::string_view key = asset.path;
        if (key.starts_with('/'))
            key.remove_prefix(1);
        if (key == path)
            return &asset;
    }
    return nullptr;
}

struct DecodeError {
    std::string message;
};

// The buffer has exactly the recorded size, so a stream that decodes to more fails for lack of
// room, and one that decodes to less is caught by comparing sizes.
std::variant<std::vector<std::uint8_t>, DecodeError> decompress(const config::EmbeddedAsset& asset)
{
    std::vector<std::uint8_t> bytes(asset.size);
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t decodedSize = bytes.size();
    auto result = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decodedSize, bytes.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != asset.size)
        return DecodeError { "failed to decompress " + std::string(asset.path) };
    return bytes;
}

bridge::SchemeResponse failure(std::string_view origin, std::string message)
{
    bridge::SchemeResponse response;
    response.status = 500;
    // Without this header a page of another origin, as the browser sees it, could not read the
    // status or the message.
    response.headers.push_back({ "Access-Control-Allow-Origin", std::string(origin) });
    response.body.assign(message.begin(), message.end());
    return response;
}

void addSecurityHeaders(std::vector<bridge::Header>& headers, const config::SecurityHeaders& configured)
{
    const std::pair<const char*, const std::optional<std::string>*> ordered[] = {
        { "Access-Control-Allow-Credentials", &configured.accessControlAllowCredentials },
        { "Access-Control-Allow-Headers", &configured.accessControlAllowHeaders },
        { "Access-Control-Allow-Methods", &configured.accessControlAllowMethods },
        { "Access-Control-Expose-Headers", &configured.accessControlExposeHeaders },
        { "Access-Control-Max-Age", &configured.accessControlMaxAge },
        { "Cross-Origin-Embedder-Policy", &configured.crossOriginEmbedderPolicy },
        { "Cross-Origin-Opener-Policy", &configured.crossOriginOpenerPolicy },
        { "Cross-Origin-Resource-Policy", &configured.crossOriginResourcePolicy },
        { "Permission-Policy", &configured.permissionPolicy },
        { "Service-Worker-Allowed", &configured.serviceWorkerAllowed },
        { "Timing-Allow-Origin", &configured.timingAllowOrigin },
        { "X-Content-Type-Options", &configured.xContentTypeOptions },
        { "Quarn-Custom-Header", &configured.quarnCustomHeader },
    };
    // Headers go out in the order of the table. An unset value adds no header, but one set to an
    // empty string still does.
    for (const auto& [name, value] : ordered) {
        if (*value)
            headers.push_back({ name, **value });
    }
}

} // namespace

std::string assetPath(std::string_view uri)
{
    // The query and fragment are cut off before decoding, so an encoded "?" stays part of the
    // name: "/a%3Fb?x=1" names "a?b".
    std::string_view path = uri.substr(0, uri.find_first_of("?#"));
    path = path.starts_with(kRoot) ? path.substr(kRoot.size()) : std::string_view();
    if (path.ends_with('/'))
        path.remove_suffix(1);
    // For "/docs/" the trailing slash is already gone, and the leading one goes after decoding,
    // which leaves "docs". A bare "/" ends up empty and becomes "index.html".
    std::string decoded = base::percentDecode(path);
    if (decoded.starts_with('/'))
        decoded.erase(0, 1);
    return decoded.empty() ? "index.html" : decoded;
}

std::string assetContentType(std::string_view name, std::span<const std::uint8_t> bytes)
{
    // With the signature first, PNG bytes named "photo.jpg" are served as image/png; a name ending
    // in ".svg" goes straight to the extension table.
    if (!name.ends_with(".svg")) {
        if (auto type = typeFromSignature(bytes))
            return std::string(*type);
    }
    return std::string(typeFromExtension(name));
}

bridge::SchemeResponse serveAsset(const bridge::SchemeRequest& request, std::string_view origin,
    const config::SecuritySettings& security, std::span<const config::EmbeddedAsset> assets)
{
    const std::string path = assetPath(request.uri);
    // An unknown route gets the loading page, like a single-page app's own router would.
    const std::string candidates[] = { path, path + ".html", path + "/index.html", "index.html" };
    const config::EmbeddedAsset* asset = nullptr;
    std::string served;
    for (const std::string& candidate : candidates) {
        // For "about" this tries "about", "about.html", "about/index.html" and "index.html", and
        // stops at the first that exists.
        if ((asset = findAsset(assets, candidate))) {
            served = candidate;
            break;
        }
    }
    // Reached only when "index.html" is missing as well; any other unknown path is answered with
    // that page and status 200.
    if (!asset)
        return failure(origin, "asset not found: " + path);

    auto bytes = decompress(*asset);
    if (auto* error = std::get_if<DecodeError>(&bytes))
        return failure(origin, error->message);

    bridge::SchemeResponse response;
    response.status = 200;
    if (security.headers)
        addSecurityHeaders(response.headers, *security.headers);
    response.headers.push_back({ "Access-Control-Allow-Origin", std::string(origin) });
    // The body is moved into the response first, since the content type on the next line is read
    // from it there; the variant's vector is given up by the move.
    response.body = std::move(std::get<std::vector<std::uint8_t>>(bytes));
    response.headers.push_back({ "Content-Type", assetContentType(served, response.body) });
    // Tests the name that was found, so a route that fell back to "index.html" gets the policy
    // too.
    if (served.ends_with(".html") && security.csp)
        response.headers.push_back({ "Content-Security-Policy", *security.csp });
    return response;
}

} // namespace shell

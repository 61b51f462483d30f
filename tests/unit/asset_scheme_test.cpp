#include "shell/core/asset_scheme.h"
#include "shell/core/web_origin.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bridge::Header;

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::string* header(const bridge::SchemeResponse& response, std::string_view name)
{
    return bridge::findHeader(response.headers, name);
}

bridge::SchemeResponse serve(std::string uri, std::string_view origin = "https://app.brenvo.com.br",
    const config::SecuritySettings& security = {})
{
    bridge::SchemeRequest request;
    request.uri = std::move(uri);
    return shell::serveAsset(request, origin, security, config::embeddedAssets());
}

// A small table of compressed files, so that lookup order and types can be seen apart from the loading page.
struct Fixture {
    std::vector<std::vector<std::uint8_t>> compressed;
    std::vector<config::EmbeddedAsset> assets;

    void add(std::string_view path, std::string_view content)
    {
        std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
        std::size_t size = out.size();
        BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
            reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data());
        out.resize(size);
        compressed.push_back(std::move(out));
        assets.clear();
        paths.emplace_back(path);
        sizes.push_back(content.size());
        for (std::size_t i = 0; i < compressed.size(); ++i)
            assets.push_back({ paths[i], compressed[i], sizes[i] });
    }

    bridge::SchemeResponse serve(std::string uri, const config::SecuritySettings& security = {})
    {
        bridge::SchemeRequest request;
        request.uri = std::move(uri);
        return shell::serveAsset(request, "http://127.0.0.1:1420", security, assets);
    }

    std::vector<std::string> paths;
    std::vector<std::size_t> sizes;
};

TEST(AssetScheme, EveryRouteServesTheLoadingPage)
{
    for (const char* uri : { "quarn://localhost", "quarn://localhost/", "quarn://localhost/index.html", "quarn://localhost/vendas/caixa",
             "quarn://localhost/vendas?id=7#total", "quarn://localhost?x=1", "quarn://elsewhere/index.html", "http://127.0.0.1/x" }) {
        SCOPED_TRACE(uri);
        auto response = serve(uri);
        EXPECT_EQ(response.status, 200);
        ASSERT_TRUE(header(response, "Content-Type"));
        EXPECT_EQ(*header(response, "Content-Type"), "text/html");
        EXPECT_NE(text(response.body).find("Abrindo o Brenvo"), std::string::npos);
        EXPECT_EQ(text(response.body).size(), config::embeddedAssets()[0].size);
    }
}

TEST(AssetScheme, AnswersCarryTheWindowOrigin)
{
    auto response = serve("quarn://localhost", "http://127.0.0.1:47811");
    EXPECT_EQ(response.headers, (std::vector<Header> { { "Access-Control-Allow-Origin", "http://127.0.0.1:47811" }, { "Content-Type", "text/html" } }));
    EXPECT_EQ(*header(serve("quarn://localhost", shell::windowOrigin("data:text/html,<p>hi</p>")), "Access-Control-Allow-Origin"), "null");
}

TEST(AssetScheme, ConfiguredSecurityHeadersComeFirstInTheirFixedOrder)
{
    config::SecuritySettings security;
    security.headers.emplace();
    security.headers->quarnCustomHeader = "custom";
    security.headers->xContentTypeOptions = "nosniff";
    security.headers->crossOriginOpenerPolicy = "same-origin";
    security.headers->accessControlAllowCredentials = "true";
    security.headers->crossOriginEmbedderPolicy = "require-corp";
    security.csp = "default-src 'self'";
    auto response = serve("quarn://localhost", "https://app.brenvo.com.br", security);
    EXPECT_EQ(response.headers, (std::vector<Header> {
                                    { "Access-Control-Allow-Credentials", "true" },
                                    { "Cross-Origin-Embedder-Policy", "require-corp" },
                                    { "Cross-Origin-Opener-Policy", "same-origin" },
                                    { "X-Content-Type-Options", "nosniff" },
                                    { "Quarn-Custom-Header", "custom" },
                                    { "Access-Control-Allow-Origin", "https://app.brenvo.com.br" },
                                    { "Content-Type", "text/html" },
                                    { "Content-Security-Policy", "default-src 'self'" },
                                }));
}

TEST(AssetScheme, TheProgramsOwnSettingsAddNothing)
{
    auto response = serve("quarn://localhost", "https://app.brenvo.com.br", config::buildAppConfig().security);
    EXPECT_EQ(response.headers.size(), 2u);
}

TEST(AssetScheme, LookupTriesThePathThenHtmlThenItsIndex)
{
    Fixture files;
    files.add("/index.html", "<p>root</p>");
    files.add("/about.html", "<p>about</p>");
    files.add("/docs/index.html", "<p>docs</p>");
    files.add("/app.js", "console.log(1)");
    files.add("/a b.css", "p{}");
    EXPECT_EQ(text(files.serve("quarn://localhost/about").body), "<p>about</p>");
    EXPECT_EQ(text(files.serve("quarn://localhost/docs/").body), "<p>docs</p>");
    EXPECT_EQ(text(files.serve("quarn://localhost/nowhere").body), "<p>root</p>");
    EXPECT_EQ(*header(files.serve("quarn://localhost/app.js?v=2"), "Content-Type"), "text/javascript");
    EXPECT_EQ(text(files.serve("quarn://localhost/a%20b.css").body), "p{}");
    // The CSP goes with HTML files only.
    config::SecuritySettings security;
    security.csp = "default-src 'self'";
    EXPECT_FALSE(header(files.serve("quarn://localhost/app.js", security), "Content-Security-Policy"));
    EXPECT_TRUE(header(files.serve("quarn://localhost/about", security), "Content-Security-Policy"));
}

TEST(AssetScheme, NoFileAndNoFallbackIsA500NamingThePath)
{
    Fixture files;
    files.add("/app.js", "1");
    auto response = files.serve("quarn://localhost/missing/");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(text(response.body), "asset not found: missing");
    EXPECT_EQ(response.headers, (std::vector<Header> { { "Access-Control-Allow-Origin", "http://127.0.0.1:1420" } }));
}

TEST(AssetScheme, CorruptCompressedBytesAre500NotACrash)
{
    static const std::uint8_t garbage[] = { 0xff, 0xff, 0xff, 0x00, 0x13 };
    const config::EmbeddedAsset broken[] = { { "/index.html", garbage, 64 } };
    bridge::SchemeRequest request;
    request.uri = "quarn://localhost";
    auto response = shell::serveAsset(request, "null", {}, broken);
    EXPECT_EQ(response.status, 500);
    EXPECT_FALSE(response.body.empty());
}

TEST(AssetPath, StripsDecodesAndDefaults)
{
    const std::pair<const char*, const char*> cases[] = {
        { "quarn://localhost", "index.html" },
        { "quarn://localhost/", "index.html" },
        { "quarn://localhost/a/b/", "a/b" },
        { "quarn://localhost/a%2Fb%20c", "a/b c" },
        { "quarn://localhost/%C3%A7", "\xC3\xA7" },
        { "quarn://localhost/%FF", "\xEF\xBF\xBD" },
        { "quarn://localhost/%zz", "%zz" },
        { "quarn://localhost//x", "/x" },
        { "quarn://localhost/x?y=/z#w", "x" },
        { "https://evil.example/index.html", "index.html" },
    };
    for (const auto& [uri, path] : cases)
        EXPECT_EQ(shell::assetPath(uri), path) << uri;
}

TEST(AssetContentType, SignatureFirstThenExtension)
{
    const std::vector<std::uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0 };
    const std::vector<std::uint8_t> plain = { 'h', 'i' };
    const std::vector<std::uint8_t> svgLikeGif = { 'G', 'I', 'F', '8', '9', 'a' };
    EXPECT_EQ(shell::assetContentType("logo.bin", png), "image/png");
    EXPECT_EQ(shell::assetContentType("page.html", plain), "text/html");
    EXPECT_EQ(shell::assetContentType("STYLE.CSS", plain), "text/css");
    EXPECT_EQ(shell::assetContentType("icon.svg", svgLikeGif), "image/svg+xml");
    EXPECT_EQ(shell::assetContentType("data", plain), "application/octet-stream");
}

TEST(WindowOrigin, SchemeHostAndPort)
{
    const std::pair<const char*, const char*> cases[] = {
        { "http://127.0.0.1:47811/", "http://127.0.0.1:47811" },
        { "https://app.brenvo.com.br/", "https://app.brenvo.com.br" },
        { "https://app.brenvo.com.br:443/vendas", "https://app.brenvo.com.br" },
        { "HTTP://Example.COM:8080/a?b#c", "http://example.com:8080" },
        { "http://user:secret@host/", "http://host" },
        { "quarn://localhost", "quarn://localhost" },
        { "http://[::1]:8080/", "http://[::1]:8080" },
        { "data:text/html,<p>hi</p>", "null" },
        { "about:blank", "null" },
        { "not a url", "null" },
        { "", "null" },
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(shell::windowOrigin(url), origin) << url;
}

TEST(UrlScheme, OnlyTextsThatStartLikeAbsoluteUrls)
{
    EXPECT_EQ(shell::urlScheme("HTTPS://x"), "https");
    EXPECT_EQ(shell::urlScheme("data:,x"), "data");
    EXPECT_EQ(shell::urlScheme("web+app:x"), "web+app");
    EXPECT_FALSE(shell::urlScheme("/relative"));
    EXPECT_FALSE(shell::urlScheme("1http://x"));
    EXPECT_FALSE(shell::urlScheme("ht tp://x"));
    EXPECT_FALSE(shell::urlScheme(""));
}

} // namespace

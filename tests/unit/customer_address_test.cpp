/*
 * Checks which customer display addresses are accepted and where such a page may navigate
 * afterwards. urlOf folds both outcomes of shell::customerDisplayUrl into one string, so plain
 * tables can cover accepted and refused values. The last test covers shell::staysOnOrigin, which
 * is given an origin without a trailing slash and lets through some addresses that the first
 * function refuses, such as about:blank.
 */
#include "shell/core/customer_address.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kApp = "https://app.brenvo.com.br/";

// The result is a variant of the finished URL or a RefusedAddress. A refusal becomes "refused: "
// plus its reason, so a value refused by mistake shows why in the failure message.
std::string urlOf(std::string_view value, std::string_view app = kApp)
{
    auto url = shell::customerDisplayUrl(value, app);
    return std::holds_alternative<std::string>(url) ? std::get<std::string>(url) : "refused: " + std::get<shell::RefusedAddress>(url).reason;
}

TEST(CustomerAddress, PathsAndUrlsOnTheAppsOriginAreTaken)
{
    // Full URLs come back normalised: the upper-case row loses its capitals in scheme and host and
    // its default port 443, and a bare origin gains "/". Percent-encoded letters such as %C3%A9
    // stay encoded.
    const std::pair<std::string_view, std::string_view> cases[] = {
        { "/cliente", "https://app.brenvo.com.br/cliente" },
        { "/", "https://app.brenvo.com.br/" },
        { "/cliente/tela?caixa=2#total", "https://app.brenvo.com.br/cliente/tela?caixa=2#total" },
        // A query or fragment may hold what a path may not.
        { "/cliente?volta=../x&s=%2F", "https://app.brenvo.com.br/cliente?volta=../x&s=%2F" },
        { "/cliente...", "https://app.brenvo.com.br/cliente..." },
        { "/caf%C3%A9", "https://app.brenvo.com.br/caf%C3%A9" },
        { "https://app.brenvo.com.br/cliente", "https://app.brenvo.com.br/cliente" },
        { "HTTPS://APP.Brenvo.com.br:443/cliente", "https://app.brenvo.com.br/cliente" },
        { "https://app.brenvo.com.br", "https://app.brenvo.com.br/" },
    };
    for (const auto& [value, url] : cases)
        EXPECT_EQ(urlOf(value), url) << value;
    // A hosted app on a port of its own keeps it.
    EXPECT_EQ(urlOf("/cliente", "http://127.0.0.1:47900/"), "http://127.0.0.1:47900/cliente");
    EXPECT_EQ(urlOf("http://127.0.0.1:47900/c", "http://127.0.0.1:47900/"), "http://127.0.0.1:47900/c");
}

TEST(CustomerAddress, EverythingThatCouldLeaveTheOriginIsRefused)
{
    // Each row pairs a value with a piece of the expected reason, which also fixes which check
    // speaks first: "\t/cliente" is refused for its control character although it does not start
    // with "/" either. The row with a NUL gives its length, 9, because a view made from the
    // literal alone would end after "/cli".
    const std::pair<std::string_view, std::string_view> cases[] = {
        { "https://evil.example/cliente", "not a path on https://app.brenvo.com.br" },
        { "http://app.brenvo.com.br/cliente", "not a path" },
        { "https://app.brenvo.com.br:8443/cliente", "not a path" },
        { "https://app.brenvo.com.br.evil.example/", "not a path" },
        { "https://caixa@app.brenvo.com.br/cliente", "names a user" },
        { "javascript:alert(1)", "not a path" },
        { "JavaScript:alert(1)", "not a path" },
        { "data:text/html,<p>oi</p>", "not a path" },
        { "about:blank", "not a path" },
        { "file:///etc/passwd", "not a path" },
        { "quarn://localhost/", "not a path" },
        { "https:app.brenvo.com.br/cliente", "not a path" },
        { "cliente", "not a path" },
        { "//evil.example", "another host" },
        { "//evil.example/cliente", "another host" },
        { "///evil.example", "another host" },
        { "/\\evil.example", "backslash" },
        { "\\\\evil.example", "backslash" },
        { "/cliente\\..\\..\\x", "backslash" },
        { "/../", "segment" },
        { "/..", "segment" },
        { "/cliente/../../x", "segment" },
        { "/./cliente", "segment" },
        { "https://app.brenvo.com.br/../cliente", "segment" },
        // Encoded variants that a server or proxy may decode before routing.
        { "/%2e%2e/x", "segment" },
        { "/%2E./x", "segment" },
        { "/.%2e", "segment" },
        { "/%2fevil.example", "encoded slash" },
        { "/%2F%2Fevil.example", "encoded slash" },
        { "/%5cevil.example", "encoded slash" },
        { "/cliente x", "space" },
        { "/cliente\n", "control character" },
        { "\t/cliente", "control character" },
        { std::string_view("/cli\0ente", 9), "control character" },
        { "", "empty" },
    };
    for (const auto& [value, word] : cases) {
        const std::string url = urlOf(value);
        EXPECT_TRUE(url.starts_with("refused: ")) << value << " -> " << url;
        // A piece of the reason is enough, so its full wording may change. The prefix check above
        // is still needed, since an accepted URL could contain the word by chance.
        EXPECT_NE(url.find(word), std::string::npos) << value << " -> " << url;
    }
    // An app URL of about:blank offers no host to put the path on, so even a good path is refused.
    EXPECT_TRUE(urlOf("/cliente", "about:blank").starts_with("refused: "));
}

TEST(CustomerAddress, NavigationsStayOnTheOrigin)
{
    constexpr std::string_view origin = "https://app.brenvo.com.br";
    // A blob URL is judged by the origin inside it. The about: addresses must match exactly, so
    // about:blank#x is refused, and port 443 passes because it is the default for https.
    const std::pair<std::string_view, bool> cases[] = {
        { "https://app.brenvo.com.br/cliente", true },
        { "https://app.brenvo.com.br:443/outra?x=1", true },
        { "blob:https://app.brenvo.com.br/5e1c", true },
        { "about:blank", true },
        { "about:srcdoc", true },
        { "https://evil.example/", false },
        { "http://app.brenvo.com.br/cliente", false },
        { "https://app.brenvo.com.br.evil.example/", false },
        { "blob:https://evil.example/5e1c", false },
        { "about:blank#x", false },
        { "javascript:alert(1)", false },
        { "data:text/html,oi", false },
        { "quarn://localhost/", false },
        { "ipc://localhost/x", false },
        { "file:///etc/passwd", false },
        { "not a url", false },
    };
    for (const auto& [url, stays] : cases)
        EXPECT_EQ(shell::staysOnOrigin(url, origin), stays) << url;
}

} // namespace

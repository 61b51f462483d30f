#include "base/url_pattern.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
    const char* pattern;
    const char* url;
    bool matches;
};

TEST(UrlPatternMatches, Table)
{
    const PatternCase cases[] = {
        // Literal parts, every component compared.
        { "https://brenvo.example.com/caixa", "https://brenvo.example.com/caixa", true },
        { "https://brenvo.example.com/caixa", "https://brenvo.example.com/caixa?x=1#y", true }, // search, hash left out: any
        { "https://brenvo.example.com/caixa", "https://brenvo.example.com/caixa/2", false },
        { "https://brenvo.example.com/caixa", "http://brenvo.example.com/caixa", false },
        { "https://brenvo.example.com/caixa", "https://brenvo.example.com:8443/caixa", false }, // port left out: default
        { "https://brenvo.example.com/caixa", "https://evil.example/caixa", false },
        { "HTTPS://Brenvo.Example.com/caixa", "https://brenvo.example.com/caixa", true },
        { "https://brenvo.example.com:443/x", "https://brenvo.example.com/x", true },
        { "https://brenvo.example.com:8443/x", "https://brenvo.example.com:8443/x", true },
        { "https://brenvo.example.com:8443/x", "https://brenvo.example.com/x", false },
        { "https://brenvo.example.com", "https://brenvo.example.com/any/path", true },
        { "https://brenvo.example.com/caixa?x=1", "https://brenvo.example.com/caixa?x=1", true },
        { "https://brenvo.example.com/caixa?x=1", "https://brenvo.example.com/caixa?x=2", false },
        { "https://brenvo.example.com/caixa?x=1", "https://brenvo.example.com/caixa?x=1#h", true },
        { "https://brenvo.example.com/caixa#h", "https://brenvo.example.com/caixa#h", true },
        { "https://brenvo.example.com/caixa#h", "https://brenvo.example.com/caixa?q#h", false }, // search before "#": empty
        { "https://brenvo.example.com?x", "https://brenvo.example.com/?x", true },               // path before "?": "/"
        { "https://brenvo.example.com/caf\xC3\xA9", "https://brenvo.example.com/caf%C3%A9", true },
        { "https://brenvo.example.com/a b", "https://brenvo.example.com/a%20b", true },
        // Wildcards.
        { "https://*.example.com/*", "https://shop.example.com/", true },
        { "https://*.example.com/*", "https://a.b.example.com/x/y?z#w", true },
        { "https://*.example.com/*", "https://example.com/", false },
        { "https://*.example.com/*", "https://evilexample.com/", false },
        { "https://*.example.com/*", "https://shop.example.com.evil.test/", false },
        { "https://*.example.com/*", "http://shop.example.com/", false },
        { "https://*.example.com/*", "https://shop.example.com:444/", false },
        { "*://brenvo.example.com/*", "wss://brenvo.example.com/s", true },
        { "https://brenvo.example.com:*/*", "https://brenvo.example.com:9999/", true },
        { "https://brenvo.example.com/app/*", "https://brenvo.example.com/app/", true },
        { "https://brenvo.example.com/app/*", "https://brenvo.example.com/app", false },
        { "https://brenvo.example.com/app/*", "https://brenvo.example.com/application", false },
        { "https://brenvo.example.com/*/edit", "https://brenvo.example.com/a/b/edit", true },
        { "https://brenvo.example.com/x?mode=*", "https://brenvo.example.com/x?mode=caixa", true },
        { "https://brenvo.example.com/x?mode=*", "https://brenvo.example.com/x?other", false },
        { "https://brenvo.example.com/x?*#*", "https://brenvo.example.com/x?a#b", true },
        { "http://127.0.0.1:*/*", "http://127.0.0.1:8123/", true },
        { "http://localhost/*", "http://127.0.0.1/", false },
        // Named groups: one or more characters up to the component's delimiter.
        { "https://:tenant.example.com/*", "https://loja1.example.com/", true },
        { "https://:tenant.example.com/*", "https://a.b.example.com/", false },
        { "https://:tenant.example.com/*", "https://.example.com/", false },
        { "https://brenvo.example.com/books/:id", "https://brenvo.example.com/books/123", true },
        { "https://brenvo.example.com/books/:id", "https://brenvo.example.com/books/", false },
        { "https://brenvo.example.com/books/:id", "https://brenvo.example.com/books/1/2", false },
        { "https://brenvo.example.com/:a/:b", "https://brenvo.example.com/x/y", true },
        { "https://brenvo.example.com/?:q", "https://brenvo.example.com/?x", true },
        { "https://brenvo.example.com/?:q", "https://brenvo.example.com/", false },
        // Credentials: left out, they match any; given, they must match.
        { "https://brenvo.example.com/*", "https://u:p@brenvo.example.com/", true },
        { "https://admin@brenvo.example.com/*", "https://admin@brenvo.example.com/", true },
        { "https://admin@brenvo.example.com/*", "https://guest@brenvo.example.com/", false },
        { "https://admin:pw@brenvo.example.com/*", "https://admin:other@brenvo.example.com/", false },
        // Escapes and other hosts and schemes.
        { "https://brenvo.example.com/a\\*b", "https://brenvo.example.com/a*b", true },
        { "https://brenvo.example.com/a\\*b", "https://brenvo.example.com/axxb", false },
        { "https://brenvo.example.com/\\:id", "https://brenvo.example.com/:id", true },
        { "http://[::1]:8080/*", "http://[0:0::1]:8080/x", true },
        { "quarn://localhost/*", "quarn://localhost/index.html", true },
        { "quarn://localhost", "quarn://localhost", true },
        { "data:*", "data:text/plain,x", true },
        // Invalid patterns and URLs never match.
        { "https://brenvo.example.com/(\\d+)", "https://brenvo.example.com/12", false },
        { "https://brenvo.example.com/{a}?", "https://brenvo.example.com/a", false },
        { "https://brenvo.example.com/:id?", "https://brenvo.example.com/", false },
        { "https://brenvo.example.com/*?mode=*", "https://brenvo.example.com/x?mode=caixa", false }, // "?" after "*" is a modifier
        { "https://brenvo.example.com/*+", "https://brenvo.example.com/x", false },
        { "https://brenvo.example.com/:a/:a", "https://brenvo.example.com/x/y", false },
        { "https://brenvo.example.com/:1", "https://brenvo.example.com/:1", false },
        { "https://brenvo.example.com/x\\", "https://brenvo.example.com/x\\", false },
        { "brenvo.example.com/*", "https://brenvo.example.com/", false },
        { "*", "https://brenvo.example.com/", false },
        { "https://*/*", "null", false },
        { "https://*/*", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.url);
        EXPECT_EQ(base::urlPatternMatches(c.pattern, c.url), c.matches);
    }
}

TEST(ParseUrlPattern, FillsLeftOutComponents)
{
    auto pattern = base::parseUrlPattern("https://*.example.com/*");
    ASSERT_TRUE(pattern);
    using Kind = base::UrlPatternPart::Kind;
    ASSERT_EQ(pattern->protocol.parts.size(), 1u);
    EXPECT_EQ(pattern->protocol.parts[0].text, "https");
    ASSERT_EQ(pattern->hostname.parts.size(), 2u);
    EXPECT_EQ(pattern->hostname.parts[0].kind, Kind::Wildcard);
    EXPECT_EQ(pattern->hostname.parts[1].text, ".example.com");
    EXPECT_TRUE(pattern->port.parts.empty());
    for (const auto* component : { &pattern->username, &pattern->password, &pattern->search, &pattern->hash }) {
        ASSERT_EQ(component->parts.size(), 1u);
        EXPECT_EQ(component->parts[0].kind, Kind::Wildcard);
    }

    auto groups = base::parseUrlPattern("https://h/:shop/:item_2");
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->pathname.parts.size(), 4u);
    EXPECT_EQ(groups->pathname.parts[1].kind, Kind::Group);
    EXPECT_EQ(groups->pathname.parts[1].text, "shop");
    EXPECT_EQ(groups->pathname.parts[3].text, "item_2");
}

TEST(UrlPatternMatches, ManyWildcardsStayFast)
{
    std::string pattern = "https://h/";
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    pattern += "b";
    EXPECT_FALSE(base::urlPatternMatches(pattern, "https://h/" + std::string(300, 'a')));

    // Long patterns against long URLs.
    std::string groups = "https://h/";
    for (int i = 0; i < 3000; ++i)
        groups += ":g" + std::to_string(i) + "/";
    std::string url = "https://h/";
    for (int i = 0; i < 3000; ++i)
        url += "x/";
    EXPECT_TRUE(base::urlPatternMatches(groups, url));
}

} // namespace

#include "base/url.h"

#include <gtest/gtest.h>

namespace {

struct HrefCase {
    const char* input;
    const char* href; // nullptr: not an absolute URL
};

TEST(ParseUrl, SerializesWhatItAccepts)
{
    const HrefCase cases[] = {
        { "https://Brenvo.Example.COM/Caixa", "https://brenvo.example.com/Caixa" },
        { "HTTPS://brenvo.example.com:443/", "https://brenvo.example.com/" },
        { "http://127.0.0.1:80", "http://127.0.0.1/" },
        { "http://127.0.0.1:8443/a?b#c", "http://127.0.0.1:8443/a?b#c" },
        { "ws://h:80/x", "ws://h/x" },
        { "wss://h:443", "wss://h/" },
        { "ftp://h:21/", "ftp://h/" },
        { "http://h:0/", "http://h:0/" },
        { "http://h:/", "http://h/" },
        { "  http://h/\t\n  ", "http://h/" },
        { "http://h/a/./b/../c", "http://h/a/c" },
        { "http://h/a/%2e%2E/b", "http://h/b" },
        { "http://h/a/..", "http://h/" },
        { "http://h/a b/\xC3\xA9", "http://h/a%20b/%C3%A9" },
        { "http:\\\\h\\a\\b", "http://h/a/b" },
        { "http:h/x", "http://h/x" },
        { "http://h?q=a b'", "http://h/?q=a%20b%27" },
        { "http://h#a b", "http://h/#a%20b" },
        { "http://user:pa ss@h/", "http://user:pa%20ss@h/" },
        { "http://a@b@h/", "http://a%40b@h/" },
        { "http://0x7f.1/", "http://127.0.0.1/" },
        { "http://2130706433/", "http://127.0.0.1/" },
        { "http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/" },
        { "http://[2001:DB8::1:0:0:1]/", "http://[2001:db8::1:0:0:1]/" },
        { "http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/" },
        { "http://h%41.com/", "http://ha.com/" },
        { "quarn://localhost", "quarn://localhost" },
        { "quarn://localhost/index.html", "quarn://localhost/index.html" },
        { "QUARN://LocalHost/a/../b", "quarn://LocalHost/b" },
        { "ipc://localhost/plugin%3Awindow%7Cset_title", "ipc://localhost/plugin%3Awindow%7Cset_title" },
        { "quarn:///x", "quarn:///x" },
        { "quarn:/x/y", "quarn:/x/y" },
        { "quarn://h:99/", "quarn://h:99/" },
        { "data:text/plain,hi there", "data:text/plain,hi there" },
        { "about:blank", "about:blank" },
        { "file:///home/caixa/a.txt", "file:///home/caixa/a.txt" },
        { "file://localhost/etc", "file:///etc" },
        { "file://server/share", "file://server/share" },
        { "null", nullptr },
        { "", nullptr },
        { "/relative/path", nullptr },
        { "1http://h/", nullptr },
        { "http://", nullptr },
        { "http:///", nullptr },
        { "http://user@/", nullptr },
        { "http://h:65536/", nullptr },
        { "http://h:8o/", nullptr },
        { "http://h:-1/", nullptr },
        { "http://a b/", nullptr },
        { "http://a%20b/", nullptr },
        { "http://a<b/", nullptr },
        { "http://256.0.0.1/", nullptr },
        { "http://1.2.3.4.5/", nullptr },
        { "http://[::1/", nullptr },
        { "http://[1:2:3:4:5:6:7:8:9]/", nullptr },
        { "http://[::1::2]/", nullptr },
        { "http://m\xC3\xBCnchen.de/", nullptr },
        { "quarn://a b/", nullptr },
        { "quarn://:80/", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto url = base::parseUrl(c.input);
        if (!c.href) {
            EXPECT_FALSE(url.has_value());
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->href(), c.href);
    }
}

TEST(ParseUrl, SplitsComponents)
{
    auto url = base::parseUrl("HTTPS://User:Secret@Shop.Example:8443/caixa/abrir?x=1&y#topo");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->username, "User");
    EXPECT_EQ(url->password, "Secret");
    EXPECT_EQ(url->host, "shop.example");
    EXPECT_TRUE(url->hasHost);
    EXPECT_EQ(url->port, 8443u);
    EXPECT_EQ(url->path, "/caixa/abrir");
    EXPECT_EQ(url->query, "x=1&y");
    EXPECT_EQ(url->fragment, "topo");

    auto bare = base::parseUrl("https://shop.example");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->port, std::nullopt);
    EXPECT_EQ(bare->path, "/");
    EXPECT_EQ(bare->query, std::nullopt);
    EXPECT_EQ(bare->fragment, std::nullopt);

    // An empty query or fragment is still there.
    auto empty = base::parseUrl("https://shop.example/?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->query, "");
    EXPECT_EQ(empty->fragment, "");

    auto data = base::parseUrl("data:text/html,<p>oi</p>");
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->hasHost);
    EXPECT_EQ(data->path, "text/html,<p>oi</p>");

    auto own = base::parseUrl("quarn://localhost");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->host, "localhost");
    EXPECT_EQ(own->path, "");
}

TEST(UrlOrigin, IsATupleOnlyForHostedSchemes)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://brenvo.example.com/caixa?x#y", "https://brenvo.example.com" },
        { "https://brenvo.example.com:443/", "https://brenvo.example.com" },
        { "http://127.0.0.1:8123/", "http://127.0.0.1:8123" },
        { "http://u:p@h/", "http://h" },
        { "quarn://localhost/index.html", "quarn://localhost" },
        { "ipc://localhost:9/x", "ipc://localhost:9" },
        { "blob:https://h.example/1234", "https://h.example" },
        { "blob:data:text/plain,x", "null" },
        { "data:text/plain,hi", "null" },
        { "about:blank", "null" },
        { "file:///etc/passwd", "null" },
        { "quarn:/x", "null" },
    };
    for (const auto& [input, origin] : cases) {
        SCOPED_TRACE(input);
        auto url = base::parseUrl(input);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->origin(), origin);
    }
}

TEST(PercentDecode, DecodesAndReplacesInvalidUtf8)
{
    const std::pair<const char*, const char*> cases[] = {
        { "plugin%3Awindow%7Cset_title", "plugin:window|set_title" },
        { "plugin:window|set_title", "plugin:window|set_title" },
        { "%41%62c", "Abc" },
        { "%c3%a9", "\xC3\xA9" },
        { "%", "%" },
        { "%4", "%4" },
        { "%zz%41", "%zzA" },
        { "100%", "100%" },
        { "a+b", "a+b" },
        { "%FF", "\xEF\xBF\xBD" },
        { "%C3", "\xEF\xBF\xBD" },
        { "%C3x", "\xEF\xBF\xBDx" },
        { "%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD" },                // overlong "/"
        { "%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // a surrogate: each byte stands alone
        { "%E2%82", "\xEF\xBF\xBD" },                            // one replacement for a truncated sequence
        { "%F0%9F%98%80", "\xF0\x9F\x98\x80" },
        { "%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // beyond U+10FFFF
        { "\xFF"
          "a",
            "\xEF\xBF\xBD"
            "a" },
    };
    for (const auto& [input, decoded] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(base::percentDecode(input), decoded);
    }
    EXPECT_EQ(base::percentDecode(std::string_view("a%00b", 5)), std::string("a\0b", 3));
}

} // namespace

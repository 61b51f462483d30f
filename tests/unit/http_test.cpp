#include "base/http.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One table for the three rules, so that a byte's fate under each reads in one line: a token names methods and
// headers, visible ASCII is what is read as text and handed to the engine, a header value is what a page can send.
TEST(HttpRules, EachByteClassUnderEachRule)
{
    struct Case {
        std::string text;
        bool isToken, isVisible, isValue;
    } cases[] = {
        { "Quarn-Callback", true, true, true },
        { "!#$%&'*+-.^_`|~09azAZ", true, true, true },
        { "", false, true, true },
        { "two words", false, true, true },
        { "a\tb", false, true, true },
        { "a:b", false, true, true },
        { "a\x01", false, false, true },
        { "a\x7f", false, false, true },
        { "caf\xC3\xA9", false, false, true },
        { "a\rb", false, false, false },
        { "a\nSet-Cookie: x=1", false, false, false },
        { std::string("a\0b", 3), false, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::isHttpToken(c.text), c.isToken) << c.text;
        EXPECT_EQ(base::isVisibleAscii(c.text), c.isVisible) << c.text;
        EXPECT_EQ(base::isHeaderValue(c.text), c.isValue) << c.text;
    }
}

TEST(HttpDate, ThePreferredFormOnly)
{
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        { "Sun, 06 Nov 1994 08:49:37 GMT", 784111777 },
        { "Thu, 01 Jan 1970 00:00:00 GMT", 0 },
        { "Tue, 29 Feb 2028 23:59:59 GMT", 1835481599 },
        { "Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt }, // the obsolete forms
        { "Sun Nov  6 08:49:37 1994", std::nullopt },
        { "Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt },
        { "Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt },
        { "Sun, 06 Nov 1994 24:49:37 GMT", std::nullopt },
        { "Xyz, 06 Nov 1994 08:49:37 GMT", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(base::parseHttpDate(text), seconds) << text;
}

} // namespace

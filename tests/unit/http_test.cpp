#include "base/http.h"

#include <gtest/gtest.h>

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

} // namespace

#include "bridge/js_value.h"

#include <gtest/gtest.h>

namespace {

TEST(JsValue, OfLinuxIsExactlyAJsonParseCall)
{
    EXPECT_EQ(bridge::jsValue("linux"), "JSON.parse('\"linux\"')");
    EXPECT_EQ(bridge::jsValue("linux").size(), 21u);
}

TEST(JsValue, EscapesBackslashesAndSingleQuotes)
{
    // JSON text of  a'b\c  is "a'b\\c"; each backslash and quote then gets one more backslash.
    EXPECT_EQ(bridge::jsValue("a'b\\c"), "JSON.parse('\"a\\'b\\\\\\\\c\"')");
}

TEST(JsValue, InvalidUtf8BecomesReplacementCharacter)
{
    EXPECT_EQ(bridge::toJsonText(std::string("a\xff")), "\"a\xEF\xBF\xBD\"");
}

} // namespace

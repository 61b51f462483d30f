/*
 * Checks that placeholders and fills must match both ways, and that the template is searched only
 * once. The result is a variant, either the filled text or a TemplateError, so each test checks
 * which one it holds before reading it.
 */
#include "bridge/template.h"

#include <gtest/gtest.h>

namespace {

TEST(FillTemplate, ReplacesEveryOccurrenceInOrder)
{
    const bridge::Fill fills[] = { bridge::rawFill("fn", "f()"), bridge::templateFill("os", "linux") };
    // A raw fill goes in as it is. A template fill is written as JSON first, so linux becomes
    // "linux" with its quotes, and then stands in a single-quoted string for JSON.parse.
    auto filled = bridge::fillTemplate("__RAW_fn__; __TEMPLATE_os__ + __TEMPLATE_os__", fills);
    ASSERT_TRUE(std::holds_alternative<std::string>(filled));
    EXPECT_EQ(std::get<std::string>(filled), "f(); JSON.parse('\"linux\"') + JSON.parse('\"linux\"')");
}

TEST(FillTemplate, RejectsUnfilledAndUnknownPlaceholders)
{
    const bridge::Fill some[] = { bridge::templateFill("a", 1) };
    auto unfilled = bridge::fillTemplate("__TEMPLATE_a__ __TEMPLATE_b__", some);
    ASSERT_TRUE(std::holds_alternative<bridge::TemplateError>(unfilled));
    EXPECT_EQ(std::get<bridge::TemplateError>(unfilled).message, "unfilled placeholder __TEMPLATE_b__");

    // The same fill is now left over, which is an error as well.
    auto unknown = bridge::fillTemplate("no placeholder here", some);
    ASSERT_TRUE(std::holds_alternative<bridge::TemplateError>(unknown));
    EXPECT_EQ(std::get<bridge::TemplateError>(unknown).message, "unknown placeholder __TEMPLATE_a__");
}

TEST(FillTemplate, AValueThatLooksLikeAPlaceholderIsNotFilledAgain)
{
    const bridge::Fill fills[] = { bridge::rawFill("x", "__TEMPLATE_y__"), bridge::templateFill("z", 2) };
    auto filled = bridge::fillTemplate("__RAW_x__ __TEMPLATE_z__", fills);
    ASSERT_TRUE(std::holds_alternative<std::string>(filled));
    EXPECT_EQ(std::get<std::string>(filled), "__TEMPLATE_y__ JSON.parse('2')");

    // Nor when another fill names it: a value is never searched for placeholders.
    const bridge::Fill hostile[] = { bridge::rawFill("a", "\"__RAW_b__\""), bridge::rawFill("b", "\"); alert(1); (\"") };
    // If b were filled inside a's value, its leading quote would close the string there and
    // alert(1) would run as code.
    auto injected = bridge::fillTemplate("f(__RAW_a__, __RAW_b__)", hostile);
    ASSERT_TRUE(std::holds_alternative<std::string>(injected));
    EXPECT_EQ(std::get<std::string>(injected), "f(\"__RAW_b__\", \"); alert(1); (\")");
}

} // namespace

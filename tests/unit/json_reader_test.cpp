#include "bridge/json_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonReader, NestingAndSizeDoNotCrashOrHang)
{
    // 100,000 levels: refused at the limit, quickly, with the position of the first level too many.
    auto start = std::chrono::steady_clock::now();
    std::string deep(100000, '[');
    auto parsed = bridge::readJson(deep);
    ASSERT_TRUE(std::holds_alternative<bridge::JsonError>(parsed));
    EXPECT_EQ(std::get<bridge::JsonError>(parsed).message, "recursion limit exceeded at line 1 column 129");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    std::string deepObjects;
    for (int i = 0; i < 100000; ++i)
        deepObjects += "{\"a\":";
    EXPECT_TRUE(std::holds_alternative<bridge::JsonError>(bridge::readJson(deepObjects)));

    // At the limit itself the document is read.
    std::string atLimit = std::string(bridge::kJsonNestingLimit, '[') + std::string(bridge::kJsonNestingLimit, ']');
    EXPECT_TRUE(std::holds_alternative<nlohmann::json>(bridge::readJson(atLimit)));

    // Wide is fine: a large flat array is not a nesting problem.
    std::string wide = "[0";
    for (int i = 0; i < 200000; ++i)
        wide += ",[1]";
    wide += "]";
    EXPECT_TRUE(std::holds_alternative<nlohmann::json>(bridge::readJson(wide)));
}

TEST(JsonReader, ErrorsAreValuesWithPositions)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        { "", " at line 1 column 1" },
        { "[1,]", " at line 1 column 4" },
        { "{}x", " at line 1 column 3" },
        { "\"\xFF\"", " at line 1 column 2" },
        { "1e999", " at line 1 column 5" },
        { "[1,\n\n 2,\n x]", " at line 4 column 2" },
    };
    for (const auto& [text, suffix] : cases) {
        auto parsed = bridge::readJson(text);
        ASSERT_TRUE(std::holds_alternative<bridge::JsonError>(parsed)) << text;
        const std::string& message = std::get<bridge::JsonError>(parsed).message;
        EXPECT_TRUE(message.ends_with(suffix)) << text << " -> " << message;
        EXPECT_FALSE(message.starts_with("[json")) << message;
    }
}

} // namespace

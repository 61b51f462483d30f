#include "bridge/media_type.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaType, ParsesTypesAndParameters)
{
    auto plain = bridge::parseMediaType(" Application/JSON ; Charset=\"utf-8\" ;; q=1 ");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->essence(), "application/json");
    ASSERT_EQ(plain->parameters.size(), 2u);
    EXPECT_EQ(plain->parameters[0], (std::pair<std::string, std::string>("charset", "utf-8")));
    EXPECT_EQ(plain->toString(), "application/json; charset=utf-8; q=1");
    EXPECT_EQ(bridge::parseMediaType("a/b; n=\"x y\"")->toString(), "a/b; n=\"x y\"");

    for (std::string_view bad : { "", "json", "/json", "application/", "a b/c", "a/b; =x", "a/b; n", "a/b; n=\"open" })
        EXPECT_FALSE(bridge::parseMediaType(bad)) << bad;
}

} // namespace

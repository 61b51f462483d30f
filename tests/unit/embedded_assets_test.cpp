/*
 * Checks that exactly one asset is embedded, the index page, and that its compressed bytes are
 * fewer than its stated size.
 */
#include "config/embedded_assets.h"

#include <gtest/gtest.h>

namespace {

TEST(EmbeddedAssets, HoldsOnlyTheLoadingPage)
{
    auto assets = config::embeddedAssets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].path, "/index.html");
    EXPECT_LT(assets[0].compressed.size(), assets[0].size);
}

} // namespace

#include "config/app_config.h"
#include "config/app_url.h"
#include "config/default_icon.h"
#include "config/embedded_assets.h"
#include "config/permission_authority.h"

#include <gtest/gtest.h>

namespace {

// The window's title, size, centring and minimum are checked on the real window (tests/e2e/test_window.py); here,
// what the rest of the program decides from the record.

TEST(AppConfig, TheMainWindowLoadsTheHostedAppAsARemotePage)
{
    const config::AppConfig record = config::buildAppConfig();
    ASSERT_EQ(record.windows.size(), 1u);
    const config::WindowConfig& main = record.windows.front();
    EXPECT_EQ(main.url.kind, config::WebviewUrl::Kind::External);
    EXPECT_EQ(main.url.value, config::kAppUrl);
    // Whatever the build's URL, the hosted app is not one of the program's own pages: its commands are refused.
    EXPECT_EQ(config::classify_origin(main.url.value, record, config::kRegisteredSchemes).kind, config::Origin::Kind::Remote);
}

TEST(AppConfig, FrontendLocationIsTheDistributionUrlOrTheSchemeRoot)
{
    struct Case {
        config::FrontendDist dist;
        std::string location;
    } cases[] = {
        { { config::FrontendDist::Kind::Directory, { "../dist" } }, "quarn://localhost" },
        { { config::FrontendDist::Kind::Absent, {} }, "quarn://localhost" },
        { { config::FrontendDist::Kind::Url, { "http://127.0.0.1:1430/" } }, "http://127.0.0.1:1430/" },
        { { config::FrontendDist::Kind::Url, {} }, "quarn://localhost" },
        { { config::FrontendDist::Kind::Files, { "index.html" } }, "quarn://localhost" },
    };
    for (const Case& c : cases) {
        config::AppConfig record = config::buildAppConfig();
        record.frontendDist = c.dist;
        EXPECT_EQ(config::frontendLocation(record), c.location);
    }
}

TEST(AppConfig, TheRecordAndThePackageNameOneVersion)
{
    const config::AppConfig record = config::buildAppConfig();
    const config::PackageInfo package = config::packageInfo();
    EXPECT_EQ(record.version, std::to_string(package.version.major) + "." + std::to_string(package.version.minor) + "."
            + std::to_string(package.version.patch));
    EXPECT_EQ(record.productName, package.name);
}

TEST(DefaultIcon, IsOpaqueBrandColoursInTheMiddle)
{
    const auto& pixels = config::defaultIcon();
    ASSERT_EQ(pixels.size(), 4096u);
    auto at = [&](int x, int y) { return &pixels[(y * 32 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0); // a rounded corner
    const std::uint8_t* centre = at(16, 16);
    EXPECT_EQ(centre[3], 0xFF);
    const std::uint8_t* background = at(16, 10);
    EXPECT_EQ(std::vector<int>(background, background + 3), (std::vector<int> { 0x14, 0x20, 0x1B }));
}

TEST(EmbeddedAssets, HoldsOnlyTheLoadingPage)
{
    auto assets = config::embeddedAssets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].path, "/index.html");
    EXPECT_LT(assets[0].compressed.size(), assets[0].size);
}

} // namespace

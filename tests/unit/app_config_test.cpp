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
    EXPECT_EQ(record.version, std::to_string(package.version.major) + "." + std::to_string(package.version.minor) + "." + std::to_string(package.version.patch));
    EXPECT_EQ(record.productName, package.name);
}

} // namespace

/*
 * Builds the configuration and package records from literals, as a new value on each call.
 * buildAppConfig takes its single window from mainWindowConfig, and frontendLocation reads the
 * record's distribution to pick a base address. Fields not assigned here keep the initializers of
 * their structs.
 */
#include "config/app_config.h"

#include "config/app_url.h"

namespace config {

WindowConfig mainWindowConfig()
{
    WindowConfig window;
    window.label = "main";
    window.url = { WebviewUrl::Kind::External, std::string(kAppUrl) };
    window.center = true;
    window.width = 1280.0;
    window.height = 800.0;
    window.minWidth = 380.0;
    window.minHeight = 640.0;
    window.title = "Brenvo \u2014 Ponto de Venda";
    return window;
}

AppConfig buildAppConfig()
{
    AppConfig record;
    record.productName = "Brenvo";
    record.version = "1.0.0";
    record.identifier = std::string(kIdentifier);
    record.windows.push_back(mainWindowConfig());
    record.frontendDist = { FrontendDist::Kind::Directory, { "../dist" } };
    record.bundle.icon = { "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico" };
    record.bundle.rpmRelease = "1";
    return record;
}

PackageInfo packageInfo()
{
    // The name and version repeat the literals in buildAppConfig, with the version as three
    // numbers, so change both together.
    return PackageInfo {
        .name = "Brenvo",
        .version = { 1, 0, 0 },
        .description = "Brenvo \u2014 Sistema de Ponto de Venda (App Desktop)",
        .authors = "Marina Albuquerque",
        .packageName = "brenvo-desktop",
    };
}

std::string frontendLocation(const AppConfig& record)
{
    // A Url distribution with no values takes the fallback, as does the Directory that
    // buildAppConfig sets.
    if (record.frontendDist.kind == FrontendDist::Kind::Url && !record.frontendDist.values.empty())
        return record.frontendDist.values.front();
    return std::string(kProtocolBaseUrl);
}

} // namespace config

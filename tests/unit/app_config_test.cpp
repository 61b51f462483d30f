#include "config/app_config.h"
#include "config/default_icon.h"
#include "config/embedded_assets.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowConfig, DefaultsOfADefinitionThatOmitsEveryKey)
{
    const config::WindowConfig w;
    EXPECT_EQ(w.label, "main");
    EXPECT_TRUE(w.create);
    EXPECT_EQ(w.url.kind, config::WebviewUrl::Kind::App);
    EXPECT_EQ(w.url.value, "index.html");
    EXPECT_EQ(w.width, 800.0);
    EXPECT_EQ(w.height, 600.0);
    EXPECT_EQ(w.title, "Quarn App");
    EXPECT_FALSE(w.center || w.x || w.y || w.minWidth || w.minHeight || w.maxWidth || w.maxHeight || w.preventOverflow);
    // Flags that default to on.
    for (bool on : { w.dragDropEnabled, w.resizable, w.maximizable, w.minimizable, w.closable, w.focus, w.focusable,
             w.visible, w.decorations, w.shadow, w.allowLinkPreview, w.generalAutofillEnabled })
        EXPECT_TRUE(on);
    // Flags that default to off.
    for (bool off : { w.fullscreen, w.transparent, w.maximized, w.alwaysOnBottom, w.alwaysOnTop, w.visibleOnAllWorkspaces,
             w.contentProtected, w.skipTaskbar, w.hiddenTitle, w.acceptFirstMouse, w.incognito, w.zoomHotkeysEnabled,
             w.browserExtensionsEnabled, w.useHttpsScheme, w.javascriptDisabled, w.disableInputAccessoryView })
        EXPECT_FALSE(off);
    EXPECT_EQ(w.titleBarStyle, config::TitleBarStyle::Visible);
    EXPECT_EQ(w.scrollBarStyle, config::ScrollBarStyle::Default);
    EXPECT_FALSE(w.userAgent || w.windowClassname || w.theme || w.parent || w.proxyUrl || w.devtools || w.backgroundColor
        || w.dataDirectory || w.dataStoreIdentifier || w.windowEffects || w.trafficLightPosition);
}

TEST(WindowConfig, TheMainWindow)
{
    const config::WindowConfig w = config::mainWindowConfig();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Brenvo \xE2\x80\x94 Ponto de Venda");
    EXPECT_EQ(w.width, 1280.0);
    EXPECT_EQ(w.height, 800.0);
    EXPECT_EQ(w.minWidth, 380.0);
    EXPECT_EQ(w.minHeight, 640.0);
    EXPECT_FALSE(w.maxWidth || w.maxHeight);
    EXPECT_TRUE(w.center);
    EXPECT_TRUE(w.resizable && w.visible && w.focus && w.decorations && w.dragDropEnabled);
    EXPECT_FALSE(w.zoomHotkeysEnabled || w.incognito || w.maximized || w.fullscreen);
    EXPECT_EQ(w.url.kind, config::WebviewUrl::Kind::External);
    EXPECT_TRUE(w.url.value.starts_with("http")) << w.url.value;
    EXPECT_TRUE(w.url.value.ends_with("/")) << w.url.value;
}

TEST(AppConfig, Record)
{
    const config::AppConfig record = config::buildAppConfig();
    EXPECT_EQ(record.productName, "Brenvo");
    EXPECT_EQ(record.version, "1.0.0");
    EXPECT_EQ(record.identifier, "com.brenvo.desktop");
    ASSERT_EQ(record.windows.size(), 1u);
    EXPECT_FALSE(record.withGlobalApi || record.gtkApplicationId || record.security.freezePrototype);
    EXPECT_FALSE(record.security.csp || record.security.headers);
    EXPECT_TRUE(record.security.capabilities.empty());
    EXPECT_TRUE(record.plugins.empty());
    EXPECT_EQ(config::frontendLocation(record), "quarn://localhost");
    EXPECT_EQ(record.bundle.icon.front(), "icons/32x32.png");
    EXPECT_EQ(record.bundle.rpmRelease, "1");
}

TEST(AppConfig, PackageInformation)
{
    const config::PackageInfo info = config::packageInfo();
    EXPECT_EQ(info.name, "Brenvo");
    EXPECT_EQ(info.version.major, 1u);
    EXPECT_EQ(info.version.minor, 0u);
    EXPECT_EQ(info.version.patch, 0u);
    EXPECT_EQ(info.description, "Brenvo \xE2\x80\x94 Sistema de Ponto de Venda (App Desktop)");
    EXPECT_EQ(info.crateName, "brenvo-desktop");
    EXPECT_FALSE(info.authors.empty());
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

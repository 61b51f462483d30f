/*
 * Checks what bridge::registerCorePlugins puts into an empty registry: the plugins, their order
 * and their script count.
 */
#include "bridge/core_plugins.h"

#include <gtest/gtest.h>

namespace {

TEST(CorePlugins, RegisteredInTheirFixedOrderWithThreeScripts)
{
    bridge::PluginRegistry registry;
    bridge::registerCorePlugins(registry);
    std::vector<std::string> names;
    for (const auto& plugin : registry.plugins())
        names.emplace_back(plugin->name());
    // The vector comparison fixes order and number together, so an added plugin must be listed
    // here too.
    EXPECT_EQ(names, (std::vector<std::string> { "path", "event", "window", "webview", "app", "resources", "image", "menu" }));
    EXPECT_EQ(registry.initializationScripts().size(), 3u);
    EXPECT_TRUE(registry.find("window"));
    EXPECT_FALSE(registry.find("tray"));
    EXPECT_FALSE(registry.initializeAll({}));
}

} // namespace

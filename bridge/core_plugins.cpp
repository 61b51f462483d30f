#include "bridge/core_plugins.h"

#include "bridge/template.h"
#include "bridge_scripts.h"

#include <array>

namespace bridge {

namespace {

// A core plugin: a name and, for three of them, a page script. Their commands are never reached:
// the permission manifest refuses every one before routing, so none is implemented here.
class CorePlugin final : public Plugin {
public:
    CorePlugin(std::string_view name, std::optional<std::string> script)
        : m_name(name)
        , m_script(std::move(script))
    {
    }
    std::string_view name() const override { return m_name; }
    std::optional<std::string> initializationScript() const override { return m_script; }

private:
    std::string_view m_name;
    std::optional<std::string> m_script;
};

} // namespace

void registerCorePlugins(PluginRegistry& registry)
{
    registry.add(std::make_unique<CorePlugin>("path",
        fillBuiltInTemplate(scripts::path_plugin, { templateFill("sep", "/"), templateFill("delimiter", ":") })));
    registry.add(std::make_unique<CorePlugin>("event",
        fillBuiltInTemplate(scripts::event_plugin, { rawFill("unregister_listener_function", std::string(scripts::unregister_listener)) })));
    registry.add(std::make_unique<CorePlugin>("window", fillBuiltInTemplate(scripts::drag_region, { templateFill("os_name", "linux") })));
    for (std::string_view name : { "webview", "app", "resources", "image", "menu" })
        registry.add(std::make_unique<CorePlugin>(name, std::nullopt));
}

} // namespace bridge

/*
 * Keeps the plugins in one vector and walks it in order for look-up, start-up, page scripts and
 * run events.
 */
#include "bridge/plugin.h"

namespace bridge {

void PluginRegistry::add(std::unique_ptr<Plugin> plugin)
{
    m_plugins.push_back(std::move(plugin));
}

Plugin* PluginRegistry::find(std::string_view name) const
{
    // With two plugins of one name the earlier wins. The registry keeps ownership of the result.
    for (const auto& plugin : m_plugins) {
        if (plugin->name() == name)
            return plugin.get();
    }
    return nullptr;
}

std::optional<PluginInitError> PluginRegistry::initializeAll(const std::map<std::string, nlohmann::json>& settings)
{
    for (const auto& plugin : m_plugins) {
        auto section = settings.find(std::string(plugin->name()));
        // A plugin without a section gets a null JSON value. After a failure, earlier plugins stay
        // initialised and later ones are not reached.
        auto error = plugin->initialize(section == settings.end() ? nlohmann::json() : section->second);
        if (error)
            return PluginInitError { std::string(plugin->name()), *error };
    }
    return std::nullopt;
}

std::vector<std::string> PluginRegistry::initializationScripts() const
{
    std::vector<std::string> scripts;
    for (const auto& plugin : m_plugins) {
        if (auto script = plugin->initializationScript())
            scripts.push_back(std::move(*script));
    }
    return scripts;
}

void PluginRegistry::broadcast(const RunEvent& event)
{
    for (const auto& plugin : m_plugins)
        plugin->onRunEvent(event);
}

} // namespace bridge

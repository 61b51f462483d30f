#include "bridge/page_scripts.h"

#include "bridge/plugin.h"
#include "bridge_scripts.h"

// FIXME: placeholder until the bridge scripts land.
namespace bridge {

std::string fillIpcScript(std::string_view)
{
    return {};
}

std::vector<PageScript> pageScripts(const config::AppConfig&, const config::WindowConfig&, std::string_view,
    std::string_view, std::string_view, const PluginRegistry& plugins)
{
    std::vector<PageScript> scripts { { std::string(scripts::base), true } };
    for (auto& script : plugins.initializationScripts())
        scripts.push_back({ "(function () { " + script + " })();", true });
    return scripts;
}

} // namespace bridge

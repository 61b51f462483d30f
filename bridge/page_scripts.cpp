/*
 * Fills the built-in script templates with app, window and key values and lists the results in the
 * order a page is to run them. fillIpcScript makes the transport script, which embeds the invoke
 * key; pageScripts takes the transport script ready-made and puts it among the others. Entries
 * other than listeners go through oncePerRealm, which wraps the source in a guard template.
 */
#include "bridge/page_scripts.h"

#include "base/fatal.h"
#include "bridge/plugin.h"
#include "bridge/template.h"
#include "bridge/z85.h"
#include "bridge_scripts.h"
#include "config/permission_authority.h"

#include <initializer_list>

namespace bridge {

namespace {

constexpr std::string_view kOsName = "linux";

std::string_view patternName(config::IpcPattern pattern)
{
    switch (pattern) {
    case config::IpcPattern::Brownfield:
        return "brownfield";
    }
    // Reached only for a value outside the enumerators; without it control would run off the end
    // of a non-void function.
    return "brownfield";
}

std::string initializationBundle(const config::AppConfig& app, const config::WindowConfig& window)
{
    const nlohmann::json pattern = { { "pattern", patternName(app.security.pattern) } };
    std::string core = fillBuiltInTemplate(scripts::core,
        {
            templateFill("os_name", kOsName),
            templateFill("protocol_scheme", window.useHttpsScheme ? "https" : "http"),
        });
    // The inner templates are filled first and go into the bundle as finished source.
    return fillBuiltInTemplate(scripts::initialization_bundle,
        {
            rawFill("freeze_prototype", app.security.freezePrototype ? std::string(scripts::freeze_prototype) : std::string()),
            rawFill("pattern_script", fillBuiltInTemplate(scripts::pattern, { templateFill("pattern", pattern) })),
            rawFill("ipc_script", fillBuiltInTemplate(scripts::dispatcher, { templateFill("isolation_origin", "") })),
            rawFill("core_script", std::move(core)),
            rawFill("event_initialization_script", std::string(scripts::event_initialization)),
        });
}

PageScript oncePerRealm(std::string source)
{
    // The flag is mainFrameOnly, so every script made here stays out of sub-frames.
    return { fillBuiltInTemplate(scripts::once_per_realm, { rawFill("script", std::move(source)) }), true };
}

} // namespace

std::string fillIpcScript(std::string_view invokeKey)
{
    // The key goes between single quotes as it is: a Z85 text holds no quote, backslash or line break.
    const bool isZ85 = !invokeKey.empty() && invokeKey.find_first_not_of(kZ85Alphabet) == std::string_view::npos;
    // An empty key is refused here as well, before any script is built.
    if (!isZ85)
        base::fatal("the invoke key is not a Z85 text");
    return fillBuiltInTemplate(scripts::ipc,
        {
            rawFill("process_ipc_message_fn", std::string(scripts::process_ipc_message)),
            templateFill("os_name", kOsName),
            templateFill("fetch_channel_data_command", config::kChannelFetchCommand),
            rawFill("invoke_key", std::string(invokeKey)),
        });
}

std::vector<PageScript> pageScripts(const config::AppConfig& app, const config::WindowConfig& window, std::string_view ipcScript,
    std::string_view windowLabel, std::string_view webviewLabel, const PluginRegistry& plugins)
{
    // Top-level frame only: a sub-frame may hold any origin, and must not get the invoke key.
    std::vector<PageScript> scripts;
    // The order of the pushes is the injection order, so a script may rely on those pushed before
    // it.
    scripts.push_back(oncePerRealm(std::string(scripts::base)));
    // Guarded in its own way: its second branch is what runs again in a realm that has the bridge.
    scripts.push_back({ std::string(scripts::listeners), true });
    scripts.push_back(oncePerRealm(std::string(ipcScript)));
    scripts.push_back(oncePerRealm(fillBuiltInTemplate(scripts::metadata,
        {
            templateFill("window_label", windowLabel),
            templateFill("webview_label", webviewLabel),
        })));
    scripts.push_back(oncePerRealm(initializationBundle(app, window)));
    // The function wrapper keeps a plugin's var and function declarations out of the global scope.
    // These scripts come in registration order, after the core bundle.
    for (const std::string& script : plugins.initializationScripts())
        scripts.push_back(oncePerRealm("(function () { " + script + " })();"));
    if (window.zoomHotkeysEnabled)
        scripts.push_back(oncePerRealm(fillBuiltInTemplate(scripts::zoom_hotkey, { templateFill("os_name", kOsName) })));
    // Pushed last, so that it runs after the core, plugin and zoom scripts.
    scripts.push_back(oncePerRealm(std::string(scripts::ready)));
    return scripts;
}

} // namespace bridge

#include "shell/web_context.h"

#include "base/path.h"
#include "config/app_config.h"
#include "shell/core/main_thread.h"
#include "shell/core/memory_limit.h"
#include "shell/core/sandbox_probe.h"
#include "shell/downloads.h"
#include "shell/uri_scheme.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace shell {

namespace {

using ApplicationInfoPtr = std::unique_ptr<WebKitApplicationInfo, GFree<webkit_application_info_unref>>;
using ProxySettingsPtr = std::unique_ptr<WebKitNetworkProxySettings, GFree<webkit_network_proxy_settings_free>>;
using MemorySettingsPtr = std::unique_ptr<WebKitMemoryPressureSettings, GFree<webkit_memory_pressure_settings_free>>;

// The contexts in use, by data directory; the views own them, this only finds them.
std::map<std::optional<std::string>, std::weak_ptr<WebContext>>& contextsInUse()
{
    static std::map<std::optional<std::string>, std::weak_ptr<WebContext>> contexts;
    return contexts;
}

bool s_didCreateContext = false;

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer) noexcept
{
    const config::PackageInfo package = config::packageInfo();
    ApplicationInfoPtr info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), "Brenvo");
    webkit_application_info_set_version(info.get(), package.version.major, package.version.minor, package.version.patch);
    webkit_automation_session_set_application_info(session, info.get());
}

// The engine ends a web process that grows past the limit (a page that leaks), and the view brings the page back in
// a new one; by default it never ends one, and a leaking page takes the whole till down with it. Only settable when
// the context is made.
MemorySettingsPtr memorySettings(std::uint32_t limitMiB)
{
    MemorySettingsPtr settings(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), limitMiB);
    // Past the limit itself; the engine starts giving memory back at a third and at half of it, as by default.
    webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 1.0);
    // The default of 30 s lets a fast-growing page run far past the limit between two looks.
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), 0.5);
    return settings;
}

GRef<WebKitWebContext> newContext(const WebContext::Options& options)
{
    const MemorySettingsPtr memory = memorySettings(options.webMemoryLimitMiB.value_or(defaultWebMemoryLimitMiB(physicalMemoryBytes())));
    GRef<WebKitWebsiteDataManager> manager;
    if (options.incognito) {
        manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    } else if (options.dataDirectory) {
        const std::string& directory = *options.dataDirectory;
        manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
            "base-cache-directory", directory.c_str(), "base-data-directory", directory.c_str(), nullptr));
        const std::string cookies = base::joinPath(directory, "cookies");
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    }
    if (!manager)
        return GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory.get(), nullptr)));
    return GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), "memory-pressure-settings", memory.get(), nullptr)));
}

} // namespace

std::shared_ptr<WebContext> WebContext::forView(const Options& options)
{
    assert(isMainThread());
    if (options.incognito)
        return std::make_shared<WebContext>(options);
    std::weak_ptr<WebContext>& entry = contextsInUse()[options.dataDirectory];
    if (auto shared = entry.lock())
        return shared;
    auto context = std::make_shared<WebContext>(options);
    entry = context;
    return context;
}

WebContext::WebContext(const Options& options)
    : m_dataDirectory(options.incognito ? std::nullopt : options.dataDirectory)
    , m_isEphemeral(options.incognito)
    , m_context(newContext(options))
{
    assert(isMainThread());
    // Before the context starts any web process.
    // The web process opens the display the program shows its windows on.
    const char* display = g_getenv("DISPLAY");
    const bool isX11 = display && GDK_IS_X11_DISPLAY(gdk_display_get_default());
    if (isSandboxAvailable(isX11 ? std::optional<std::string_view>(display) : std::nullopt)) {
        webkit_web_context_set_sandbox_enabled(m_context.get(), TRUE);
        // The engine binds the compositor's socket in when it is named inside the runtime directory, as desktops
        // name it; one named by its full path anywhere else is added, or the web process cannot open the display.
        const char* wayland = g_getenv("WAYLAND_DISPLAY");
        if (wayland && g_path_is_absolute(wayland) && GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()))
            webkit_web_context_add_path_to_sandbox(m_context.get(), wayland, FALSE);
    }
    // Automation hands the whole browser to a driver: only on request, and only for the first context.
    const char* automation = std::getenv("QUARN_WEBVIEW_AUTOMATION");
    m_isAutomationAllowed = !s_didCreateContext && automation && std::strcmp(automation, "true") == 0;
    s_didCreateContext = true;
    webkit_web_context_set_automation_allowed(m_context.get(), m_isAutomationAllowed);
    // Scrollbars drawn by the engine. The switch is deprecated (current engines always draw their own) but still
    // decides on older ones.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_web_context_set_use_system_appearance_for_scrollbars(m_context.get(), FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (m_isAutomationAllowed)
        g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(onAutomationStarted), nullptr);

    if (options.proxyUrl) {
        ProxySettingsPtr proxy(webkit_network_proxy_settings_new(options.proxyUrl->c_str(), nullptr));
        webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(m_context.get()),
            WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy.get());
    }

    watchDownloads(m_context.get());
}

WebContext::~WebContext()
{
    if (m_isEphemeral)
        return;
    // The last view let go: a view made later on the same directory gets a context of its own.
    auto found = contextsInUse().find(m_dataDirectory);
    if (found != contextsInUse().end() && found->second.expired())
        contextsInUse().erase(found);
}

void WebContext::registerScheme(std::string_view name)
{
    assert(isMainThread());
    if (!m_schemes.insert(std::string(name)).second)
        return;
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(m_context.get()), std::string(name).c_str());
    registerUriScheme(m_context.get(), name, m_schemeHandlers);
}

void WebContext::setSchemeHandler(WebKitWebView* view, SchemeHandler handler)
{
    assert(isMainThread());
    (*m_schemeHandlers)[view] = std::move(handler);
}

void WebContext::removeSchemeHandler(WebKitWebView* view)
{
    assert(isMainThread());
    m_schemeHandlers->erase(view);
}

} // namespace shell

#include "shell/web_context.h"

#include "config/app_config.h"
#include "shell/data_directory.h"
#include "shell/downloads.h"
#include "shell/main_thread.h"
#include "shell/sandbox_probe.h"

#include <gdk/gdkwayland.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
#include <sys/stat.h>

namespace shell {

namespace {

// The registry key is the data directory, or absent for the engine's default storage.
std::map<std::optional<std::string>, std::shared_ptr<WebContextEntry>>& registry()
{
    static std::map<std::optional<std::string>, std::shared_ptr<WebContextEntry>> contexts;
    return contexts;
}

bool s_didCreateContext = false;

std::optional<SandboxProbe>& sandboxProbe()
{
    static std::optional<SandboxProbe> probe;
    return probe;
}

// The web process runs in the engine's sandbox wherever the sandbox can start, and it sees no more of the machine
// than the engine itself binds into it: nothing is added. Where it cannot start, the program still runs, and says
// so once.
bool isSandboxAvailable()
{
    if (!sandboxProbe())
        startSandboxProbe();
    static const bool isAvailable = [] {
        const std::optional<std::string>& reason = sandboxProbe()->result();
        if (reason)
            std::fprintf(stderr, "brenvo-desktop: web content runs without the sandbox: %s\n", reason->c_str());
        // The engine binds the user's cache directory in only when it exists at the web process's start; the media
        // stack keeps its plugin registry there (the application directory's below it).
        else
            g_mkdir_with_parents(g_get_user_cache_dir(), 0700);
        return !reason;
    }();
    return isAvailable;
}

std::optional<std::string_view> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer) noexcept
{
    const config::PackageInfo package = config::packageInfo();
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Brenvo");
    webkit_application_info_set_version(info, package.version.major, package.version.minor, package.version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
}

GRef<WebKitWebContext> newPersistentContext(const std::optional<std::string>& dataDirectory)
{
    if (!dataDirectory)
        return GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-cache-directory", dataDirectory->c_str(), "base-data-directory", dataDirectory->c_str(), nullptr));
    const std::string cookies = *dataDirectory + "/cookies";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    return GRef<WebKitWebContext>::adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), nullptr)));
}

} // namespace

void startSandboxProbe()
{
    assert(isMainThread());
    if (sandboxProbe())
        return;
    std::vector<std::string> userDirectories;
    for (const char* directory : { g_get_home_dir(), g_get_user_data_dir(), g_get_user_config_dir(), g_get_user_cache_dir(),
             g_get_user_runtime_dir() }) {
        if (directory && directory[0] == '/')
            userDirectories.emplace_back(directory);
    }
    sandboxProbe().emplace(std::move(userDirectories));
}

std::optional<std::string> resolveDataDirectory(const std::optional<std::string>& configured, const std::string& identifier)
{
    std::optional<std::string> directory = configured;
    if (!directory) {
        const char* home = g_get_home_dir();
        directory = defaultDataDirectory(identifier, environment("XDG_DATA_HOME"), home ? std::optional<std::string_view>(home) : std::nullopt);
    }
    if (!directory)
        return std::nullopt;
    // The directory holds the login cookies of the till: private to the user, whoever made it.
    if (g_mkdir_with_parents(directory->c_str(), 0700) != 0)
        return std::nullopt;
    struct stat info;
    if (::stat(directory->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    makeDataDirectoryPrivate(*directory);
    return directory;
}

std::shared_ptr<WebContextEntry> acquireWebContext(const WebContextOptions& options, const std::string& webviewLabel)
{
    assert(isMainThread());
    if (!options.incognito) {
        auto found = registry().find(options.dataDirectory);
        if (found != registry().end()) {
            found->second->webviewLabels.insert(webviewLabel);
            return found->second;
        }
    }

    auto entry = std::make_shared<WebContextEntry>();
    entry->isEphemeral = options.incognito;
    entry->dataDirectory = options.incognito ? std::nullopt : options.dataDirectory;
    entry->context = options.incognito ? GRef<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral())
                                       : newPersistentContext(options.dataDirectory);
    // Before the context starts any web process.
    if (isSandboxAvailable()) {
        webkit_web_context_set_sandbox_enabled(entry->context.get(), TRUE);
        // The engine binds the compositor's socket in when it is named inside the runtime directory, as desktops
        // name it; one named by its full path anywhere else is added, or the web process cannot open the display.
        const char* wayland = g_getenv("WAYLAND_DISPLAY");
        if (wayland && g_path_is_absolute(wayland) && GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()))
            webkit_web_context_add_path_to_sandbox(entry->context.get(), wayland, FALSE);
    }
    entry->webviewLabels.insert(webviewLabel);

    // Automation hands the whole browser to a driver: only on request, and only for the first context.
    const char* automation = std::getenv("QUARN_WEBVIEW_AUTOMATION");
    entry->isAutomationAllowed = !s_didCreateContext && automation && std::strcmp(automation, "true") == 0;
    s_didCreateContext = true;
    webkit_web_context_set_automation_allowed(entry->context.get(), entry->isAutomationAllowed);
    if (entry->isAutomationAllowed)
        g_signal_connect(entry->context.get(), "automation-started", G_CALLBACK(onAutomationStarted), nullptr);

    if (options.proxyUrl) {
        WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(options.proxyUrl->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(entry->context.get()),
            WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    if (options.extensionsDirectory)
        webkit_web_context_set_web_extensions_directory(entry->context.get(), options.extensionsDirectory->c_str());

    watchDownloads(entry->context.get());

    if (!entry->isEphemeral)
        registry().emplace(entry->dataDirectory, entry);
    return entry;
}

void releaseWebContext(const std::shared_ptr<WebContextEntry>& entry, const std::string& webviewLabel)
{
    assert(isMainThread());
    entry->webviewLabels.erase(webviewLabel);
    if (!entry->webviewLabels.empty() || entry->isEphemeral)
        return;
    auto found = registry().find(entry->dataDirectory);
    if (found != registry().end() && found->second == entry)
        registry().erase(found);
}

} // namespace shell

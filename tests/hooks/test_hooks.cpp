/*
 * Turns environment variables into changes of the configuration, of a view's setup and of a live
 * view. The two adjusting functions edit in place what they are handed, so they have to run before
 * it is used; attach needs a view that already exists. An unset or empty variable leaves
 * everything as it was.
 */
#include "test_hooks.h"

#include "shell/core/process_tree.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace test_hooks {

namespace {

// Null for an empty value too, so a caller's plain if decides; "0" still counts as set.
const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool isDmabufRendererOn()
{
    const char* value = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    // Unset or "0" means on; an empty value means off, so variable() would not do here.
    return !value || std::strcmp(value, "0") == 0;
}

} // namespace

void adjustConfig(config::AppConfig& config)
{
    if (const char* url = variable("BRENVO_TEST_APP_URL")) {
        for (config::WindowConfig& window : config.windows)
            window.url = { config::WebviewUrl::Kind::External, url };
    }
}

void adjustSetup(shell::WebView::Setup& setup)
{
    if (const char* limit = variable("BRENVO_TEST_WEB_MEMORY_LIMIT_MIB"))
        setup.webMemoryLimitMiB = std::uint32_t(std::strtoul(limit, nullptr, 10));
}

void attach(shell::WebView& view)
{
    WebKitWebView* webkitView = view.webkitView();
    if (variable("BRENVO_TEST_IGNORE_TLS_ERRORS"))
        webkit_website_data_manager_set_tls_errors_policy(webkit_web_view_get_website_data_manager(webkitView), WEBKIT_TLS_ERRORS_POLICY_IGNORE);
    if (variable("BRENVO_TEST_GPU_FAILS") && isDmabufRendererOn()) {
        g_signal_connect(webkitView, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) noexcept {
            if (event != WEBKIT_LOAD_COMMITTED)
                return;
            // Linux keeps 15 characters of a process name, so the 16 of WebKitWebProcess are
            // matched without the last.
            for (pid_t pid : shell::processesBelow(::getpid(), "WebKitWebProces"))
                ::kill(pid, SIGKILL);
        }),
            nullptr);
    }
}

} // namespace test_hooks

#include "test_hooks.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_hooks {

namespace {

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool isDmabufRendererOn()
{
    const char* value = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    return !value || std::strcmp(value, "0") == 0;
}

// The program's web processes: below it, behind the sandbox's own processes when there is one.
std::vector<pid_t> webProcesses()
{
    std::map<pid_t, std::vector<pid_t>> children;
    std::map<pid_t, std::string> names;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return {};
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size())
            continue;
        names[pid] = text.substr(open + 1, close - open - 1);
        children[pid_t(std::atoi(text.c_str() + close + 4))].push_back(pid);
    }
    ::closedir(proc);
    std::vector<pid_t> found, queue { ::getpid() };
    while (!queue.empty()) {
        const pid_t parent = queue.back();
        queue.pop_back();
        for (pid_t child : children[parent]) {
            queue.push_back(child);
            if (names[child].starts_with("WebKitWebProces"))
                found.push_back(child);
        }
    }
    return found;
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
            for (pid_t pid : webProcesses())
                ::kill(pid, SIGKILL);
        }),
            nullptr);
    }
}

} // namespace test_hooks

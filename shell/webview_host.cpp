/*
 * Keeps no state: labels are resolved to ids afresh on each call, and the work goes to the shell's
 * functions.
 */
#include "shell/webview_host.h"

#include "shell/main_thread.h"
#include "shell/web_view.h"

#include <cassert>

namespace shell {

std::optional<std::string> WebviewHost::windowOf(std::string_view webviewLabel) const
{
    assert(isMainThread());
    auto id = webviewIdByLabel(webviewLabel);
    if (!id)
        return std::nullopt;
    return webviewWindowLabel(*id);
}

void WebviewHost::evaluateScript(std::string_view webviewLabel, const std::string& script)
{
    assert(isMainThread());
    // A label that has no id drops the script silently.
    if (auto id = webviewIdByLabel(webviewLabel))
        shell::evaluateScript(*id, script);
}

// Has no main-thread assert, unlike the other two, being the way there.
void WebviewHost::postToMainThread(bridge::Task task)
{
    runOnMainThread(std::move(task));
}

} // namespace shell

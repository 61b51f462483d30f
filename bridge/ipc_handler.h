#pragma once
// The two native entry points of the invoke protocol: the "ipc" custom scheme and the "ipc" script message
// handler. The shell turns WebKit's requests into these calls and supplies the WebviewHost.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/channel.h"
#include "bridge/dispatch.h"
#include "bridge/scheme.h"
#include "bridge/task_runtime.h"

namespace bridge {

/// What the entry points need from the shell.
class WebviewHost {
public:
    virtual ~WebviewHost() = default;
    /// The label of the window that holds the web view, or nullopt when the web view no longer exists. Main thread.
    virtual std::optional<std::string> windowOf(std::string_view webviewLabel) const = 0;
    /// Fire-and-forget script evaluation in the web view, when it still exists. Main thread.
    virtual void evaluateScript(std::string_view webviewLabel, const std::string& script) = 0;
    /// Queues the task to the main thread; tasks run in the order queued, never inline. Any thread.
    virtual void postToMainThread(Task) = 0;
};

/// The dispatcher, the cache and the host must outlive the handler and every answer still in flight.
class IpcHandler {
public:
    IpcHandler(const Dispatcher&, std::shared_ptr<ChannelDataCache>, WebviewHost&);

    /// A request to the "ipc" scheme of the web view with that label. Main thread. The responder is called once,
    /// on the thread that produced the answer, in the order the answers were produced; it must hand the
    /// completion to the main thread itself (the shell's scheme machinery does).
    void handleSchemeRequest(const std::string& webviewLabel, const SchemeRequest&, SchemeResponder) const;

    /// A text posted through window.ipc.postMessage by the page at `pageUrl`. Main thread.
    void handleMessage(const std::string& webviewLabel, std::string_view message, std::string pageUrl) const;

    /// Scripts for the web view, queued to the main thread in call order. Any thread.
    ScriptSink scriptSink(std::string webviewLabel) const;

private:
    const Dispatcher& m_dispatcher;
    std::shared_ptr<ChannelDataCache> m_cache;
    WebviewHost& m_host;
};

/// A response that carries only a text, as the scheme's own refusals do.
SchemeResponse plainTextResponse(int status, std::string_view text);

} // namespace bridge

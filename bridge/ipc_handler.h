#pragma once
// The two native entry points of the invoke protocol: the "ipc" custom scheme and the "ipc" script message
// handler. The shell turns WebKit's requests into these calls, each with the invoke context of the web view that
// sent it, bound when that view was built.

#include <memory>
#include <string>
#include <string_view>

#include "bridge/channel.h"
#include "bridge/dispatch.h"
#include "bridge/scheme.h"

namespace bridge {

/// The dispatcher and the cache must outlive the handler and every answer still in flight.
class IpcHandler {
public:
    IpcHandler(const Dispatcher&, std::shared_ptr<ChannelDataCache>);

    /// A request to the "ipc" scheme from the web view of that context. Main thread. The responder is called once,
    /// on the thread that produced the answer, in the order the answers were produced; it must hand the
    /// completion to the main thread itself (the shell's scheme machinery does).
    void handleSchemeRequest(const InvokeContext&, const SchemeRequest&, SchemeResponder) const;

    /// A text posted through window.ipc.postMessage by the page at `pageUrl` in the web view of that context; the
    /// answers reach that page as scripts through the sink. Main thread.
    void handleMessage(const InvokeContext&, std::string_view message, std::string pageUrl, ScriptSink) const;

private:
    const Dispatcher& m_dispatcher;
    std::shared_ptr<ChannelDataCache> m_cache;
};

/// A response that carries only a text, as the scheme's own refusals do.
SchemeResponse plainTextResponse(int status, std::string_view text);

} // namespace bridge

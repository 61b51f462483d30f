#pragma once
// Web contexts shared per data directory: one cookie jar and one store for every view that names the directory.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/uri_scheme.h"

namespace shell {

/// Owned by the views that use it (shared), released with the last of them. Main thread only.
class WebContext {
public:
    struct Options {
        std::optional<std::string> dataDirectory; // resolved already; absent: the engine's default storage
        bool incognito = false;
        std::optional<std::string> proxyUrl;
        /// The memory limit of the context's web processes, in MiB; absent: half the machine's memory, at most 2 GiB.
        std::optional<std::uint32_t> webMemoryLimitMiB;
    };

    /// The context of the options' data directory when a view uses one already, else a new one.
    static std::shared_ptr<WebContext> forView(const Options&);

    explicit WebContext(const Options&);
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    WebKitWebContext* get() const { return m_context.get(); }
    bool isAutomationAllowed() const { return m_isAutomationAllowed; }

    /// Registers the custom scheme once per context, as a secure scheme; each request goes to the handler of the
    /// view that sent it (shell/uri_scheme.h). A name already registered is skipped.
    void registerScheme(std::string_view name);
    /// The handler of the schemes' requests that this engine view sends, until it is removed.
    void setSchemeHandler(WebKitWebView*, SchemeHandler);
    void removeSchemeHandler(WebKitWebView*);

private:
    std::optional<std::string> m_dataDirectory; // the sharing key; absent: the engine's default storage
    bool m_isEphemeral = false;
    bool m_isAutomationAllowed = false;
    GRef<WebKitWebContext> m_context;
    std::set<std::string, std::less<>> m_schemes;
    // Shared with the registered schemes, which the engine may keep after this object is gone.
    std::shared_ptr<SchemeHandlers> m_schemeHandlers = std::make_shared<SchemeHandlers>();
};

} // namespace shell

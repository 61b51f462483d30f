#pragma once
// The checks and the routing that every invoke request passes, whichever transport brought it.
//
// Threat model: any page in the web view may send requests, including pages the hosted app navigates to.
// The invoke key proves that a request comes from our injected transport script in a page that received it,
// not from a page that guessed the scheme's URL; the permission check then decides, by origin and labels,
// whether the command may run at all. Only after both does a request reach a plugin.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invoke.h"
#include "bridge/plugin.h"
#include "bridge/task_runtime.h"
#include "config/app_config.h"
#include "config/permission_authority.h"

namespace bridge {

/// Where a request came from.
struct InvokeContext {
    std::string windowLabel;
    std::string webviewLabel;
};

/// Called at most once per request, with the answer; possibly from a worker thread. Never called for a request
/// dropped by the invoke key check.
using InvokeAnswer = std::function<void(const std::string& command, InvokeResponse, std::uint32_t callback, std::uint32_t error)>;

/// One line for standard error (without its newline).
using LogSink = std::function<void(std::string_view line)>;

/// nullopt lets the request through; otherwise the refusal text.
using Authorizer = std::function<std::optional<std::string>(std::string_view command, std::string_view windowLabel,
    std::string_view webviewLabel, const config::Origin&)>;
using OriginClassifier = std::function<config::Origin(std::string_view url)>;

/// Commands without the "plugin:" prefix; false when there is no such command (this application has none).
using AppInvokeHandler = std::function<bool(const InvokeRequest&, InvokeResolver&)>;

struct DispatcherSetup {
    std::string invokeKey;
    Authorizer authorize;
    OriginClassifier classifyOrigin;
    const PluginRegistry* plugins = nullptr;
    TaskRuntime* runtime = nullptr; // without one, asynchronous commands run inline
    LogSink log;                    // standard error when empty
    AppInvokeHandler appHandler;    // none: every such command is "not found"
};

class Dispatcher {
public:
    explicit Dispatcher(DispatcherSetup);
    /// Main thread. The answer may come later, from a worker thread.
    void dispatch(InvokeRequest, const InvokeContext&, InvokeAnswer) const;
    /// The invoke key check on its own, for a transport that must decide before it reads the rest of a request.
    /// A wrong key is written to the log, once per call. Main thread.
    bool admitsInvokeKey(std::string_view received) const;

private:
    DispatcherSetup m_setup;
};

/// The permission authority's decision as an Authorizer; the authority must outlive it.
Authorizer authorizerFor(const config::PermissionAuthority&);
/// The origin classification for this configuration and the schemes the program serves.
OriginClassifier originClassifierFor(const config::AppConfig&);

/// Byte-wise comparison whose time depends only on the received key's length, never on where the keys differ.
bool invokeKeysMatch(std::string_view received, std::string_view expected);

/// The standard-error line for a request with a wrong key: names the key's global and shows the received value
/// escaped (no control characters reach the log) and cut to a bounded length. Where the received value holds
/// the expected key itself (a page that knows it and sent more), that part is masked: the key is never logged.
std::string wrongInvokeKeyLine(std::string_view received, std::string_view expected);

} // namespace bridge

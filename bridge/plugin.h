#pragma once
// Plugins: named command routers with an optional page script and a hook for run events.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/invoke.h"

namespace bridge {

struct RunEvent {
    enum class Kind { Ready,
        WindowEvent,
        WebviewEvent,
        ExitRequested,
        Exit };
    Kind kind = Kind::Ready;
    std::string label; // window or web view label, when the event has one
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    /// Receives the plugin's section of the plugin settings; an error text stops start-up.
    virtual std::optional<std::string> initialize(const nlohmann::json& /*section*/) { return std::nullopt; }
    /// Script injected into every top-level page, already filled.
    virtual std::optional<std::string> initializationScript() const { return std::nullopt; }
    /// Runs the command; false when this plugin has no command of that name (the resolver is then untouched).
    virtual bool invoke(std::string_view /*command*/, const InvokeRequest&, InvokeResolver&) { return false; }
    /// Whether the command runs on a worker thread of the task runtime instead of the main thread. Such a
    /// command's invoke() is called there, must not touch GTK, and answers from there.
    virtual bool isAsynchronous(std::string_view /*command*/) const { return false; }
    virtual void onRunEvent(const RunEvent&) { }
};

struct PluginInitError {
    std::string plugin;
    std::string error;
    std::string message() const { return "failed to initialize plugin `" + plugin + "`: " + error; }
};

/// The registered plugins, in registration order.
class PluginRegistry {
public:
    void add(std::unique_ptr<Plugin>);
    Plugin* find(std::string_view name) const;
    const std::vector<std::unique_ptr<Plugin>>& plugins() const { return m_plugins; }
    /// Initialises in registration order; stops at the first failure.
    std::optional<PluginInitError> initializeAll(const std::map<std::string, nlohmann::json>& settings);
    /// The page scripts of the registered plugins, in registration order.
    std::vector<std::string> initializationScripts() const;
    void broadcast(const RunEvent&);

private:
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

} // namespace bridge

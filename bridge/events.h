#pragma once
// Events that the shell raises for pages ("quarn://…" names).

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace bridge {

struct EventScope {
    enum class Kind {
        All,          // every listener
        WindowTarget, // listeners of a window or web-view-window target with this label
        Labelled,     // every target, of any kind, with this label
    };
    Kind kind = Kind::All;
    std::string label;
};

struct EmittedEvent {
    std::string name;
    nlohmann::json payload;
    EventScope scope;
};

/// Receives every event the shell raises, on the main thread.
using EventEmitter = std::function<void(const EmittedEvent&)>;

} // namespace bridge

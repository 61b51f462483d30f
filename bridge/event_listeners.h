#pragma once
// The native side of page event listeners: who listens for what, and delivery of emitted events to their pages.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/events.h"

namespace bridge {

/// What a page listener listens to.
struct EventTarget {
    enum class Kind { Any,
        AnyLabel,
        App,
        Window,
        Webview,
        WebviewWindow };
    Kind kind = Kind::Any;
    std::string label; // AnyLabel, Window, Webview, WebviewWindow
};

/// Whether an event raised for the scope reaches a listener of the target.
bool scopeReaches(const EventScope&, const EventTarget&);

/// The script that runs the page's listeners: the event dispatch function with { event, payload } and the ids.
std::string eventDispatchScript(const EmittedEvent&, const std::vector<std::uint32_t>& eventIds);

/// Thread-safe.
class EventListeners {
public:
    /// Records a listener of the page in the web view; returns its event identifier (1, 2, 3, …).
    std::uint32_t listen(std::string webviewLabel, std::string event, EventTarget);
    void unlisten(std::string_view event, std::uint32_t eventId);
    bool hasListener(std::string_view event, const EventScope&) const;

    /// Evaluates the dispatch script once in each web view that has listeners for the event in its scope,
    /// with that view's matching ids in registration order; other web views get nothing.
    void deliver(const EmittedEvent&, const std::function<void(const std::string& webviewLabel, std::string script)>& evaluate) const;

private:
    struct Listener {
        std::string webviewLabel;
        std::string event;
        EventTarget target;
        std::uint32_t id;
    };
    mutable std::mutex m_lock;
    std::vector<Listener> m_listeners;
    std::uint32_t m_nextId = 1;
};

} // namespace bridge

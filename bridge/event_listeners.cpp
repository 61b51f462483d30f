/*
 * Keeps the list of page listeners and turns an emitted event into one script per web view. Pages
 * are entered with listen and removed with unlisten; deliver picks the listeners whose event name
 * and target fit, groups their ids by web view and passes each group's script to the caller's
 * evaluate function. hasListener and deliver both match through scopeReaches, so they agree on who
 * is reached. One mutex guards the list and the id counter.
 */
#include "bridge/event_listeners.h"

#include "bridge/js_value.h"
#include "bridge/template.h"
#include "bridge_scripts.h"

#include <algorithm>

namespace bridge {

// A label alone is not enough: WindowTarget "main" reaches a Window or WebviewWindow listener
// labelled "main", but not a Webview or AnyLabel one. Labelled reaches all four of those kinds.
// Any and App listeners are reached by All only.
bool scopeReaches(const EventScope& scope, const EventTarget& target)
{
    using Kind = EventTarget::Kind;
    switch (scope.kind) {
    case EventScope::Kind::All:
        return true;
    case EventScope::Kind::WindowTarget:
        return (target.kind == Kind::Window || target.kind == Kind::WebviewWindow) && target.label == scope.label;
    case EventScope::Kind::Labelled:
        return target.kind != Kind::Any && target.kind != Kind::App && target.label == scope.label;
    }
    return false;
}

std::string eventDispatchScript(const EmittedEvent& event, const std::vector<std::uint32_t>& eventIds)
{
    // Made an array explicitly, so that an empty id list is written as [] and not as null.
    nlohmann::json ids = nlohmann::json::array();
    for (auto id : eventIds)
        ids.push_back(id);
    // JSON text is a script expression of its own, and one pass of the template keeps each value where it is put.
    return fillBuiltInTemplate(scripts::event_dispatch,
        {
            rawFill("event", toJsonText(event.name)),
            rawFill("payload", toJsonText(event.payload)),
            rawFill("event_ids", toJsonText(ids)),
        });
}

std::uint32_t EventListeners::listen(std::string webviewLabel, std::string event, EventTarget target)
{
    std::lock_guard lock(m_lock);
    // Taken under the same lock as the insertion, so list order is also the order in which ids
    // were handed out.
    std::uint32_t id = m_nextId++;
    m_listeners.push_back({ std::move(webviewLabel), std::move(event), std::move(target), id });
    return id;
}

void EventListeners::unlisten(std::string_view event, std::uint32_t eventId)
{
    std::lock_guard lock(m_lock);
    // Both the name and the id must match; an unknown pair, or a second unlisten, changes nothing.
    std::erase_if(m_listeners, [&](const Listener& listener) { return listener.event == event && listener.id == eventId; });
}

bool EventListeners::hasListener(std::string_view event, const EventScope& scope) const
{
    std::lock_guard lock(m_lock);
    // The answer holds only while the lock is held; another thread may add or remove a listener
    // right after.
    return std::any_of(m_listeners.begin(), m_listeners.end(),
        [&](const Listener& listener) { return listener.event == event && scopeReaches(scope, listener.target); });
}

void EventListeners::deliver(const EmittedEvent& event, const std::function<void(const std::string&, std::string)>& evaluate) const
{
    // Gather under the lock, evaluate outside it: the evaluation may queue work that listens or unlistens.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> perWebview;
    {
        std::lock_guard lock(m_lock);
        for (const Listener& listener : m_listeners) {
            if (listener.event != event.name || !scopeReaches(event.scope, listener.target))
                continue;
            // Views appear in the order of their first matching listener. With listener 1 in
            // "main", 2 in "side" and 3 in "main", the result is "main" with [1, 3], then "side"
            // with [2].
            auto found = std::find_if(perWebview.begin(), perWebview.end(), [&](const auto& entry) { return entry.first == listener.webviewLabel; });
            if (found == perWebview.end())
                perWebview.push_back({ listener.webviewLabel, { listener.id } });
            else
                found->second.push_back(listener.id);
        }
    }
    // These are copies, so a listener removed since the gathering can still have its id in the
    // script.
    for (const auto& [webviewLabel, ids] : perWebview)
        evaluate(webviewLabel, eventDispatchScript(event, ids));
}

} // namespace bridge

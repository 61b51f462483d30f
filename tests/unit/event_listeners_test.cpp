/*
 * Checks how an event finds its way to page scripts: a scope decides which listener targets it
 * reaches, and each webview with a matching listener gets one script naming the ids to call. The
 * registry does not evaluate scripts itself; it hands label and script to a callback, which here
 * records them. The recorded script is then run in a ScriptRunner, so the assertions see the calls
 * it makes and not its wording.
 */
#include "bridge/event_listeners.h"

#include "script_runner.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(EventScope, ReachesTheTargetsOfItsKind)
{
    using Kind = bridge::EventTarget::Kind;
    using Scope = bridge::EventScope::Kind;
    struct Case {
        Scope scope;
        Kind target;
        const char* label;
        bool reaches;
    };
    // The scope's label is "main" in every row. A window scope needs a window or webview-window
    // target of that label, while a labelled scope also takes webview and any-label targets. Any
    // and App targets carry no label here, so neither of those two scopes reaches Any, and the
    // labelled one does not reach App.
    const Case cases[] = {
        { Scope::All, Kind::Any, "", true },
        { Scope::All, Kind::Webview, "other", true },
        { Scope::WindowTarget, Kind::Window, "main", true },
        { Scope::WindowTarget, Kind::WebviewWindow, "main", true },
        { Scope::WindowTarget, Kind::Webview, "main", false },
        { Scope::WindowTarget, Kind::AnyLabel, "main", false },
        { Scope::WindowTarget, Kind::Any, "", false },
        { Scope::WindowTarget, Kind::Window, "other", false },
        { Scope::Labelled, Kind::Window, "main", true },
        { Scope::Labelled, Kind::Webview, "main", true },
        { Scope::Labelled, Kind::AnyLabel, "main", true },
        { Scope::Labelled, Kind::WebviewWindow, "main", true },
        { Scope::Labelled, Kind::Webview, "other", false },
        { Scope::Labelled, Kind::Any, "", false },
        { Scope::Labelled, Kind::App, "", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bridge::scopeReaches({ c.scope, "main" }, { c.target, c.label }), c.reaches)
            << static_cast<int>(c.scope) << " -> " << static_cast<int>(c.target) << " " << c.label;
    }
}

TEST(EventListeners, DeliverOnlyToWebviewsThatListen)
{
    using Kind = bridge::EventTarget::Kind;
    bridge::EventListeners listeners;
    // The first argument is the webview that listens, the last one the target it listens to. Keep
    // the returned id: it is what the dispatch script names and what unlisten needs.
    auto resize = listeners.listen("main", "quarn://resize", { Kind::WebviewWindow, "main" });
    auto resizeAgain = listeners.listen("main", "quarn://resize", { Kind::Window, "main" });
    listeners.listen("second", "quarn://resize", { Kind::Window, "second" });
    listeners.listen("second", "quarn://window-created", { Kind::Any, "" });

    std::vector<std::pair<std::string, std::string>> evaluated;
    auto evaluate = [&](const std::string& label, std::string script) { evaluated.emplace_back(label, std::move(script)); };

    // Three listeners wait for this event, but the one for window "second" is out of scope. The
    // two in "main" share one script, with their ids in the order of registration.
    listeners.deliver({ "quarn://resize", { { "width", 10 }, { "height", 20 } }, { bridge::EventScope::Kind::WindowTarget, "main" } }, evaluate);
    ASSERT_EQ(evaluated.size(), 1u);
    EXPECT_EQ(evaluated[0].first, "main");
    unit_test::ScriptRunner page;
    EXPECT_EQ(page.callsOf(evaluated[0].second), json::array({ { "dispatch", { { "event", "quarn://resize" }, { "payload", { { "width", 10 }, { "height", 20 } } } }, { resize, resizeAgain } } }));

    evaluated.clear();
    // An empty scope reaches the listener for any target. The label in the payload plays no part
    // in the routing, so the script goes to "second" alone.
    listeners.deliver({ "quarn://window-created", { { "label", "main" } }, {} }, evaluate);
    ASSERT_EQ(evaluated.size(), 1u);
    EXPECT_EQ(evaluated[0].first, "second");

    // No listener for the event, or none in its scope: nothing is evaluated anywhere.
    evaluated.clear();
    listeners.deliver({ "quarn://move", nullptr, { bridge::EventScope::Kind::WindowTarget, "main" } }, evaluate);
    listeners.deliver({ "quarn://resize", nullptr, { bridge::EventScope::Kind::WindowTarget, "third" } }, evaluate);
    EXPECT_TRUE(evaluated.empty());

    EXPECT_TRUE(listeners.hasListener("quarn://resize", { bridge::EventScope::Kind::WindowTarget, "main" }));
    listeners.unlisten("quarn://resize", resize);
    // Both ids have to go before the scope counts as having no listener.
    listeners.unlisten("quarn://resize", resizeAgain);
    EXPECT_FALSE(listeners.hasListener("quarn://resize", { bridge::EventScope::Kind::WindowTarget, "main" }));

    // Event names and payloads reach the script as JSON, so a hostile name cannot break out of it.
    const std::string hostile = "a\"); window.__QUARN_INTERNALS__.runCallback(0, 0); (\"";
    // Running the script proves that it makes exactly one call and that both strings arrive
    // unchanged.
    EXPECT_EQ(page.callsOf(bridge::eventDispatchScript({ hostile, "</script>", {} }, { 1 })),
        json::array({ { "dispatch", { { "event", hostile }, { "payload", "</script>" } }, { 1 } } }));
}

} // namespace

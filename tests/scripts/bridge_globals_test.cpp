// The page globals and bridge members as a page sees them.
#include "js_page.h"

#include "bridge/js_value.h"
#include "bridge/template.h"
#include "bridge_scripts.h"
#include "shell/core/view_scripts.h"

#include <nlohmann/json.hpp>

namespace {

using scripts_test::bridgedPage;
using scripts_test::JsPage;
using scripts_test::kTestKey;
using scripts_test::mainWindowScripts;

// What Object.defineProperty gives a new property when only its value is named: it cannot be
// assigned, listed or redefined.
constexpr std::string_view kLocked = R"({"writable":false,"enumerable":false,"configurable":false})";
// What plain assignment or an object literal gives.
constexpr std::string_view kOrdinary = R"({"writable":true,"enumerable":true,"configurable":true})";

// Reads the property's descriptor as JSON text. The keys are written in the same order as in the
// two constants above, because the comparison is between strings. The owner is pasted in as an
// expression and the name into a single-quoted literal, so a name must not hold a quote. A missing
// property matches neither constant.
std::string kindOf(JsPage& page, std::string_view owner, std::string_view name)
{
    return page.json("(() => { const d = Object.getOwnPropertyDescriptor(" + std::string(owner) + ", '" + std::string(name)
        + "'); return d && { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable }; })()");
}

TEST(BridgeGlobals, EveryGlobalAndMemberHasItsPropertyKind)
{
    auto page = bridgedPage();
    // These names are looked up on the window itself, so a global that was merely inherited would
    // not pass.
    for (std::string_view global : { "ipc", "isQuarn", "__QUARN_INTERNALS__", "__internal_unstable_listeners_function_id__",
             "__QUARN_EVENT_PLUGIN_INTERNALS__" })
        EXPECT_EQ(kindOf(*page, "window", global), kLocked) << global;
    for (std::string_view member : { "postMessage", "metadata", "__QUARN_PATTERN__", "ipc", "convertFileSrc", "transformCallback",
             "unregisterCallback", "runCallback", "callbacks", "invoke", "__QUARN_RESTORE_LISTENERS__" })
        EXPECT_EQ(kindOf(*page, "window.__QUARN_INTERNALS__", member), kLocked) << member;
    // The plugins object and what hangs below it are the exception: they stay open to assignment,
    // while the members around them are locked.
    EXPECT_EQ(kindOf(*page, "window.__QUARN_INTERNALS__", "plugins"), kOrdinary);
    EXPECT_EQ(kindOf(*page, "window.__QUARN_INTERNALS__.plugins", "path"), kOrdinary);
    EXPECT_EQ(kindOf(*page, "window.__QUARN_INTERNALS__.plugins.path", "sep"), kOrdinary);
    EXPECT_EQ(kindOf(*page, "window.__QUARN_INTERNALS__.plugins.path", "delimiter"), kOrdinary);

    EXPECT_EQ(page->json("window.isQuarn"), "true");
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.plugins.path"), R"({"sep":"/","delimiter":":"})");
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.metadata"), R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"main"}})");
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.callbacks instanceof Map"), "true");
    EXPECT_EQ(page->json("Object.isFrozen(window.__QUARN_INTERNALS__.ipc)"), "true");
    // Object.keys shows enumerable members only, so this one is an ordinary property inside a
    // locked global.
    EXPECT_EQ(page->json("Object.keys(window.__QUARN_EVENT_PLUGIN_INTERNALS__)"), R"(["unregisterListener"])");
    // Nothing but the bridge's own names reaches the global object.
    EXPECT_EQ(page->json("['osName', 'invokeKey', 'callbacks', 'invoke', 'pattern', 'attribute'].filter((n) => n in window)"), "[]");
}

TEST(BridgeGlobals, APageCannotReplaceTheBridgeOrItsMembers)
{
    auto page = bridgedPage();
    // Outside strict mode, assigning to a property that is not writable is ignored without an
    // exception, so the lines below have to look at the values afterwards.
    page->run("window.__QUARN_INTERNALS__ = {}; window.__QUARN_INTERNALS__.invoke = null; window.isQuarn = false;");
    EXPECT_EQ(page->json("typeof window.__QUARN_INTERNALS__.invoke"), "\"function\"");
    EXPECT_EQ(page->json("window.isQuarn"), "true");
    // These two attempts do throw: redefining a property that is not configurable, and assigning
    // to a locked one in strict mode.
    EXPECT_TRUE(page->exception("Object.defineProperty(window, '__QUARN_INTERNALS__', { value: {} })"));
    EXPECT_TRUE(page->exception("'use strict'; window.__QUARN_INTERNALS__.postMessage = () => {}"));
}

TEST(BridgeGlobals, BaseScriptKeepsABridgeThatIsAlreadyThere)
{
    // Starts from an empty page instead of bridgedPage, so that the bridge put there by hand comes
    // before the base script. It is locked like the real one, and its plugins object shows
    // afterwards whose bridge survived.
    JsPage page;
    page.run("Object.defineProperty(window, '__QUARN_INTERNALS__', { value: { plugins: { mine: 1 } } })");
    page.run(bridge::scripts::base);
    EXPECT_EQ(page.json("window.__QUARN_INTERNALS__.plugins"), R"({"mine":1})");
}

TEST(BridgeGlobals, PatternIsDeepFrozen)
{
    auto page = bridgedPage();
    // The pattern is given to the page as an object, not as JSON text.
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.__QUARN_PATTERN__"), R"({"pattern":"brownfield"})");
    EXPECT_EQ(page->json("Object.isFrozen(window.__QUARN_INTERNALS__.__QUARN_PATTERN__)"), "true");

    // A nested pattern object is frozen all the way down.
    JsPage nested;
    // The pattern script adds to the bridge, so the base script has to run first.
    nested.run(bridge::scripts::base);
    const bridge::Fill fills[] = { bridge::templateFill("pattern", { { "pattern", "x" }, { "inner", { { "deeper", { 1, 2 } } } } }) };
    nested.run(std::get<std::string>(bridge::fillTemplate(bridge::scripts::pattern, fills)));
    // Asks about the pattern, the object inside it and the array inside that. Freezing the outer
    // object alone would give true, false, false.
    EXPECT_EQ(nested.json("(() => { const p = window.__QUARN_INTERNALS__.__QUARN_PATTERN__;"
                          " return [p, p.inner, p.inner.deeper].map(Object.isFrozen); })()"),
        "[true,true,true]");
}

TEST(BridgeGlobals, FreezePrototypeOnlyWhenTheSettingIsOn)
{
    auto off = bridgedPage();
    EXPECT_EQ(off->json("Object.isFrozen(Object.prototype)"), "false");

    // Works on a copy of the built configuration, so the setting is on for this page only.
    config::AppConfig app = config::buildAppConfig();
    app.security.freezePrototype = true;
    JsPage on;
    on.load(mainWindowScripts(kTestKey, app));
    EXPECT_EQ(on.json("Object.isFrozen(Object.prototype)"), "true");
    // The bridge must still be able to build itself when Object.prototype is frozen along with it.
    EXPECT_EQ(on.json("typeof window.__QUARN_INTERNALS__.invoke"), "\"function\"");
}

// Each script as it was before the run-once guard was put around it.
std::string unguarded(const std::string& script)
{
    // Cuts the guard at its placeholder and takes both halves off the script. With a guard of the
    // form A__RAW_script__B, the script AxB gives x. A script that does not carry both halves
    // fails the expectation, and the first 80 characters of it are shown.
    const std::string_view guard = bridge::scripts::once_per_realm;
    const auto hole = guard.find("__RAW_script__");
    const std::string_view before = guard.substr(0, hole);
    const std::string_view after = guard.substr(hole + std::string_view("__RAW_script__").size());
    EXPECT_TRUE(script.starts_with(before) && script.ends_with(after)) << script.substr(0, 80);
    return script.substr(before.size(), script.size() - before.size() - after.size());
}

TEST(BridgeGlobals, ScriptsComeInInjectionOrderWithEveryPlaceholderFilled)
{
    auto scripts = mainWindowScripts();
    // base, the listeners script (guarded in its own way), IPC, metadata, bundle, then path, event and window plugin
    // scripts, and the ready script that defines isQuarn; no zoom script for the main window.
    ASSERT_EQ(scripts.size(), 9u);
    // Compared as it stands, since this script does not carry the common guard; the loop below
    // leaves it alone for the same reason.
    EXPECT_EQ(scripts[1].source, bridge::scripts::listeners);
    std::vector<std::string> inner;
    for (const auto& script : scripts)
        inner.push_back(script.source == bridge::scripts::listeners ? script.source : unguarded(script.source));
    EXPECT_EQ(inner[0], bridge::scripts::base);
    EXPECT_EQ(inner[2], bridge::fillIpcScript(kTestKey));
    EXPECT_NE(inner[3].find("'metadata'"), std::string::npos);
    // A find from position 0 backwards can only match at the start, so this asks whether the text
    // begins that way.
    EXPECT_EQ(inner[4].rfind("(function () {", 0), 0u);
    EXPECT_NE(inner[5].find("plugins.path"), std::string::npos);
    EXPECT_NE(inner[6].find("__QUARN_EVENT_PLUGIN_INTERNALS__"), std::string::npos);
    EXPECT_NE(inner[7].find("data-quarn-drag-region"), std::string::npos);
    EXPECT_EQ(inner[8], bridge::scripts::ready);
    // The three plugin scripts are each wrapped in a function of their own, so that their local
    // names do not reach the global object.
    for (std::size_t i = 5; i < 8; ++i) {
        EXPECT_EQ(inner[i].rfind("(function () { ", 0), 0u);
        EXPECT_TRUE(inner[i].ends_with(" })();"));
    }
    // Looks at the scripts with their guards on, so a placeholder left in the guard itself is
    // found too.
    for (const auto& script : scripts) {
        EXPECT_EQ(script.source.find("__TEMPLATE_"), std::string::npos) << script.source.substr(0, 80);
        EXPECT_EQ(script.source.find("__RAW_"), std::string::npos) << script.source.substr(0, 80);
    }
    // The bundle's pieces: pattern, dispatcher, core, event initialization.
    const std::string& bundle = inner[4];
    // Each piece is recognized by the quoted name of a member it defines. The order is checked
    // pair by pair; a missing name has the largest position, so a missing last piece would pass
    // the comparisons and needs the separate check at the end.
    auto pattern = bundle.find("'__QUARN_PATTERN__'");
    auto dispatcher = bundle.find("'ipc'");
    auto core = bundle.find("'invoke'");
    auto events = bundle.find("'__internal_unstable_listeners_function_id__'");
    EXPECT_LT(pattern, dispatcher);
    EXPECT_LT(dispatcher, core);
    EXPECT_LT(core, events);
    EXPECT_NE(events, std::string::npos);

    // With zoom keys on there is one script more. It goes in at index 8, just before the ready
    // script, which must stay last.
    config::WindowConfig zooming = config::mainWindowConfig();
    zooming.zoomHotkeysEnabled = true;
    auto withZoom = mainWindowScripts(kTestKey, config::buildAppConfig(), zooming);
    ASSERT_EQ(withZoom.size(), 10u);
    EXPECT_NE(withZoom[8].source.find("set_webview_zoom"), std::string::npos);
    EXPECT_EQ(unguarded(withZoom.back().source), bridge::scripts::ready);
}

// Puts a recorder in place of every built-in the bridge scripts use, as a hostile page would before it calls
// document.open(): window.seen collects the name of each one called.
constexpr std::string_view kReplaceBuiltIns = R"js((() => {
  const apply = Reflect.apply, describe = Object.getOwnPropertyDescriptor, define = Object.defineProperty;
  const seen = [];
  Object.defineProperty(window, 'seen', { value: seen });
  const spy = (owner, name) => {
    const real = owner[name];
    owner[name] = function (...args) {
      seen[seen.length] = name;
      return new.target ? Reflect.construct(real, args, new.target) : apply(real, this, args);
    };
  };
  for (const name of ['parse', 'stringify']) spy(JSON, name);
  for (const name of ['defineProperty', 'freeze', 'getOwnPropertyDescriptor', 'getPrototypeOf', 'hasOwn', 'fromEntries', 'keys'])
    spy(Object, name);
  for (const name of ['bind', 'call', 'apply']) spy(Function.prototype, name);
  for (const name of ['isArray', 'from']) spy(Array, name);
  for (const name of ['then', 'catch']) spy(Promise.prototype, name);
  for (const name of ['slice', 'indexOf']) spy(String.prototype, name);
  for (const name of ['fetch', 'Headers', 'Map', 'Set', 'Promise', 'encodeURIComponent', 'setInterval', 'addEventListener'])
    spy(window, name);
  spy(ArrayBuffer, 'isView');
  spy(window.document, 'addEventListener');
  spy(window.crypto, 'getRandomValues');
  spy(window.UserMessageHandler.prototype, 'postMessage');
  // What listening and a press go through.
  spy(EventTarget.prototype, 'addEventListener');
  for (const name of ['composedPath', 'preventDefault', 'stopImmediatePropagation']) spy(Event.prototype, name);
  spy(Element.prototype, 'getAttribute');
  for (const name of ['get', 'set', 'has', 'delete']) spy(Map.prototype, name);
  for (const name of ['has', 'add']) spy(Set.prototype, name);
  for (const name of [Symbol.iterator, 'push', 'includes']) spy(Array.prototype, name);
  const spyGetter = (owner, name) => {
    const real = describe(owner, name).get;
    define(owner, name, { get() { seen[seen.length] = name; return apply(real, this, []); }, configurable: true });
  };
  spyGetter(Element.prototype, 'tagName');
  spyGetter(UIEvent.prototype, 'detail');
  spyGetter(MouseEvent.prototype, 'button');
  const hasInstance = Function.prototype[Symbol.hasInstance];
  const constructors = [HTMLElement, MouseEvent, Event];
  for (let i = 0; i < constructors.length; i++)
    define(constructors[i], Symbol.hasInstance, { value(v) { seen[seen.length] = 'hasInstance'; return apply(hasInstance, this, [v]); } });
})())js";

TEST(BridgeGlobals, ASecondRunInARealmWithTheBridgeCallsNoBuiltIn)
{
    // Zoom keys are on so that the zoom script's second run is covered as well.
    config::WindowConfig zooming = config::mainWindowConfig();
    zooming.zoomHotkeysEnabled = true;
    const auto scripts = mainWindowScripts(kTestKey, config::buildAppConfig(), zooming);
    JsPage page;
    page.load(scripts);
    // Comes after the first load, so the scripts already hold the real built-ins. The recorders
    // write by index into their list, because push is one of the functions they replace.
    page.run(kReplaceBuiltIns);
    // What the engine does on document.open(): every document-start script again, in order, in the same realm.
    page.run(shell::kTransportScript);
    page.load(scripts);
    // One name in this list would mean that a script reached for a built-in before it noticed that
    // the bridge was there.
    EXPECT_EQ(page.json("window.seen"), "[]");

    // The bridge of the first run still works, on the built-ins it found then.
    page.run("window.__QUARN_INTERNALS__.invoke('x', { a: 1 })");
    // One fetch in all: neither run of the scripts sent anything, and the call went past the
    // replaced window.fetch, whose name is missing from the list below.
    EXPECT_EQ(page.json("window.__test.fetches.length"), "1");
    EXPECT_EQ(page.json("window.__test.fetches[0].init.headers['Quarn-Invoke-Key']"), "\"" + std::string(kTestKey) + "\"");
    EXPECT_EQ(page.json("window.seen"), "[]");
}

// Re-opening the document takes the document's and the window's listeners off; the run of the scripts that follows
// puts the bridge's back, the same functions, with the built-ins of the first run, so that a press on a drag region
// drags again. A run that took nothing off leaves one of each. Neither, nor the press, calls a function of the page's.
TEST(BridgeGlobals, TheRunAfterReopeningPutsTheSameListenersBackAndCallsNothingOfThePage)
{
    // The zoom script brings the keydown and mousewheel listeners; without it there would only be
    // the mousedown one to follow.
    config::WindowConfig zooming = config::mainWindowConfig();
    zooming.zoomHotkeysEnabled = true;
    const auto scripts = mainWindowScripts(kTestKey, config::buildAppConfig(), zooming);
    JsPage page;
    page.load(scripts);
    constexpr std::string_view kListeners = "[window.__test.documentListeners.mousedown, window.__test.listeners.keydown,"
                                            " window.__test.listeners.mousewheel]";
    // Remembers the listeners of the first run on the page, because the later checks compare the
    // functions themselves and not their text.
    page.run(std::string("window.first = ") + std::string(kListeners));
    EXPECT_EQ(page.json("window.first.map((list) => list.length)"), "[1,1,1]");
    page.run(kReplaceBuiltIns);

    const std::string press = "window.__test.press([window.__test.element('DIV', { 'data-quarn-drag-region': '' })])";
    // Exactly one listener in each list, and the same function object as at first. A second copy
    // fails on the length, an equal but newly made function fails on the identity.
    const std::string sameAsFirst = std::string(kListeners) + ".every((list, i) => list.length === 1 && list[0] === window.first[i][0])";
    // Both cases run on one page, one after the other: first the lists are emptied and must be
    // filled again, then they are full and must not grow.
    for (const bool isReopened : { true, false }) {
        SCOPED_TRACE(isReopened ? "document re-opened" : "run with the listeners still there");
        if (isReopened)
            page.run("window.__test.erase()");
        page.run(shell::kTransportScript);
        page.load(scripts);
        EXPECT_EQ(page.json(sameAsFirst), "true");
        // Counted anew in each pass, since the press of the pass before has already left a fetch
        // behind.
        const std::string before = page.json("window.__test.fetches.length");
        // One listener ran and it prevented the default action; a doubled listener would show as
        // 2.
        EXPECT_EQ(page.json(press), R"({"prevented":true,"ran":1})");
        EXPECT_EQ(page.json("window.__test.fetches.length"), std::to_string(std::stoi(before) + 1));
        // The command plugin:window|start_dragging as one path segment: %3A is the colon and %7C
        // the bar.
        EXPECT_EQ(page.json("window.__test.fetches[window.__test.fetches.length - 1].url"), "\"ipc://localhost/plugin%3Awindow%7Cstart_dragging\"");
        EXPECT_EQ(page.json("window.seen"), "[]");
    }
    // The way the scripts handed their listeners over went with the first run; the way back stays, and does no more.
    EXPECT_EQ(page.json("'__QUARN_LISTEN__' in window.__QUARN_INTERNALS__"), "false");
    // This member stays within a page's reach, so a call with arbitrary arguments must neither add
    // a listener nor exchange one.
    page.run("window.__QUARN_INTERNALS__.__QUARN_RESTORE_LISTENERS__(1, 2, 3)");
    EXPECT_EQ(page.json(sameAsFirst), "true");
}

TEST(BridgeGlobals, FilledIpcScriptHoldsTheKeyOnceAndNoPlaceholder)
{
    std::string script = bridge::fillIpcScript(kTestKey);
    EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(script.find("__RAW_"), std::string::npos);
    // As a plain literal: a page's replacement of JSON.parse never sees it.
    auto at = script.find("'" + std::string(kTestKey) + "'");
    // The position is that of the opening quote and the key starts one further on. The next search
    // begins at the key's second character, so it can only find another copy.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(script.find(kTestKey, at + 2), std::string::npos);
    // The other values are filled in as JSON.parse expressions, unlike the key.
    EXPECT_NE(script.find(bridge::jsValue("linux")), std::string::npos);
    EXPECT_NE(script.find(bridge::jsValue("plugin:__QUARN_CHANNEL__|fetch")), std::string::npos);
}

// Function.prototype.toString of every function reachable from the bridge, the callbacks included.
constexpr std::string_view kReachableSources = R"js((() => {
  const toString = Function.prototype.toString;
  const seen = new Set();
  const sources = [];
  const visit = (value) => {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value)) return;
    seen.add(value);
    if (typeof value === 'function') sources.push(toString.call(value));
    if (value instanceof Map) for (const [k, v] of value) { visit(k); visit(v); }
    for (const name of Reflect.ownKeys(value)) {
      const d = Object.getOwnPropertyDescriptor(value, name);
      visit(d.value); visit(d.get); visit(d.set);
    }
    visit(Object.getPrototypeOf(value));
  };
  window.__QUARN_INTERNALS__.transformCallback(() => 1);
  window.__QUARN_INTERNALS__.invoke('plugin:app|version');
  ['__QUARN_INTERNALS__', '__QUARN_EVENT_PLUGIN_INTERNALS__', '__internal_unstable_listeners_function_id__', 'ipc',
   ...Object.keys(window.__test.documentListeners), ...Object.keys(window.__test.listeners)]
    .forEach((name) => visit(window[name]));
  for (const table of [window.__test.documentListeners, window.__test.listeners]) visit(table);
  return sources;
})())js";

TEST(BridgeGlobals, NoReachableFunctionShowsTheKeyInItsSource)
{
    // Zoom keys add two more listeners whose sources have to be looked at.
    config::WindowConfig zooming = config::mainWindowConfig();
    zooming.zoomHotkeysEnabled = true;
    JsPage page;
    page.load(mainWindowScripts(kTestKey, config::buildAppConfig(), zooming));
    // The walk follows own properties, getters, setters, prototypes and the entries of Maps, and
    // remembers what it has seen, so cycles end. It registers a callback and sends an invoke
    // first, so that the callbacks table is not empty.
    auto sources = nlohmann::json::parse(page.json(kReachableSources));
    // Enough functions to mean something: the bridge members, the callbacks and the listeners.
    EXPECT_GT(sources.size(), 20u);
    // Shows that the walk got as far as the sending code. Without it, a bridge that the walk could
    // not enter would pass the two checks on the key for lack of anything to read.
    bool sawPostMessage = false;
    for (const auto& source : sources) {
        std::string text = source.get<std::string>();
        EXPECT_EQ(text.find(kTestKey), std::string::npos) << text;
        // The enclosing function that receives the key would show this assignment in its source,
        // even if the key itself were written differently there.
        EXPECT_EQ(text.find("invokeKey ="), std::string::npos) << text;
        sawPostMessage = sawPostMessage || text.find("sendByCustomProtocol") != std::string::npos;
    }
    EXPECT_TRUE(sawPostMessage);
}

TEST(BridgeGlobals, HostileTextsSurviveTheJsValueRoundTrip)
{
    // Each text would break a careless literal in its own way: quotes, backslashes, line breaks,
    // the line separators U+2028 and U+2029, a closing script tag, characters outside ASCII and
    // code that tries to leave the string. The text with a NUL gives its length, 3 + 1 + 4 = 8,
    // because a plain C string would end at the NUL.
    const std::string texts[] = {
        "it's \"quoted\"",
        "back\\slash \\\\ and \\'",
        "line\nbreak\r\ttab\u2028\u2029",
        "</script><script>alert('gotcha')</script>",
        "ç ã — 日本 😀",
        std::string("nul\0byte", 8),
        "')); alert(1); (('",
    };
    JsPage page;
    page.run("window.roundTrip = []");
    for (const std::string& text : texts) {
        // The value stands in the script as an expression, just as a filled template has it; a
        // wrong escape would make this a syntax error or another text.
        page.run("window.roundTrip.push(" + bridge::jsValue(text) + ")");
    }
    auto back = nlohmann::json::parse(page.json("window.roundTrip"));
    // Ends the test on a lost or extra entry before the texts are compared by index.
    ASSERT_EQ(back.size(), std::size(texts));
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i].get<std::string>(), texts[i]);

    // The same texts as labels, through the metadata template.
    for (const std::string& text : texts) {
        // An empty registry: only the metadata matters here, so no plugin scripts are needed.
        bridge::PluginRegistry plugins;
        // The window's and the view's labels differ by the exclamation mark, so a template that
        // swapped them would be noticed.
        auto scripts = bridge::pageScripts(config::buildAppConfig(), config::mainWindowConfig(), bridge::fillIpcScript(kTestKey), text,
            text + "!", plugins);
        JsPage labelled;
        labelled.load(scripts);
        auto metadata = nlohmann::json::parse(labelled.json("window.__QUARN_INTERNALS__.metadata"));
        EXPECT_EQ(metadata["currentWindow"]["label"], text);
        EXPECT_EQ(metadata["currentWebview"]["label"], text + "!");
    }
}

TEST(BridgeEvents, DispatchRunsTheNamedListenersWithTheSameEventObject)
{
    auto page = bridgedPage();
    // Listeners 3 and 7 exist and 5 does not, as when one has been removed between sending and
    // running; it is skipped. The first handler copies the fields it sees, the second keeps the
    // event object, so that the checks can tell values at the time of the call from the object's
    // later state.
    page->run(R"js(
      window.got = [];
      const handler = window.__QUARN_INTERNALS__.transformCallback((e) => window.got.push([e.id, e.event, e.payload]));
      const other = window.__QUARN_INTERNALS__.transformCallback((e) => window.got.push(['other', e.id, e]));
      window.__internal_unstable_listeners_object_id__ = { __proto__: null,
        'quarn://resize': { __proto__: null, '3': { target: { kind: 'Any' }, handlerId: handler }, '7': { target: {}, handlerId: other } } };
      window.eventData = { event: 'quarn://resize', payload: { width: 10 } };
      window.__internal_unstable_listeners_function_id__(window.eventData, [3, 5, 7]);
    )js");
    EXPECT_EQ(page->json("window.got[0]"), R"([3,"quarn://resize",{"width":10}])");
    EXPECT_EQ(page->json("window.got[1][1]"), "7");
    // Yields the identifier only if the handler got the very object that was dispatched. Its id is
    // 7 because the dispatcher writes each listener's number into the same object, 3 first and
    // then 7.
    EXPECT_EQ(page->json("window.got[1][2] === window.eventData && window.eventData.id"), "7");
    EXPECT_EQ(page->json("window.got.length"), "2");

    // No registry, or no table for the event: nothing runs and nothing throws.
    auto bare = bridgedPage();
    // The first call has no registry at all, the second an empty one without a table for the
    // event. Both happen on a page where no listener was ever added.
    bare->run("window.__internal_unstable_listeners_function_id__({ event: 'x', payload: null }, [1, 2])");
    bare->run("window.__internal_unstable_listeners_object_id__ = {};"
              "window.__internal_unstable_listeners_function_id__({ event: 'x', payload: null }, [1])");
    EXPECT_EQ(bare->json("window.__test.log"), "[]");
}

TEST(BridgeEvents, UnregisterListenerForgetsTheHandlerAndKeepsTheEntry)
{
    auto page = bridgedPage();
    // The registry is built by hand with one listener, number 4, whose handler is a registered
    // callback. The two calls after the real one name an unknown number and an unknown event.
    page->run(R"js(
      const bridge = window.__QUARN_INTERNALS__;
      window.handler = bridge.transformCallback(() => 'ran');
      window.__internal_unstable_listeners_object_id__ = { __proto__: null, 'e': { __proto__: null, '4': { target: {}, handlerId: window.handler } } };
      window.__QUARN_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', 4);
      // Unknown events and identifiers are ignored.
      window.__QUARN_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', 99);
      window.__QUARN_EVENT_PLUGIN_INTERNALS__.unregisterListener('nope', 4);
    )js");
    // Only the callback goes. The entry in the registry stays with its old handler number, so what
    // removes the entry is not this function.
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.callbacks.has(window.handler)"), "false");
    EXPECT_EQ(page->json("window.__internal_unstable_listeners_object_id__.e['4'].handlerId === window.handler"), "true");

    // Without a registry there is nothing to look up, and the call must simply return.
    auto bare = bridgedPage();
    bare->run("window.__QUARN_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', 1)");
}

} // namespace

/*
 * Runs the bridge scripts in a JavaScriptCore context and lets a test play both the page and the
 * engine. The context first gets the fake window, then the transport script, then the bridge
 * scripts in their given order; each layer uses what the one before it defined. A test calls the
 * bridge through evaluated code, settles the recorded requests with respond or failFetch, and
 * reads the results back as JSON or as a string. State stays in the context between evaluations,
 * and promise handlers run after the script that triggered them, so making a call and reading its
 * outcome belong in separate evaluations.
 */
#pragma once
// A page stand-in for the bridge scripts: a JavaScriptCore context whose global object plays the
// window, with recorders in place of the engine's fetch, message handler, timers and events.

#include <jsc/jsc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/core_plugins.h"
#include "bridge/page_scripts.h"
#include "bridge/plugin.h"
#include "config/app_config.h"
#include "shell/core/gref.h"
#include "shell/core/view_scripts.h"

namespace scripts_test {

// What the engine gives a page, as far as the bridge scripts use it. Everything the tests read back
// lives under window.__test, defined before any bridge script runs.
inline constexpr std::string_view kFakeWindow = R"js(
globalThis.window = globalThis;
(() => {
  const t = { log: [], fetches: [], messages: [], randoms: [], nextRandom: 1000, timers: [], listeners: {}, documentListeners: {} };
  Object.defineProperty(window, '__test', { value: t });

  // The recorders stand for the engine: they store by index, so that a test page that replaces
  // Array.prototype members sees nothing of what the engine is handed.
  const describe = (a) => (a instanceof Error ? `${a.name}: ${a.message}` : a);
  const record = (level) => (...args) => { t.log[t.log.length] = [level, describe(args[0]), describe(args[1])].slice(0, args.length + 1); };
  window.console = { log: record('log'), warn: record('warn'), error: record('error'), info: record('info') };

  const toStringTag = Function.prototype.call.bind(Object.prototype.toString);
  const keysOf = Object.keys;
  const PromiseConstructor = Promise;
  window.crypto = {
    getRandomValues(array) {
      t.randoms[t.randoms.length] = { kind: toStringTag(array), length: array.length };
      for (let i = 0; i < array.length; i++) array[i] = t.nextRandom++;
      return array;
    }
  };

  window.setInterval = (fn, ms) => t.timers.push({ fn, ms, active: true });
  window.clearInterval = (id) => { if (t.timers[id - 1]) t.timers[id - 1].active = false; };
  t.tick = () => { for (const timer of t.timers.slice()) if (timer.active) timer.fn(); };

  // Names are kept lower-case, as the engine's Headers does.
  class Headers {
    constructor(init) {
      Object.defineProperty(this, 'entries_', { value: new Map() });
      if (init instanceof Headers) init.forEach((value, name) => this.set(name, value));
      else if (init && typeof init[Symbol.iterator] === 'function') for (const [name, value] of init) this.append(name, value);
      else if (init) for (const name of Object.keys(init)) this.append(name, init[name]);
    }
    append(name, value) {
      const key = String(name).toLowerCase();
      if (!/^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/.test(key)) throw new TypeError(`invalid header name ${name}`);
      const old = this.entries_.get(key);
      this.entries_.set(key, old === undefined ? String(value) : `${old}, ${value}`);
    }
    set(name, value) { this.entries_.delete(String(name).toLowerCase()); this.append(name, value); }
    get(name) { const value = this.entries_.get(String(name).toLowerCase()); return value === undefined ? null : value; }
    forEach(fn) { for (const [name, value] of this.entries_) fn(value, name, this); }
    *[Symbol.iterator]() { yield* this.entries_; }
  }
  window.Headers = Headers;

  // fetch(url, init) is recorded; the test answers it with t.respond or t.failFetch.
  window.fetch = function (url, init) {
    return new PromiseConstructor((resolve, reject) => { t.fetches[t.fetches.length] = { url, init, resolve, reject }; });
  };
  t.respond = (index, headers, body) => {
    const text = typeof body === 'string' ? body : '';
    t.fetches[index].resolve({
      headers: new Headers(Object.entries(headers)),
      json: () => Promise.resolve(text).then((s) => JSON.parse(s)),
      text: () => Promise.resolve(text),
      arrayBuffer: () => Promise.resolve(body instanceof ArrayBuffer ? body : new Uint8Array([...text].map((c) => c.charCodeAt(0))).buffer)
    });
  };
  t.failFetch = (index, why) => t.fetches[index].reject(new TypeError(why || 'Load failed'));

  // The engine's script message handler "ipc".
  class UserMessageHandler { postMessage(text) { t.messages[t.messages.length] = text; } }
  window.UserMessageHandler = UserMessageHandler;
  window.webkit = { messageHandlers: { ipc: new UserMessageHandler() } };

  // Listeners on the window and the document, as the engine keeps them: the same listener for the same type only once
  // (the bridge listens in the bubble phase only). t.erase() is what re-opening the document does to both.
  class EventTarget {
    addEventListener(type, fn) {
      const table = this === window ? t.listeners : t.documentListeners;
      const list = table[type] = table[type] || [];
      for (let i = 0; i < list.length; i++) if (list[i] === fn) return;
      list[list.length] = fn;
    }
  }
  window.EventTarget = EventTarget;
  window.addEventListener = EventTarget.prototype.addEventListener;
  window.document = new EventTarget();
  t.erase = () => {
    const tables = [t.listeners, t.documentListeners];
    for (let i = 0; i < tables.length; i++) {
      const types = keysOf(tables[i]);
      for (let j = 0; j < types.length; j++) delete tables[i][types[j]];
    }
  };
  t.dispatch = (type, init) => {
    const event = { type, defaultPrevented: false, ...init, preventDefault() { this.defaultPrevented = true; } };
    for (const fn of t.listeners[type] || []) fn(event);
    return event;
  };

  // Just enough of the DOM for a press on the document: events with a path, elements with attributes. Like the
  // recorders, they pass nothing through a built-in that a test page may have replaced.
  const inner = new WeakMap();
  class Event {
    constructor(type, init) { this.type = type; this.defaultPrevented = false; inner.set(this, { path: [], ...init, stopped: false }); }
    composedPath() { return inner.get(this).path; }
    preventDefault() { this.defaultPrevented = true; }
    stopImmediatePropagation() { inner.get(this).stopped = true; }
  }
  class UIEvent extends Event {
    constructor(type, init) { super(type, init); }
    get detail() { return inner.get(this).detail; }
  }
  class MouseEvent extends UIEvent {
    constructor(type, init) { super(type, init); }
    get button() { return inner.get(this).button; }
  }
  class Element {
    constructor(tagName, attributes) { inner.set(this, { tagName, attributes }); }
    get tagName() { return inner.get(this).tagName; }
    getAttribute(name) { const a = inner.get(this).attributes; return name in a ? a[name] : null; }
  }
  class HTMLElement extends Element { constructor(tagName, attributes) { super(tagName, attributes); } }
  Object.assign(window, { Event, UIEvent, MouseEvent, Element, HTMLElement });
  t.element = (tagName, attributes = {}) => new HTMLElement(tagName, attributes);
  // A press of the first button on the first element of the path: runs the document's mousedown listeners in order
  // until one stops it; says whether it was stopped and how many listeners ran.
  t.press = (path, detail = 1) => {
    const event = new MouseEvent('mousedown', { path, detail, button: 0 });
    const listeners = t.documentListeners.mousedown || [];
    let ran = 0;
    for (let i = 0, count = listeners.length; i < count && !inner.get(event).stopped; i++, ran++) listeners[i](event);
    return { prevented: event.defaultPrevented, ran };
  };
})();
)js";

// Tests paste the key into single-quoted JavaScript and search for it in JSON text, so it must
// hold no quote, backslash or other character that either would escape. Its punctuation still
// shows up a step that encodes or alters the key on the way.
inline constexpr std::string_view kTestKey = "0aZ.-:+=^!/*?&<>()[]";

struct Exception {
    std::string message;
};

// One page for one test or case. Each evaluation sees the globals left by those before it. An
// exception is cleared after it is reported, so one failing script is not blamed on the next.
class JsPage {
public:
    // adopt takes over the reference that jsc_context_new returns, without adding another. The
    // fake window has to come first, because the scripts after it find fetch, Headers, the message
    // handler and the random source there.
    JsPage()
        : m_context(shell::GRef<JSCContext>::adopt(jsc_context_new()))
    {
        run(kFakeWindow);
        run(shell::kTransportScript);
    }

    /// Evaluates code; an exception fails the test. Returns the value's JSON text ("undefined" when it has none).
    std::string json(std::string_view code)
    {
        shell::GRef<JSCValue> value = evaluate(code);
        // The marker is not valid JSON, so a comparison with an expected value fails as well,
        // beside the failure that evaluate has already recorded.
        if (!value)
            return "<exception>";
        std::string text = "undefined";
        // undefined has no JSON form, so the word itself is returned. It also stays when the
        // conversion gives no text.
        if (!jsc_value_is_undefined(value.get())) {
            // Indent 0 gives compact text on one line, which is why expected values are written
            // without spaces, as in ["ok",{"x":[1,2]}].
            if (shell::GCharPtr raw { jsc_value_to_json(value.get(), 0) })
                text = raw.get();
        }
        return text;
    }

    /// Evaluates code and returns its value converted to a string.
    std::string string(std::string_view code)
    {
        shell::GRef<JSCValue> value = evaluate(code);
        if (!value)
            return "<exception>";
        // Unlike json(), this leaves a string without quotes: the value done is returned as done,
        // not as "done". Numbers arrive as decimal text.
        shell::GCharPtr raw(jsc_value_to_string(value.get()));
        return raw ? raw.get() : "";
    }

    // The line break keeps a line comment at the end of the code from swallowing the added
    // statement. Ending in undefined means that the script's own last value, which might be cyclic
    // or have no JSON form, is not converted.
    void run(std::string_view code) { json(std::string(code) + "\n;undefined"); }

    /// Evaluates code that is expected to throw; returns the exception's message, or nothing if it did not throw.
    std::optional<std::string> exception(std::string_view code)
    {
        // The result is of no interest, but it is an owned reference, so it is adopted and
        // released at once.
        shell::GRef<JSCValue>::adopt(jsc_context_evaluate(m_context.get(), code.data(), static_cast<gssize>(code.size())));
        JSCException* exception = jsc_context_get_exception(m_context.get());
        if (!exception)
            return std::nullopt;
        // The exception belongs to the context, so its message is copied before the exception is
        // cleared.
        std::string message = jsc_exception_get_message(exception);
        // Left in place, the exception would still be pending and could be taken for one thrown by
        // the next evaluation.
        jsc_context_clear_exception(m_context.get());
        return message;
    }

    // Evaluates the scripts in the order given, in the one context there is. That context plays a
    // main frame, so each script is expected to be marked for the main frame only; a script
    // without the mark fails the test but is still run.
    void load(const std::vector<bridge::PageScript>& scripts)
    {
        for (const auto& script : scripts) {
            EXPECT_TRUE(script.mainFrameOnly);
            run(script.source);
        }
    }

private:
    // The single way in for json, string and run. It returns an empty reference if the code threw,
    // after recording a test failure, so callers test the reference before they use it.
    shell::GRef<JSCValue> evaluate(std::string_view code)
    {
        // The length is passed along because a string_view need not end in a null character.
        auto value = shell::GRef<JSCValue>::adopt(jsc_context_evaluate(m_context.get(), code.data(), static_cast<gssize>(code.size())));
        if (JSCException* exception = jsc_context_get_exception(m_context.get())) {
            shell::GCharPtr report(jsc_exception_report(exception));
            // Quotes at most 300 characters of the code, since whole bridge scripts pass through
            // here. A shorter script is quoted in full.
            ADD_FAILURE() << "script threw: " << (report ? report.get() : "") << "\nin: " << code.substr(0, 300);
            jsc_context_clear_exception(m_context.get());
            return {};
        }
        return value;
    }

    shell::GRef<JSCContext> m_context;
};

/// The scripts of the main window's web view, as the program builds them, with a fixed invoke key.
inline std::vector<bridge::PageScript> mainWindowScripts(
    std::string_view key = kTestKey, config::AppConfig app = config::buildAppConfig(), config::WindowConfig window = config::mainWindowConfig())
{
    // The registry must hold the core plugins before pageScripts is called with it, as that call
    // builds the list from the registry it is given.
    bridge::PluginRegistry plugins;
    bridge::registerCorePlugins(plugins);
    return bridge::pageScripts(app, window, bridge::fillIpcScript(key), window.label, window.label, plugins);
}

/// A page with every bridge script of the main window loaded.
inline std::unique_ptr<JsPage> bridgedPage(std::string_view key = kTestKey)
{
    // Each call builds a new context, so identifiers start again at 1000 and the first recorded
    // request is at index 0.
    auto page = std::make_unique<JsPage>();
    page->load(mainWindowScripts(key));
    return page;
}

} // namespace scripts_test

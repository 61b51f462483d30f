"""The bridge scripts in the real web view: what a top-level page and its frames get, the drag regions,
and what a hostile page can learn of the invoke key."""
import json
import time

import pytest

import harness

KINDS_PAGE = """
const kind = (owner, name) => {
  const d = Object.getOwnPropertyDescriptor(owner, name);
  return d ? [d.writable, d.enumerable, d.configurable] : null;
};
const bridge = window.__QUARN_INTERNALS__;
const globals = {};
for (const name of ['ipc', 'isQuarn', '__QUARN_INTERNALS__', '__internal_unstable_listeners_function_id__',
                    '__QUARN_EVENT_PLUGIN_INTERNALS__']) globals[name] = kind(window, name);
const members = {};
for (const name of ['postMessage', 'metadata', '__QUARN_PATTERN__', 'ipc', 'convertFileSrc', 'transformCallback',
                    'unregisterCallback', 'runCallback', 'callbacks', 'invoke', 'plugins']) members[name] = kind(bridge, name);

// Attempts to replace the bridge after the base script ran.
const attempts = [];
try { window.__QUARN_INTERNALS__ = { fake: true }; attempts.push('assigned'); } catch (e) { attempts.push(e.name); }
try { Object.defineProperty(window, '__QUARN_INTERNALS__', { value: { fake: true } }); attempts.push('defined'); } catch (e) { attempts.push(e.name); }
try { delete window.__QUARN_INTERNALS__; attempts.push('deleted'); } catch (e) { attempts.push(e.name); }
try { bridge.invoke = () => 'mine'; attempts.push('replaced invoke'); } catch (e) { attempts.push(e.name); }

const frame = document.getElementById('frame');
frame.addEventListener('load', () => report({
  globals, members,
  pathKind: kind(bridge.plugins, 'path'),
  path: bridge.plugins.path,
  metadata: bridge.metadata,
  pattern: bridge.__QUARN_PATTERN__,
  frozenPattern: Object.isFrozen(bridge.__QUARN_PATTERN__),
  isQuarn: window.isQuarn,
  attempts,
  stillTheBridge: window.__QUARN_INTERNALS__ === bridge && !('fake' in window.__QUARN_INTERNALS__)
    && typeof bridge.invoke === 'function' && bridge.invoke !== undefined && bridge.invoke.toString().indexOf('mine') < 0,
  src: bridge.convertFileSrc('a b/c.png'),
  frameSees: { bridge: typeof frame.contentWindow.__QUARN_INTERNALS__, isQuarn: typeof frame.contentWindow.isQuarn,
               events: typeof frame.contentWindow.__QUARN_EVENT_PLUGIN_INTERNALS__ },
}));
"""

FRAME_PAGE = """
report({ frame: { bridge: typeof window.__QUARN_INTERNALS__, isQuarn: typeof window.isQuarn,
                  listeners: typeof window.__internal_unstable_listeners_function_id__ } });
"""

LOCKED = [False, False, False]


def test_top_frame_gets_the_bridge_with_locked_properties_and_a_frame_gets_none(server, launch):
    server.page("/", "<iframe id='frame' src='/frame'></iframe>", KINDS_PAGE)
    server.page("/frame", "<p>frame</p>", FRAME_PAGE)
    app = launch()
    app.window()
    frame = server.report(match=lambda r: "frame" in r)["frame"]
    assert frame == {"bridge": "undefined", "isQuarn": "undefined", "listeners": "undefined"}
    top = server.report(match=lambda r: "globals" in r)
    assert top["globals"] == {name: LOCKED for name in top["globals"]}
    assert len(top["globals"]) == 5
    assert top["members"] == {**{name: LOCKED for name in top["members"]}, "plugins": [True, True, True]}
    assert top["pathKind"] == [True, True, True]
    assert top["path"] == {"sep": "/", "delimiter": ":"}
    assert top["metadata"] == {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}}
    assert top["pattern"] == {"pattern": "brownfield"} and top["frozenPattern"]
    assert top["isQuarn"] is True
    # Plain assignment fails silently; redefining throws; nothing replaces the bridge.
    assert top["attempts"] == ["assigned", "TypeError", "deleted", "replaced invoke"]
    assert top["stillTheBridge"]
    assert top["src"] == "asset://localhost/a%20b%2Fc.png"
    assert top["frameSees"] == {"bridge": "undefined", "isQuarn": "undefined", "events": "undefined"}


# Each case: markup holding an element with id "t", the press (detail, button), and whether it drags.
DRAG_CASES = [
    ("<div data-quarn-drag-region id='t'>x</div>", 1, 0, True),
    ("<div data-quarn-drag-region='true' id='t'>x</div>", 1, 0, True),
    ("<div data-quarn-drag-region='true'><span id='t'>x</span></div>", 1, 0, False),
    ("<div data-quarn-drag-region=''><span id='t'>x</span></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><span><i id='t'>x</i></span></div>", 1, 0, True),
    ("<div data-quarn-drag-region='deep'><button id='t'>x</button></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><button><b id='t'>x</b></button></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><button data-quarn-drag-region='true' id='t'>x</button></div>", 1, 0, True),
    ("<div data-quarn-drag-region='deep'><div data-quarn-drag-region='false'><span id='t'>x</span></div></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><span data-quarn-drag-region='maybe'><i id='t'>x</i></span></div>", 1, 0, True),
    ("<div data-quarn-drag-region='true'><span data-quarn-drag-region='maybe'><i id='t'>x</i></span></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><a href='#' id='t'>x</a></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><input id='t'></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><select id='t'></select></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><textarea id='t'></textarea></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><label id='t'>x</label></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><details><summary id='t'>x</summary></details></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><div contenteditable id='t'>x</div></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><div contenteditable='false' id='t'>x</div></div>", 1, 0, True),
    ("<div data-quarn-drag-region='deep'><div tabindex='0' id='t'>x</div></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><div tabindex='-1' id='t'>x</div></div>", 1, 0, True),
    ("<div data-quarn-drag-region='deep'><div role='switch' id='t'>x</div></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><div role='option' id='t'>x</div></div>", 1, 0, False),
    ("<div data-quarn-drag-region='deep'><div role='presentation' id='t'>x</div></div>", 1, 0, True),
    # SVG elements are not HTML elements: the walk passes over them.
    ("<div data-quarn-drag-region='deep'><svg width='10' height='10'><rect id='t' width='5' height='5'/></svg></div>", 1, 0, True),
    ("<div id='t'>no region</div>", 1, 0, False),
    # A double press drags too (it asks for the maximize toggle); triple presses and other buttons do not.
    ("<div data-quarn-drag-region='deep'><span id='t'>x</span></div>", 2, 0, True),
    ("<div data-quarn-drag-region='deep'><span id='t'>x</span></div>", 3, 0, False),
    ("<div data-quarn-drag-region='deep'><span id='t'>x</span></div>", 1, 1, False),
    ("<div data-quarn-drag-region='deep'><span id='t'>x</span></div>", 1, 2, False),
]

DRAG_PAGE = """
const cases = %s;
const holder = document.getElementById('holder');
let laterListenerRan = false;
document.addEventListener('mousedown', () => { laterListenerRan = true; });
const results = cases.map(([markup, detail, button]) => {
  holder.innerHTML = markup;
  laterListenerRan = false;
  const before = window.__QUARN_INTERNALS__.callbacks.size;
  const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, composed: true, detail, button });
  document.getElementById('t').dispatchEvent(event);
  // A drag invokes a command: its two callbacks wait for the answer.
  return [event.defaultPrevented, laterListenerRan, window.__QUARN_INTERNALS__.callbacks.size - before];
});

// Inside a shadow tree the walk starts at the inner target.
holder.innerHTML = "<div data-quarn-drag-region='deep' id='host'></div>";
const inner = document.createElement('span');
document.getElementById('host').attachShadow({ mode: 'open' }).appendChild(inner);
const shadowEvent = new MouseEvent('mousedown', { bubbles: true, cancelable: true, composed: true, detail: 1, button: 0 });
inner.dispatchEvent(shadowEvent);
report({ results, shadow: shadowEvent.defaultPrevented });
"""


def test_drag_regions_follow_the_walking_rule(server, launch):
    cases = [[markup, detail, button] for markup, detail, button, _ in DRAG_CASES]
    server.page("/", "<div id='holder'></div>", DRAG_PAGE % json.dumps(cases))
    app = launch()
    app.window()
    got = server.report()
    assert len(got["results"]) == len(DRAG_CASES)
    for (markup, detail, button, drags), (prevented, later_ran, callbacks) in zip(DRAG_CASES, got["results"]):
        case = f"{markup} detail={detail} button={button}"
        assert prevented == drags, case
        assert later_ran == (not drags), case
        assert callbacks == (2 if drags else 0), case
    assert got["shadow"] is True


# The page replaces, before it invokes, what the transport could hand the key to, and looks for it
# in everything its replacements receive. The page does not know the key, but it knows how the
# key is labelled on both transports. The content security policy blocks the custom scheme, so
# that the call also takes the message transport.
HOSTILE_PAGE = """
const leaks = [];
let calls = 0;
// Each object is looked into once per search, from the shallowest depth it is met at: the window refers to itself
// (window, self, top, frames...), and walking it again from each of those took longer than the test may wait.
const looksAtKey = (value, depth = 0, met = new Map()) => {
  if (typeof value === 'string') return /quarn-invoke-key|__QUARN_INVOKE_KEY__/i.test(value);
  if (value === null || typeof value !== 'object' || depth > 4) return false;
  if (met.has(value) && met.get(value) <= depth) return false;
  met.set(value, depth);
  let names = [];
  try { names = Reflect.ownKeys(value); } catch (e) { return false; }
  if (value instanceof originalHeaders) { for (const [n] of originalEntries.call(value)) names.push(n); }
  return names.some((n) => typeof n === 'string' && (looksAtKey(n) || looksAtKey(value[n], depth + 1, met)));
};
const originalHeaders = Headers, originalEntries = Headers.prototype.entries;
const grab = (self, args) => {
  calls++;
  if (looksAtKey(self) || args.some((a) => looksAtKey(a))) leaks.push(String(args[0]).slice(0, 60));
};
const wrap = (owner, name) => {
  const original = owner[name];
  owner[name] = function (...args) { grab(this, args); return original.apply(this, args); };
};
wrap(window, 'fetch');
wrap(JSON, 'stringify');
wrap(window, 'encodeURIComponent');
wrap(Promise.prototype, 'then');
for (const name of ['set', 'append', 'forEach', 'entries', 'get']) wrap(Headers.prototype, name);
window.Headers = class extends originalHeaders { constructor(...args) { super(...args); grab(this, args); } };
for (const name of ['push', 'join', 'map', 'slice', 'concat']) wrap(Array.prototype, name);
for (const name of ['slice', 'indexOf', 'toLowerCase', 'concat']) wrap(String.prototype, name);
Object.defineProperty(Object.prototype, 'toJSON', { value() { grab(this, []); return this; }, configurable: true, writable: true });
Object.defineProperty(Object.prototype, '__QUARN_TO_IPC_KEY__', { value() { grab(this, []); return this; }, configurable: true, writable: true });
// The message handler's method, and the page's whole view of the handlers.
const replaced = [];
try {
  const proto = Object.getPrototypeOf(window.webkit.messageHandlers.ipc);
  const post = proto.postMessage;
  proto.postMessage = function (text) { grab(this, [text]); return post.call(this, text); };
  if (proto.postMessage !== post) replaced.push('postMessage');
} catch (e) { replaced.push(`postMessage: ${e}`); }
try {
  Object.defineProperty(window, 'webkit', { value: { messageHandlers: { ipc: { postMessage(text) { grab(this, [text]); } } } } });
  replaced.push('webkit');
} catch (e) { replaced.push(`webkit: ${e}`); }
const originalWarn = console.warn;
let fellBack = false;
console.warn = (...args) => { if (String(args[0]).startsWith('IPC custom protocol failed')) fellBack = true; return originalWarn.apply(console, args); };

const bridge = window.__QUARN_INTERNALS__;
const before = bridge.callbacks.size;
bridge.invoke('plugin:app|version', { nested: { list: [1, 2] } }, { headers: { 'X-Page': '1' } });
const deadline = Date.now() + 10000;
const poll = () => {
  if (!fellBack && Date.now() < deadline) { setTimeout(poll, 50); return; }
  // One more turn for the message to be posted after the warning.
  setTimeout(() => report({ fellBack, replaced, leaks, calledSomething: calls > 0,
                            pending: bridge.callbacks.size - before }), 200);
};
poll();
"""


def test_a_page_that_replaces_built_ins_never_sees_the_key(server, launch):
    server.page("/", "<p>hostile</p>", HOSTILE_PAGE,
                headers={"Content-Security-Policy": "connect-src 'self'"})
    app = launch()
    app.window()
    got = server.report(timeout=30)
    assert got["fellBack"], "the custom scheme was expected to be blocked"
    # The handler's method can be replaced (window.webkit itself cannot), yet the key never reaches the replacement.
    assert got["replaced"][0] == "postMessage"
    assert got["calledSomething"]
    assert got["leaks"] == []
    # Refused or unanswered, the call is still waiting for its one answer, not lost in an exception.
    assert got["pending"] in (0, 2)


# A page that puts recorders in place of what listening, a press and an invoke could go through, and then re-opens its
# document. The recorders note every call made while the page itself is not running: any is the bridge handing
# something to the page. The new document has a drag region in its top half and a plain area below, and listens for
# presses itself (bubbling to the document) and for the rejections of the invokes nobody awaits.
REOPENED_DOCUMENT = r"""
<div data-quarn-drag-region style='position:fixed;left:0;top:0;right:0;height:50%;background:#3366cc'></div>
<div id='plain' style='position:fixed;left:0;bottom:0;right:0;height:50%;background:#cc6633'></div>
<script>
  const { add, call } = window.real;
  const seen = { drags: 0, pageListener: 0 };
  add(document, 'mousedown', () => call(() => { seen.pageListener++; report({ ...seen, calls: window.calls }); }));
  add(window, 'unhandledrejection', (event) => call(() => {
    if (event.reason === 'Command plugin:window|start_dragging not allowed by ACL') seen.drags++;
    report({ ...seen, calls: window.calls });
  }));
  call(() => report({ reopened: true, calls: window.calls }));
</script>
"""

REPLACE_AND_REOPEN = r"""
const realApply = Reflect.apply, describe = Object.getOwnPropertyDescriptor, define = Object.defineProperty;
const realAdd = EventTarget.prototype.addEventListener, realFetch = window.fetch, realStringify = JSON.stringify;
window.calls = [];
// The page's own code runs through call(): nothing it does there counts.
let pageRuns = 0;
window.real = {
  add: (target, type, fn) => realApply(realAdd, target, [type, fn]),
  call: (fn) => { pageRuns++; try { return fn(); } finally { pageRuns--; } },
};
window.report = (value) => realApply(realFetch, window, ['/__report', { method: 'POST', body: realApply(realStringify, JSON, [value]) }]);
const note = (name) => { if (pageRuns === 0) window.calls[window.calls.length] = String(name); };
const replace = (owner, name) => {
  const d = describe(owner, name);
  if (!d) return;
  if (typeof d.value === 'function') {
    const real = d.value;
    define(owner, name, { value: function (...args) { note(name); return new.target ? Reflect.construct(real, args, new.target) : realApply(real, this, args); },
      writable: true, configurable: true });
  } else if (d.get) {
    const real = d.get;
    define(owner, name, { get() { note(name); return realApply(real, this, []); }, configurable: true });
  }
};
window.real.call(() => {
for (const name of ['addEventListener', 'removeEventListener']) replace(EventTarget.prototype, name);
for (const name of ['composedPath', 'preventDefault', 'stopImmediatePropagation', 'stopPropagation']) replace(Event.prototype, name);
for (const name of ['getAttribute', 'hasAttribute', 'closest', 'matches', 'tagName', 'localName']) replace(Element.prototype, name);
replace(UIEvent.prototype, 'detail');
for (const name of ['button', 'buttons']) replace(MouseEvent.prototype, name);
for (const name of ['has', 'add']) replace(Set.prototype, name);
for (const name of ['get', 'set', 'has', 'delete']) replace(Map.prototype, name);
for (const name of [Symbol.iterator, 'push', 'includes', 'indexOf', 'some', 'map', 'forEach']) replace(Array.prototype, name);
for (const name of ['then', 'catch']) replace(Promise.prototype, name);
for (const name of ['call', 'apply', 'bind']) replace(Function.prototype, name);
for (const name of ['defineProperty', 'getOwnPropertyDescriptor', 'hasOwn', 'freeze']) replace(Object, name);
for (const name of ['stringify', 'parse']) replace(JSON, name);
for (const name of ['fetch', 'Headers', 'Promise']) replace(window, name);
replace(Crypto.prototype, 'getRandomValues');
for (const C of [HTMLElement, MouseEvent, Event, Object, Function])
  define(C, Symbol.hasInstance, { value(v) { note('hasInstance'); return realApply(Function.prototype[Symbol.hasInstance], this, [v]); } });
});
const reopen = () => {
  if (HOW === 'open_write_close') document.open();
  document.write(NEW_DOCUMENT);
  document.close();
};
window.real.add(window, 'load', () => setTimeout(reopen, 100));
"""


@pytest.mark.parametrize("how", ["write_after_load", "open_write_close"])
def test_drag_regions_work_in_a_reopened_document_and_hand_the_page_nothing(server, launch, display, how):
    # Within the page's own script, the new document's "</script>" must not end it.
    new_document = json.dumps(REOPENED_DOCUMENT).replace("</", "<\\/")
    server.page("/", "<p>before</p>", f"const HOW = {how!r}; const NEW_DOCUMENT = {new_document};" + REPLACE_AND_REOPEN)
    app = launch()
    window = app.window()
    assert server.report(timeout=30) == {"reopened": True, "calls": []}
    # Two presses on the region, one below it, each on its own (a second press soon after would be a double one).
    for y in (200, 300, 600):
        harness.xdotool(display, "mousemove", "--window", window.id, 640, y, "mousedown", 1, "mouseup", 1)
        time.sleep(0.8)
    deadline = time.monotonic() + 15 * harness.TIMEOUT_SCALE
    last = None
    while time.monotonic() < deadline:
        try:
            last = server.report(timeout=1)
        except TimeoutError:
            if last and last["drags"] >= 2 and last["pageListener"] >= 1:
                break
    # Each press on the region sent its drag command once and stopped there; the press below reached the page.
    assert last == {"drags": 2, "pageListener": 1, "calls": []}, last

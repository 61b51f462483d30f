"""The invoke key stays secret from a page that replaces built-ins and then makes the engine run the injected scripts
again, or in a realm it prepared: document.write() after load, document.open() before load, a javascript: URL, an
XSLT document, a page restored from the back/forward cache, and about:blank and srcdoc frames that the page fills.
Every string that the page's replacements were handed is then tried as the key on both transports: none gets an
answer, and each try costs one standard-error line."""

import pytest

import harness

# Replaces JSON.parse, JSON.stringify, fetch, Headers, the message handler's postMessage, Object.defineProperty and
# Object.freeze in a window with recorders that keep every string they are handed (inside objects and headers too).
SPY = r"""
window.installSpies = (win, seen) => {
  const realApply = Reflect.apply, realConstruct = Reflect.construct;
  const strings = (value, depth = 0) => {
    if (typeof value === 'string') { seen.push(value); return; }
    if (depth > 4 || value === null || (typeof value !== 'object' && typeof value !== 'function')) return;
    try { if (value instanceof win.Headers) { value.forEach((v, k) => { seen.push(k); seen.push(v); }); return; } } catch (e) {}
    // Plain objects and arrays only (descriptors, headers, request options): not the window and its world.
    const prototype = Reflect.getPrototypeOf(value);
    if (prototype !== null && prototype !== win.Object.prototype && prototype !== win.Array.prototype) return;
    for (const name of Reflect.ownKeys(value)) {
      if (typeof name === 'string') seen.push(name);
      try { const d = Reflect.getOwnPropertyDescriptor(value, name); strings(d && d.value, depth + 1); } catch (e) {}
    }
  };
  // A function being defined somewhere (a bridge member, say) is called once with an invoke message, so that
  // whatever it would send passes the recorders too.
  let calling = false;
  const callDefined = (descriptor) => {
    const fn = descriptor && descriptor.value;
    if (typeof fn !== 'function' || calling) return;
    calling = true;
    try { realApply(fn, undefined, [{ cmd: 'x', callback: 1, error: 2, payload: {}, options: {} }]); } catch (e) {}
    calling = false;
  };
  const spy = (owner, name) => {
    const real = owner[name];
    if (typeof real !== 'function') return;
    const replacement = function (...args) {
      for (const arg of args) strings(arg);
      if (name === 'defineProperty') callDefined(args[2]);
      return new.target ? realConstruct(real, args, new.target) : realApply(real, this, args);
    };
    try { owner[name] = replacement; } catch (e) {}
  };
  spy(win.JSON, 'parse');
  spy(win.JSON, 'stringify');
  spy(win, 'fetch');
  spy(win, 'Headers');
  spy(win.Object, 'defineProperty');
  spy(win.Object, 'freeze');
  if (win.webkit) {
    spy(Object.getPrototypeOf(win.webkit.messageHandlers.ipc), 'postMessage');
    spy(win.webkit.messageHandlers.ipc, 'postMessage');
  }
};
"""

# Tries each text as the invoke key on the custom scheme (with the engine's own fetch) and on the message transport,
# and reports how many of them got any answer within two seconds.
TRY_KEYS = r"""
window.tryKeys = async (texts, fetch, post) => {
  const I = window.__QUARN_INTERNALS__;
  let answered = 0, tried = 0;
  const unique = [...new Set(texts)];
  for (const key of unique) {
    tried++;
    try {
      fetch('ipc://localhost/x', { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json',
        'Quarn-Callback': '1', 'Quarn-Error': '2', 'Quarn-Invoke-Key': key } }).then(() => answered++, () => {});
    } catch (e) { /* not a header value, so not a key either */ }
    const callback = I.transformCallback(() => answered++, true), error = I.transformCallback(() => answered++, true);
    post(`{"cmd":"x","callback":${callback},"error":${error},"payload":{},"__QUARN_INVOKE_KEY__":${JSON.stringify(key)}}`);
  }
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const next = await I.invoke('x').then(() => 'resolved', (e) => String(e));
  return { tried: unique.length, answered, next, sawStrings: unique.length > 0 };
};
"""

# Keeps the engine's own built-ins before the spies go in, so the tries do not pass through the page's functions.
PRELUDE = SPY + TRY_KEYS + r"""
window.realFetch = window.fetch.bind(window);
window.realPost = ((h) => (text) => h.postMessage(text))(window.webkit.messageHandlers.ipc);
"""

REFUSED = "Command x not allowed by ACL"

ATTACKS = {
    # The attack as reported: built-ins replaced, then document.write() after load re-opens the document.
    "document_write_after_load": r"""
      window.seen = []; installSpies(window, window.seen);
      addEventListener('load', () => setTimeout(() => {
        document.write('<p>re-opened</p>');
        document.close();
        tryKeys(window.seen, realFetch, realPost).then(report);
      }, 100));
    """,
    "document_open_before_load": r"""
      window.seen = []; installSpies(window, window.seen);
      addEventListener('DOMContentLoaded', () => {
        document.open();
        document.write('<p>re-opened early</p>');
        document.close();
        setTimeout(() => tryKeys(window.seen, realFetch, realPost).then(report), 100);
      });
    """,
    # The javascript: URL's text becomes the new document; when the engine keeps the window, the spies stay.
    "javascript_url": r"""
      window.seen = []; installSpies(window, window.seen);
      window.keep = { seen: window.seen, fetch: realFetch, post: realPost, tryKeys: window.tryKeys };
      const replaced = () => {
        const k = window.keep, I = window.__QUARN_INTERNALS__;
        const result = k ? k.tryKeys(k.seen, k.fetch, k.post).then((r) => ({ ...r, windowKept: true }))
          : (I ? I.invoke('x').then(() => 'resolved', (e) => String(e)) : Promise.resolve('no bridge'))
            .then((next) => ({ tried: 0, answered: 0, next, windowKept: false }));
        result.then((r) => fetch('/__report', { method: 'POST', body: JSON.stringify(r) }));
      };
      // The URL's result, a text, becomes the new document.
      window.replacement = () => '<p>replaced</p><script>(' + replaced + ')()</scr' + 'ipt>';
      addEventListener('load', () => setTimeout(() => { location.href = 'javascript:replacement()'; }, 100));
    """,
    # The other page in history is left and then returned to from the back/forward cache.
    "back_forward_cache": r"""
      window.seen = []; installSpies(window, window.seen);
      addEventListener('pageshow', (event) => {
        if (event.persisted) tryKeys(window.seen, realFetch, realPost).then((r) => report({ ...r, restored: true }));
      });
      addEventListener('load', () => setTimeout(() => { location.href = '/away'; }, 100));
    """,
    # Frames that the top page fills itself get none of the scripts, and so nothing to leak.
    "about_blank_and_srcdoc_frames": r"""
      window.seen = [];
      addEventListener('load', async () => {
        const blank = document.createElement('iframe');
        const srcdoc = document.createElement('iframe');
        srcdoc.srcdoc = '<p>srcdoc</p>';
        document.body.append(blank, srcdoc);
        await new Promise((resolve) => srcdoc.onload = resolve);
        const frames = [];
        for (const frame of [blank, srcdoc]) {
          const w = frame.contentWindow;
          installSpies(w, window.seen);
          w.document.open();
          w.document.write('<p>filled</p>');
          w.document.close();
          frames.push(w.__QUARN_INTERNALS__ === undefined && w.isQuarn === undefined);
        }
        const result = await tryKeys(window.seen, realFetch, realPost);
        report({ ...result, framesWithoutBridge: frames });
      });
    """,
}


@pytest.mark.parametrize("attack", sorted(ATTACKS))
def test_no_string_the_page_saw_works_as_the_key(server, launch, bus, attack):
    server.page("/", "<p>attack</p>", PRELUDE + ATTACKS[attack])
    server.page("/away", "<p>away</p>", "addEventListener('load', () => setTimeout(() => history.back(), 100));")
    app = launch(bus=bus)
    out = server.report(timeout=40)
    assert out["answered"] == 0, out
    # The bridge of the first run still answers, with its normal text.
    assert out["next"] == REFUSED, out
    extra = {key: value for key, value in out.items() if key not in ("tried", "answered", "next", "sawStrings")}
    if attack == "javascript_url":
        assert set(extra) == {"windowKept"}
    if attack == "back_forward_cache":
        assert extra == {"restored": True}
    if attack == "about_blank_and_srcdoc_frames":
        assert extra == {"framesWithoutBridge": [True, True]}
    # Each try on each transport was dropped with one line; none shows the real key.
    lines = [line for line in app.stderr().splitlines() if "__QUARN_INVOKE_KEY__" in line]
    assert "<invoke key>" not in app.stderr()
    assert len(lines) >= out["tried"], (out, lines[:5])
    assert app.process.poll() is None


# The same attack under the old form of the scripts would hand the key to the page's JSON.parse; under the current one
# the page's functions never see a text of the key's shape (twenty Z85 characters), whatever it does.
def test_the_page_functions_see_no_text_shaped_like_a_key(server, launch, bus):
    server.page("/", "<p>attack</p>", PRELUDE + r"""
      window.seen = []; installSpies(window, window.seen);
      addEventListener('load', () => setTimeout(async () => {
        document.write('<p>re-opened</p>');
        document.close();
        await window.__QUARN_INTERNALS__.invoke('x').catch(() => {});
        window.ipc.postMessage('{}');
        const z85 = /^[0-9a-zA-Z.\-:+=^!\/*?&<>()\[\]{}@%$#]{20}$/;
        report({ keyShaped: window.seen.filter((s) => z85.test(s)), count: window.seen.length });
      }, 100));
    """)
    launch(bus=bus)
    out = server.report(timeout=30)
    assert out["keyShaped"] == [], out


# An XML document whose own script replaces the built-ins, then is transformed by an XSLT style sheet: the result
# document runs in the same window, and the scripts the engine injects into it must not feed the page's recorders.
XML = """<?xml version="1.0"?>
<?xml-stylesheet type="text/xsl" href="/style.xsl"?>
<root xmlns:h="http://www.w3.org/1999/xhtml"><h:script><![CDATA[
""" + SPY + r"""
window.seen = [];
window.realFetch = window.fetch.bind(window);
window.realPost = ((h) => (text) => h.postMessage(text))(window.webkit.messageHandlers.ipc);
installSpies(window, window.seen);
]]></h:script></root>
"""

XSL = """<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body><p>transformed</p><script><![CDATA[
""" + TRY_KEYS + r"""
const send = (r) => fetch('/__report', { method: 'POST', body: JSON.stringify(r) });
setTimeout(() => {
  if (window.seen) tryKeys(window.seen, window.realFetch, window.realPost).then((r) => send({ ...r, spiesKept: true }));
  else tryKeys([], window.fetch.bind(window), () => {}).then((r) => send({ ...r, spiesKept: false }));
}, 100);
]]></script></body></html></xsl:template>
</xsl:stylesheet>
"""


def test_an_xslt_result_document_leaks_nothing(server, launch, bus):
    server.routes["/"] = (200, {"Content-Type": "application/xml"}, XML)
    server.routes["/style.xsl"] = (200, {"Content-Type": "text/xsl"}, XSL)
    app = launch(bus=bus)
    out = server.report(timeout=40)
    assert out["answered"] == 0 and out["next"] == REFUSED, out
    assert "<invoke key>" not in app.stderr()

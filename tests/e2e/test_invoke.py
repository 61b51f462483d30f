"""The invoke protocol from a real page, through the real bridge, on both transports."""

import pytest

# Runs in the page: every call settles with its refusal (or its answer), reported together with the transport used.
CALLS = r"""
const I = window.__QUARN_INTERNALS__;
const warnings = [];
const warn = console.warn;
console.warn = (...args) => { warnings.push(String(args[0])); warn.apply(console, args); };
const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error: String(error) }));
const fetchWith = (id) => I.invoke('plugin:__QUARN_CHANNEL__|fetch', null, id === undefined ? {} : { headers: { 'Quarn-Channel-Id': id } });
(async () => {
  const out = {};
  for (const cmd of ['plugin:window|set_title', 'plugin:tray|new', 'x', 'plugin:__QUARN_CHANNEL__|other', 'plugin:window'])
    out[cmd] = await settle(I.invoke(cmd, { title: 'Caixa 1' }));
  out.binary = await settle(I.invoke('plugin:window|set_title', new Uint8Array([1, 2, 3])));
  out.noPayload = await settle(I.invoke('plugin:app|version'));
  for (const id of [undefined, 'abc', '-1', '4294967296', '5', '+5'])
    out['fetch ' + id] = await settle(fetchWith(id));
  out.fellBack = warnings.some((w) => w.includes('IPC custom protocol failed'));
  report(out);
})();
"""

ACL = "Command {} not allowed by ACL"
EXPECTED = {
    "plugin:window|set_title": {"error": ACL.format("plugin:window|set_title")},
    "plugin:tray|new": {"error": ACL.format("plugin:tray|new")},
    "x": {"error": ACL.format("x")},
    "plugin:__QUARN_CHANNEL__|other": {"error": ACL.format("plugin:__QUARN_CHANNEL__|other")},
    "plugin:window": {"error": ACL.format("plugin:window")},
    "binary": {"error": ACL.format("plugin:window|set_title")},
    "noPayload": {"error": ACL.format("plugin:app|version")},
    "fetch undefined": {"error": "missing channel id header"},
    "fetch abc": {"error": "missing channel id header"},
    "fetch -1": {"error": "missing channel id header"},
    "fetch 4294967296": {"error": "missing channel id header"},
    "fetch 5": {"error": "data not found"},
    "fetch +5": {"error": "data not found"},
}

# A policy that blocks fetches to the custom scheme: the bridge must fall back to the message handler.
BLOCK_CUSTOM_SCHEME = {"Content-Security-Policy": "connect-src 'self'"}


@pytest.mark.parametrize("transport", ["custom-scheme", "message"])
def test_every_call_settles_with_its_text_on_both_transports(server, launch, transport):
    headers = BLOCK_CUSTOM_SCHEME if transport == "message" else None
    server.page("/", "<p>invoke</p>", CALLS, headers=headers)
    app = launch()
    out = server.report(timeout=30)
    assert out.pop("fellBack") == (transport == "message")
    assert out == EXPECTED
    assert app.stderr() == ""


WRONG_KEY = r"""
const post = (key, cmd) => fetch('ipc://localhost/' + encodeURIComponent(cmd), { method: 'POST', body: '{}',
  headers: { 'Content-Type': 'application/json', 'Quarn-Callback': '1', 'Quarn-Error': '2', 'Quarn-Invoke-Key': key } });
let answered = false;
post('NOT-THE-KEY-\tSECOND-PART', 'plugin:window|set_title').then(() => { answered = true; }, () => { answered = true; });
// Then a normal call still works, and after a while the dropped one has still had no answer.
window.__QUARN_INTERNALS__.invoke('x').catch((e) => setTimeout(() => report({ next: String(e), answered }), 1500));
"""


def test_a_wrong_key_gets_no_answer_and_one_standard_error_line(server, launch):
    server.page("/", "<p>key</p>", WRONG_KEY)
    app = launch()
    out = server.report(timeout=30)
    assert out == {"next": ACL.format("x"), "answered": False}
    lines = [line for line in app.stderr().splitlines() if line]
    assert len(lines) == 1, lines
    assert "__QUARN_INVOKE_KEY__" in lines[0]
    assert "SECOND-PART" in lines[0] and "\t" not in lines[0]  # the received value, escaped


MALFORMED = r"""
const errors = [];
console.error = (...args) => { errors.push(String(args[0])); if (errors.length === 3) report(errors); };
window.ipc.postMessage('{not json');
window.ipc.postMessage('{"cmd":"x","callback":1,"error":2,"payload":{}}');
window.ipc.postMessage('{"cmd":"x","cmd":"y","callback":1,"error":2,"payload":{},"__QUARN_INVOKE_KEY__":"k"}');
"""


def test_malformed_posted_text_gives_a_console_error(server, launch):
    server.page("/", "<p>malformed</p>", MALFORMED)
    launch()
    errors = server.report(timeout=30)
    assert all(text.startswith("JSON error: ") for text in errors), errors
    assert any("missing field `__QUARN_INVOKE_KEY__`" in text for text in errors), errors
    assert any("duplicate field `cmd`" in text for text in errors), errors
    assert all(" at line " in text and " column " in text for text in errors), errors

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
def test_every_call_settles_with_its_text_on_both_transports(server, launch, bus, transport):
    headers = BLOCK_CUSTOM_SCHEME if transport == "message" else None
    server.page("/", "<p>invoke</p>", CALLS, headers=headers)
    app = launch(bus=bus)
    out = server.report(timeout=30)
    assert out.pop("fellBack") == (transport == "message")
    assert out == EXPECTED
    assert app.stderr() == ""


WRONG_KEY = r"""
const post = (key, cmd) => fetch('ipc://localhost/' + encodeURIComponent(cmd), { method: 'POST', body: '{}',
  headers: { 'Content-Type': 'application/json', 'Quarn-Callback': '1', 'Quarn-Error': '2', 'Quarn-Invoke-Key': key } });
let dropped = 'pending';
post('NOT-THE-KEY-\tSECOND-PART', 'plugin:window|set_title').then((r) => { dropped = `status ${r.status}`; },
  (e) => { dropped = `${e.name}: ${e.message}`; });
// Then a normal call still works, and the dropped one has failed as a refused connection does.
const refused = fetch('http://127.0.0.1:1/').then(() => 'answered', (e) => `${e.name}: ${e.message}`);
window.__QUARN_INTERNALS__.invoke('x').catch(async (e) => report({ next: String(e), dropped, refused: await refused }));
"""


def test_a_wrong_key_gets_a_network_error_and_one_standard_error_line(server, launch, bus):
    server.page("/", "<p>key</p>", WRONG_KEY)
    app = launch(bus=bus)
    out = server.report(timeout=30)
    # No status, header or text: to the page, the same as a connection that nothing accepted.
    assert out == {"next": ACL.format("x"), "dropped": out["refused"], "refused": out["refused"]}
    assert out["dropped"].startswith("TypeError: "), out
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


# Calls that a page can make with odd but legal arguments. Every one must settle, and with the same answer on both
# transports where the protocol lets it: the native side answers what it can read, and where it could not name the
# callbacks (a message it cannot read), the page side rejects before sending.
SETTLE = r"""
const I = window.__QUARN_INTERNALS__;
const nest = (depth, leaf) => { let v = leaf; for (let i = 1; i < depth; i++) v = leaf === 'a' ? [v] : { a: v }; return v; };
const cyclic = {}; cyclic.self = cyclic;
const calls = {
  headers_null: () => I.invoke('x', {}, { headers: null }),
  headers_pairs: () => I.invoke('x', {}, { headers: [['A', 'b']] }),
  headers_object: () => I.invoke('x', {}, { headers: new Headers({ a: 'b' }) }),
  header_bad_name: () => I.invoke('x', {}, { headers: { 'bad name': 'x' } }),
  header_control_character: () => I.invoke('x', {}, { headers: { a: 'x\u0001y' } }),
  header_above_latin1: () => I.invoke('x', {}, { headers: { a: '\u0100' } }),
  object_128_deep: () => I.invoke('x', nest(128, {})),
  object_129_deep: () => I.invoke('x', nest(129, {})),
  object_129_deep_after_text: () => I.invoke('x', { t: 'ç😀', d: nest(128, {}) }),
  lone_surrogate_in_payload: () => I.invoke('x', { a: '\ud800' }),
  lone_low_surrogate_after_text: () => I.invoke('x', { t: 'ç😀 \udc00x' }),
  lone_surrogate_before_escape: () => I.invoke('x', { a: '\ud800\n' }),
  lone_surrogate_in_command: () => I.invoke('x\ud800'),
  command_not_a_string: () => I.invoke({ toString: () => 'y' }),
  payload_function: () => I.invoke('x', () => 1),
  payload_bigint: () => I.invoke('x', 1n),
  payload_cyclic: () => I.invoke('x', cyclic),
  options_deep_member: () => I.invoke('x', {}, { other: nest(200, {}) }),
  options_number: () => I.invoke('x', {}, 5),
  channel_id_with_space: () => I.invoke('plugin:__QUARN_CHANNEL__|fetch', null, { headers: { 'Quarn-Channel-Id': ' 5' } }),
  channel_id_with_tabs: () => I.invoke('plugin:__QUARN_CHANNEL__|fetch', null, { headers: [['quarn-channel-id', '\t5\t']] }),
  array_129_deep: () => I.invoke('x', [nest(129, 'a')]),
};
const settle = (call) => Promise.race([
  Promise.resolve().then(call).then((ok) => ({ ok }), (error) => ({ error: String(error) })),
  new Promise((resolve) => setTimeout(() => resolve('pending'), 5000)),
]);
(async () => {
  const out = {};
  for (const [name, call] of Object.entries(calls)) out[name] = await settle(call);
  report(out);
})();
"""


@pytest.mark.parametrize("transport", ["custom-scheme", "message"])
def test_every_odd_call_settles_alike_on_both_transports(server, launch, bus, transport):
    headers = BLOCK_CUSTOM_SCHEME if transport == "message" else None
    server.page("/", "<p>settle</p>", SETTLE, headers=headers)
    launch(bus=bus)
    out = server.report(timeout=60)
    surrogate = "syntax error while parsing value - invalid string: surrogate "
    expected = {name: {"error": ACL.format("x")} for name in out}
    expected.update({
        "header_bad_name": {"error": "TypeError: Invalid header name: 'bad name'"},
        "header_above_latin1": {"error": "TypeError: Type error"},
        "object_129_deep": {"error": "recursion limit exceeded at line 1 column 641"},
        "object_129_deep_after_text": {"error": "recursion limit exceeded at line 1 column 654"},
        "lone_surrogate_in_payload": {"error": surrogate + "U+D800..U+DBFF must be followed by U+DC00..U+DFFF; "
                                      "last read: '\"\\ud800\"' at line 1 column 13"},
        "lone_low_surrogate_after_text": {"error": surrogate + "U+DC00..U+DFFF must follow U+D800..U+DBFF; "
                                          "last read: '\"ç😀 \\udc00' at line 1 column 19"},
        "lone_surrogate_before_escape": {"error": surrogate + "U+D800..U+DBFF must be followed by U+DC00..U+DFFF; "
                                         "last read: '\"\\ud800\\n' at line 1 column 14"},
        "lone_surrogate_in_command": {"error": "URIError: String contained an illegal UTF-16 sequence."},
        "command_not_a_string": {"error": ACL.format("y")},
        "payload_bigint": {"error": "TypeError: JSON.stringify cannot serialize BigInt."},
        "payload_cyclic": {"error": "TypeError: JSON.stringify cannot serialize cyclic structures."},
        "channel_id_with_space": {"error": "data not found"},
        "channel_id_with_tabs": {"error": "data not found"},
    })
    # The one difference the protocol makes: an array goes to the custom scheme as raw bytes, which have no depth,
    # and to the message transport as JSON.
    if transport == "message":
        expected["array_129_deep"] = {"error": "recursion limit exceeded at line 1 column 129"}
    assert out == expected


# Many calls at once: a burst issued in one go, then a stream with 64 in flight. However the native side hands the
# answers over (each at once, or joined when they pile up), each call settles exactly once, with its own answer.
# On the message transport a callback that throws is answered in the middle of the burst: the page sees its error
# and the answers after it still arrive.
IN_FLIGHT = r"""
const I = window.__QUARN_INTERNALS__;
const missing = [];
const warn = console.warn;
console.warn = (...args) => { if (String(args[0]).includes("Couldn't find callback id")) missing.push(String(args[0])); warn.apply(console, args); };
const errors = [];
addEventListener('error', (event) => errors.push(event.message));
const settled = new Map();
const wrong = [];
const call = (i) => I.invoke('plugin:window|call_' + i, { i }).then(
  (value) => { wrong.push([i, 'granted', value]); },
  (error) => {
    settled.set(i, (settled.get(i) || 0) + 1);
    if (error !== 'Command plugin:window|call_' + i + ' not allowed by ACL') wrong.push([i, String(error)]);
  });
// A call that never settles must not hold the report back.
const within = (promise) => Promise.race([promise, new Promise((resolve) => setTimeout(resolve, 20000))]);
(async () => {
  const burst = [];
  for (let i = 0; i < 500; i++) {
    if (i === 250 && THROWING) {
      const boom = I.transformCallback(() => { throw new Error('boom'); });
      I.postMessage({ cmd: 'x', callback: boom, error: boom, payload: {} });
    }
    burst.push(call(i));
  }
  await within(Promise.all(burst));
  let next = 500;
  await within(Promise.all(Array.from({ length: 64 }, async () => { while (next < 3000) await call(next++); })));
  // An answer delivered twice would arrive late and find its callback gone.
  await new Promise((resolve) => setTimeout(resolve, 500));
  report({ settled: settled.size, twice: [...settled.values()].filter((n) => n !== 1).length, wrong: wrong.slice(0, 5),
           missing: missing.length, errors, leftCallbacks: I.callbacks.size });
})();
"""


@pytest.mark.parametrize("transport", ["custom-scheme", "message"])
def test_many_calls_in_flight_each_settle_once_with_their_own_answer(server, launch, transport):
    headers = BLOCK_CUSTOM_SCHEME if transport == "message" else None
    throwing = transport == "message"
    server.page("/", "<p>in flight</p>", IN_FLIGHT.replace("THROWING", "true" if throwing else "false"), headers=headers)
    launch()
    out = server.report(timeout=120)
    # The throwing callback was registered without `once`: it is the one callback left.
    assert out == {"settled": 3000, "twice": 0, "wrong": [], "missing": 0,
                   "errors": ["Error: boom"] if throwing else [], "leftCallbacks": 1 if throwing else 0}

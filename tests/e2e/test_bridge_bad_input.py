"""Hostile input to the bridge from a real page: raw requests to the "ipc" scheme with bad headers, bodies and
paths, and oversized or over-deep payloads through the bridge itself. Each gets the protocol's error text, or
where the protocol drops the request a network error that tells the page nothing, and the program keeps answering
the next call."""

import harness

REFUSED = "Command plugin:window|set_title not allowed by ACL"

# Raw requests carry a made-up invoke key: the page never learns the real one. The headers are checked before the
# key, so a request malformed in its headers is answered with its error text; the body is read only once the key is
# right, so a request with a malformed body, like a well-formed one, is dropped for its key.
PAGE = r"""
const FAKE_KEY = 'k'.repeat(20);
const headers = (extra) => Object.assign({ 'Content-Type': 'application/json', 'Quarn-Invoke-Key': FAKE_KEY,
  'Quarn-Callback': '1', 'Quarn-Error': '2' }, extra);

async function raw(path, init) {
  try {
    const response = await fetch('ipc://localhost/' + path, Object.assign({ method: 'POST' }, init));
    return { status: response.status, quarn: response.headers.get('Quarn-Response'), text: await response.text() };
  } catch (e) {
    return { thrown: String(e) };
  }
}

// The next ordinary call must still be answered. The program handles scheme requests in order, so once this
// answer is in, a request sent before it has had whatever it gets.
async function nextCall() {
  try {
    await window.__QUARN_INTERNALS__.invoke('plugin:window|set_title', { title: 'x' });
    return 'resolved';
  } catch (e) {
    return e;
  }
}

// A dropped request fails as a refused connection does: a TypeError, no response to read.
async function dropped(promise) {
  let outcome = 'pending';
  promise.then(() => { outcome = 'answered'; }, (e) => { outcome = e instanceof TypeError ? 'network error' : String(e); });
  const next = await nextCall();
  await new Promise((resolve) => setTimeout(resolve, 0));
  return { outcome, next };
}

const deep = '['.repeat(100000) + ']'.repeat(100000);
const cases = {
  control_char_in_key: () => raw('x', { headers: headers({ 'Quarn-Invoke-Key': 'abc\u0001def' }), body: '{}' }),
  del_in_error: () => raw('x', { headers: headers({ 'Quarn-Error': '2\u007f' }), body: '{}' }),
  non_ascii_callback: () => raw('x', { headers: headers({ 'Quarn-Callback': '1\u00e9' }), body: '{}' }),
  twenty_digit_callback: () => raw('x', { headers: headers({ 'Quarn-Callback': '12345678901234567890' }), body: '{}' }),
  callback_overflow: () => raw('x', { headers: headers({ 'Quarn-Callback': '4294967296' }), body: '{}' }),
  no_headers: () => raw('x', { body: 'hello' }),
  unknown_content_type: () => raw('x', { headers: headers({ 'Content-Type': 'text/html' }), body: '<p>' }),
  json_nested_100000_deep_is_dropped: () => dropped(fetch('ipc://localhost/x', { method: 'POST', headers: headers({}), body: deep })),
  syntax_error_is_dropped: () => dropped(fetch('ipc://localhost/x', { method: 'POST', headers: headers({}), body: '{"a":' })),
  get_method: () => raw('x', { method: 'GET' }),
  body_64_mib_no_key: () => raw('x', { headers: { 'Content-Type': 'application/octet-stream' }, body: new Uint8Array(64 << 20) }),
  body_64_mib_through_bridge: async () => {
    try {
      await window.__QUARN_INTERNALS__.invoke('plugin:window|set_title', new Uint8Array(64 << 20));
      return 'resolved';
    } catch (e) {
      return e;
    }
  },
  invalid_utf8_path_is_dropped: () => dropped(fetch('ipc://localhost/%FF%FE%C3%28plugin%3Awindow', { method: 'POST', headers: headers({}), body: '{}' })),
  control_char_content_type_is_dropped: () => dropped(fetch('ipc://localhost/x', { method: 'POST',
    headers: headers({ 'Content-Type': 'application/json\u0001' }), body: '{}' })),
  deep_posted_message: async () => {
    window.ipc.postMessage(deep);
    window.ipc.postMessage('\u0000\uffff not json');
    return nextCall();
  },
};

(async () => {
  const results = {};
  for (const [name, run] of Object.entries(cases)) {
    results[name] = await run();
    results[name + ' then'] = await nextCall();
  }
  report(results);
})();
"""

MISSING_KEY = {"status": 500, "quarn": None, "text": "missing Quarn-Invoke-Key header"}


def test_bad_input_gets_its_error_text_or_a_network_error_and_the_next_call_is_answered(server, launch, bus):
    server.page("/", "<p>bad input</p>", PAGE)
    app = launch(bus=bus)
    results = server.report(timeout=60)
    expected = {
        "control_char_in_key": {"status": 500, "quarn": None, "text": "Quarn invoke key header value must be a string"},
        "del_in_error": {"status": 500, "quarn": None, "text": "Quarn error header value must be a string"},
        "non_ascii_callback": {"status": 500, "quarn": None, "text": "Quarn callback header value must be a string"},
        "twenty_digit_callback": {"status": 500, "quarn": None, "text": "Quarn callback header value must be a numeric string"},
        "callback_overflow": {"status": 500, "quarn": None, "text": "Quarn callback header value must be a numeric string"},
        "no_headers": MISSING_KEY,
        "unknown_content_type": {"status": 500, "quarn": None, "text": "content type text/html is not implemented"},
        "get_method": {"status": 405, "quarn": None, "text": "only POST and OPTIONS are allowed"},
        "body_64_mib_no_key": MISSING_KEY,
        "body_64_mib_through_bridge": REFUSED,
        "invalid_utf8_path_is_dropped": {"outcome": "network error", "next": REFUSED},
        "control_char_content_type_is_dropped": {"outcome": "network error", "next": REFUSED},
        "json_nested_100000_deep_is_dropped": {"outcome": "network error", "next": REFUSED},
        "syntax_error_is_dropped": {"outcome": "network error", "next": REFUSED},
        "deep_posted_message": REFUSED,
    }
    for name in expected:
        assert results.pop(name + " then") == REFUSED, name
    assert results == expected

    # One line on standard error for each request dropped for its key, naming the key it brought; the console
    # errors of the malformed messages go to the page, not here.
    lines = app.stderr().splitlines()
    assert len(lines) == 4, lines
    assert all("__QUARN_INVOKE_KEY__" in line and "kkkkkkkkkkkkkkkkkkkk" in line for line in lines)
    assert app.process.poll() is None

"""Every kind of request body a page can hand the engine, sent to both custom schemes from the top frame, from a
cross-origin iframe and from a dedicated worker. The engine crashes the UI process when asked for a body that holds
blob references, so none of these may end the program: after each one the bridge still answers the next call with
its normal text. Then the bridge's own transport, given payloads of those kinds, still sends only strings and bytes."""

import harness

REFUSED = "Command plugin:window|set_title not allowed by ACL"

# Runs in every realm: one function per body kind, each sending to the URL it is given and settling with what the
# page saw (a status, an error, or what the call returned). Kinds that a realm lacks say so.
KINDS = r"""
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const post = (url, body, extra) => fetch(url, Object.assign({ method: 'POST', body }, extra)).then((r) => r.status, (e) => String(e));
const xhr = (url, body) => new Promise((resolve) => {
  const request = new XMLHttpRequest();
  request.open('POST', url);
  request.onloadend = () => resolve(request.status);
  request.send(body);
});
const formDataWithFile = () => {
  const data = new FormData();
  data.append('field', 'value');
  data.append('file', new File(['{}'], 'a.json', { type: 'application/json' }));
  return data;
};
const beacon = async (body) => {
  if (typeof navigator.sendBeacon !== 'function') return 'no sendBeacon here';
  const queued = navigator.sendBeacon(self.target, body);
  await sleep(300);
  return queued;
};
// A form in this document, submitted into an iframe of its own, so that this page stays.
const submitForm = (url, enctype, withFile) => new Promise((resolve) => {
  if (typeof document === 'undefined') return resolve('no forms here');
  const sink = document.createElement('iframe');
  sink.name = 'sink' + Math.random();
  const form = document.createElement('form');
  form.method = 'POST';
  form.action = url;
  form.enctype = enctype;
  form.target = sink.name;
  const field = document.createElement('input');
  field.name = 'field';
  field.value = 'value';
  form.append(field);
  if (withFile) {
    const input = document.createElement('input');
    input.type = 'file';
    input.name = 'file';
    const files = new DataTransfer();
    files.items.add(new File(['{}'], 'a.json'));
    input.files = files.files;
    form.append(input);
  }
  document.body.append(sink, form);
  let done = false;
  const finish = (what) => { if (!done) { done = true; form.remove(); sink.remove(); resolve(what); } };
  sink.onload = () => finish('loaded');
  setTimeout(() => finish('no load'), 3000);
  form.submit();
});
const KINDS = {
  blob: (url) => post(url, new Blob(['{}'])),
  file: (url) => post(url, new File(['{}'], 'a.json', { type: 'application/json' })),
  empty_blob: (url) => post(url, new Blob([])),
  sliced_blob: (url) => post(url, new Blob(['0123456789']).slice(2, 5)),
  form_data_with_file: (url) => post(url, formDataWithFile()),
  xhr_blob: (url) => xhr(url, new Blob(['{}'])),
  xhr_form_data_with_file: (url) => xhr(url, formDataWithFile()),
  send_beacon_blob: (url) => { self.target = url; return beacon(new Blob(['{}'], { type: 'application/json' })); },
  send_beacon_form_data: (url) => { self.target = url; return beacon(formDataWithFile()); },
  request_with_blob_body: (url) => fetch(new Request(url, { method: 'POST', body: new Blob(['{}']) })).then((r) => r.status, (e) => String(e)),
  readable_stream: (url) => post(url, new ReadableStream({ start(c) { c.enqueue(new Uint8Array([123, 125])); c.close(); } }), { duplex: 'half' }),
  url_search_params: (url) => post(url, new URLSearchParams('a=b&c=d')),
  typed_array_view: (url) => post(url, new Uint16Array(new ArrayBuffer(16), 4, 3)),
  data_view: (url) => post(url, new DataView(new ArrayBuffer(8), 1, 4)),
  form_urlencoded: (url) => submitForm(url, 'application/x-www-form-urlencoded', false),
  form_multipart_with_file: (url) => submitForm(url, 'multipart/form-data', true),
};
const runKind = (kind, url) => Promise.race([Promise.resolve().then(() => KINDS[kind](url)), sleep(5000).then(() => 'no answer')])
  .then((outcome) => String(outcome), (error) => 'threw ' + error);
"""

FRAME = KINDS + r"""
addEventListener('message', async (event) => {
  const { kind, url } = event.data;
  parent.postMessage({ kind, outcome: await runKind(kind, url) }, '*');
});
parent.postMessage('ready', '*');
"""

WORKER = KINDS + r"""
self.onmessage = async (event) => {
  const { kind, url } = event.data;
  self.postMessage({ kind, outcome: await runKind(kind, url) });
};
"""

# The top page drives: for each realm, each kind and each scheme, the body goes out from that realm, then the top
# frame makes an ordinary call. Every step is reported as it ends, so that a crash names its cause.
TOP = KINDS + r"""
const nextCall = () => window.__QUARN_INTERNALS__.invoke('plugin:window|set_title', { title: 'x' }).then(() => 'resolved', (e) => String(e));
const SCHEMES = ['ipc://localhost/plugin%3Awindow%7Cset_title', 'quarn://localhost/index.html'];

const inFrame = async () => {
  const frame = document.createElement('iframe');
  frame.src = location.href.replace('127.0.0.1', 'localhost') + 'frame';
  const ready = new Promise((resolve) => addEventListener('message', function once(event) {
    if (event.data === 'ready') { removeEventListener('message', once); resolve(); }
  }));
  document.body.append(frame);
  await ready;
  return (kind, url) => new Promise((resolve) => {
    addEventListener('message', function answer(event) {
      if (event.data && event.data.kind === kind) { removeEventListener('message', answer); resolve(event.data.outcome); }
    });
    frame.contentWindow.postMessage({ kind, url }, '*');
  });
};
const inWorker = async () => {
  const worker = new Worker('/worker.js');
  return (kind, url) => new Promise((resolve) => {
    worker.onmessage = (event) => resolve(event.data.outcome);
    worker.postMessage({ kind, url });
  });
};

(async () => {
  const realms = { top: async () => runKind, iframe: inFrame, worker: inWorker };
  for (const [realm, make] of Object.entries(realms)) {
    const run = await make();
    for (const kind of Object.keys(KINDS)) {
      for (const url of SCHEMES) {
        const outcome = await run(kind, url);
        await report({ realm, kind, scheme: url.split(':')[0], outcome, next: await nextCall() });
      }
    }
  }
  report('done');
})();
"""


def test_no_request_body_ends_the_program(server, launch, bus):
    server.page("/", "<p>bodies</p>", TOP)
    server.page("/frame", "<p>frame</p>", FRAME)
    server.routes["/worker.js"] = (200, {"Content-Type": "text/javascript"}, WORKER)
    app = launch(bus=bus)
    steps = []
    while True:
        try:
            step = server.report(timeout=30)
        except TimeoutError:
            raise AssertionError(f"the page stopped after {steps[-1:] or 'nothing'}; exit {app.process.poll()}") from None
        if step == "done":
            break
        steps.append(step)
        assert step["next"] == REFUSED, step
    kinds = {(step["realm"], step["kind"], step["scheme"]) for step in steps}
    assert len(kinds) == 3 * 16 * 2, sorted(kinds)
    # The requests did reach the handlers: the top frame reads the invoke scheme's refusal of a keyless request.
    top_blob = next(s for s in steps if s["realm"] == "top" and s["kind"] == "blob" and s["scheme"] == "ipc")
    assert top_blob["outcome"] == "500", top_blob
    assert app.process.poll() is None
    # No request carried a key, so none was dropped for one.
    assert "__QUARN_INVOKE_KEY__" not in app.stderr()


# The bridge's own transport holds the key. Given payloads of the body kinds, it must still send a string or bytes
# (the encoder's JSON, or the bytes of a buffer), never a Blob: the program stays up and each call is refused.
OWN_TRANSPORT = r"""
const I = window.__QUARN_INTERNALS__;
const payloads = {
  blob: new Blob(['{}']),
  file: new File(['{}'], 'a.json'),
  form_data: (() => { const f = new FormData(); f.append('file', new File(['x'], 'x')); return f; })(),
  url_search_params: new URLSearchParams('a=b'),
  readable_stream: new ReadableStream(),
  request: new Request('http://127.0.0.1/', { method: 'POST', body: 'x' }),
  array_of_blobs: [new Blob(['x']), new File(['y'], 'y')],
  proxied_array_of_blobs: new Proxy([new Blob(['x'])], {}),
  blob_by_ipc_key: { __QUARN_TO_IPC_KEY__: () => new Blob(['x']) },
  nested_blob: { a: { b: new Blob(['x']) } },
};
(async () => {
  const out = {};
  for (const [name, payload] of Object.entries(payloads))
    out[name] = await I.invoke('plugin:window|set_title', payload).then(() => 'resolved', (e) => String(e));
  report(out);
})();
"""


def test_the_bridge_never_hands_the_engine_a_blob(server, launch, bus):
    server.page("/", "<p>own transport</p>", OWN_TRANSPORT)
    app = launch(bus=bus)
    out = server.report(timeout=30)
    assert out == {name: REFUSED for name in out} and len(out) == 10, out
    assert app.process.poll() is None
    assert app.stderr() == ""

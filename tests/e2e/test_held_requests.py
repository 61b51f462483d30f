"""Requests that a page sends to the program's schemes with large bodies and then keeps open, never aborting them:
whether dropped for a wrong invoke key (from the top frame and from a cross-origin iframe), admitted and answered (a
channel fetch for data that never comes), or for a "quarn" file that does not exist, each is finished at once, so
the engine lets go of its body and the UI process does not grow with them."""
import threading
import time

import harness

REFUSED = "Command x not allowed by ACL"
BODY_MIB = 20
WRONG_KEY_REQUESTS = 20  # from each realm
OTHER_REQUESTS = 5       # of each other kind

# In each realm: sends `count` requests of 20 MiB, one every 200 ms, keeps every promise (the page never aborts them)
# and settles with how each ended, or "pending" for one still open after 20 s.
SENDER = r"""
const held = [];
const sendAll = async (count, send) => {
  const outcomes = [];
  for (let i = 0; i < count; i++) {
    const request = send(new Uint8Array(%d << 20));
    held.push(request);
    outcomes.push(Promise.race([
      request.then((r) => (r instanceof Response ? `status ${r.status}` : `answered ${r}`),
        (e) => (e instanceof TypeError ? 'network error' : `rejected ${e}`)),
      new Promise((resolve) => setTimeout(() => resolve('pending'), 20000)),
    ]));
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return Promise.all(outcomes);
};
const wrongKey = (body) => fetch('ipc://localhost/x', { method: 'POST', body, headers: {
  'Content-Type': 'application/octet-stream', 'Quarn-Callback': '1', 'Quarn-Error': '2', 'Quarn-Invoke-Key': 'k'.repeat(20) } });
""" % BODY_MIB

FRAME = SENDER + r"""
addEventListener('message', async (event) => {
  parent.postMessage({ outcomes: await sendAll(event.data, wrongKey) }, '*');
});
parent.postMessage('ready', '*');
"""

TOP = SENDER + r"""
const I = window.__QUARN_INTERNALS__;
const frame = document.createElement('iframe');
frame.src = location.href.replace('127.0.0.1', 'localhost') + 'frame';
const frameReady = new Promise((resolve) => addEventListener('message', function once(event) {
  if (event.data === 'ready') { removeEventListener('message', once); resolve(); }
}));
document.body.append(frame);
const fromFrame = (count) => new Promise((resolve) => {
  addEventListener('message', (event) => { if (event.data && event.data.outcomes) resolve(event.data.outcomes); });
  frame.contentWindow.postMessage(count, '*');
});
const waitForGo = async () => {
  while ((await (await fetch('/go')).text()) !== 'go') await new Promise((resolve) => setTimeout(resolve, 100));
};
(async () => {
  await frameReady;
  report('ready');
  await waitForGo();
  const [top, iframe] = await Promise.all([sendAll(%d, wrongKey), fromFrame(%d)]);
  // Admitted: a channel fetch whose data never comes, with the bridge's own key, is answered at once.
  const fetches = await sendAll(%d, (body) => I.invoke('plugin:__QUARN_CHANNEL__|fetch', body,
    { headers: { 'Quarn-Channel-Id': '4000000000' } }));
  // The program's own scheme, for a file it does not have: the loading page, at once, whatever the body.
  const files = await sendAll(%d, (body) => fetch('quarn://localhost/nothing/here', { method: 'POST', body }));
  report({ top, iframe, fetches, files, next: await I.invoke('x').then(() => 'resolved', (e) => String(e)) });
})();
""" % (WRONG_KEY_REQUESTS, WRONG_KEY_REQUESTS, OTHER_REQUESTS, OTHER_REQUESTS)


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise AssertionError("no VmRSS")


def test_requests_held_open_by_the_page_do_not_keep_their_bodies(server, launch, bus):
    go = threading.Event()
    server.page("/", "<p>held</p>", TOP)
    server.page("/frame", "<p>frame</p>", FRAME)
    server.routes["/go"] = lambda handler, method, body: (200, {"Content-Type": "text/plain"}, "go" if go.is_set() else "wait")
    app = launch(bus=bus)
    assert server.report(timeout=30) == "ready"
    time.sleep(1)
    before = rss_mib(app.process.pid)
    go.set()
    peak = before
    deadline = time.monotonic() + 90 * harness.TIMEOUT_SCALE
    while True:
        peak = max(peak, rss_mib(app.process.pid))
        try:
            out = server.report(timeout=0.2)
            break
        except TimeoutError:
            assert time.monotonic() < deadline, "no report from the page"
            assert app.process.poll() is None, app.state()
    # The last bodies are still on their way through the engine's messages when the page reports; then they go.
    settle = time.monotonic() + 10 * harness.TIMEOUT_SCALE
    while (growth := rss_mib(app.process.pid) - before) >= 50 and time.monotonic() < settle:
        time.sleep(0.2)

    # 1 GiB of bodies went through; held open, they would all still be here.
    assert growth < 50, f"the UI process grew by {growth:.0f} MiB (peak {peak - before:.0f} MiB above {before:.0f} MiB)"
    # Each request failed at once as a refused connection does, or was answered; none stayed open.
    assert out["top"] == ["network error"] * WRONG_KEY_REQUESTS, out["top"]
    assert out["iframe"] == ["network error"] * WRONG_KEY_REQUESTS, out["iframe"]
    assert out["fetches"] == ["rejected data not found"] * OTHER_REQUESTS, out["fetches"]
    assert out["files"] == ["status 200"] * OTHER_REQUESTS, out["files"]
    assert out["next"] == REFUSED
    lines = [line for line in app.stderr().splitlines() if "__QUARN_INVOKE_KEY__" in line]
    assert len(lines) == 2 * WRONG_KEY_REQUESTS, app.stderr()

"""Soak: the real program under Xvfb while its page fires a long mix of invokes; counts every answer and watches
the memory of the program's own process. Prints figures; it asserts only that every call settled as the protocol
says and that nothing was written to standard error.

    soak.py <binary> <app url> [calls] [concurrency]
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

PAGE = r"""
const TOTAL = __TOTAL__, CONCURRENCY = __CONCURRENCY__, PROGRESS_EVERY = 5000;
const internals = window.__QUARN_INTERNALS__;
const MiB = 1 << 20;
// Payload sizes cycle from empty to 1 MiB; the big ones are rare so that the run measures calls, not copying.
const SIZES = [0, 1, 16, 100, 1000, 4096, 10000, 0, 64, 512];
function size(i) {
  if (i % 997 === 0) return MiB;
  if (i % 101 === 0) return 100000;
  return SIZES[i % SIZES.length];
}
const text = (n) => 'x'.repeat(n);

async function settle(promise, expected) {
  try {
    const value = await promise;
    return ['resolved', value] ;
  } catch (e) {
    return [e === expected ? 'ok' : 'wrong', e];
  }
}

// Each kind: a call and the text it must be rejected with.
const kinds = [
  ['refused json', (i) => settle(internals.invoke('plugin:window|set_title', { title: text(size(i)) }),
    'Command plugin:window|set_title not allowed by ACL')],
  ['refused binary', (i) => settle(internals.invoke('plugin:image|from_bytes', new Uint8Array(size(i))),
    'Command plugin:image|from_bytes not allowed by ACL')],
  ['refused empty', (i) => settle(internals.invoke('plugin:app|version'), 'Command plugin:app|version not allowed by ACL')],
  ['refused no prefix', (i) => settle(internals.invoke('x'), 'Command x not allowed by ACL')],
  ['channel fetch', (i) => settle(internals.invoke('plugin:__QUARN_CHANNEL__|fetch', null,
    { headers: { 'Quarn-Channel-Id': String(i) } }), 'data not found')],
  ['channel no id', (i) => settle(internals.invoke('plugin:__QUARN_CHANNEL__|fetch', null), 'missing channel id header')],
  ['channel other refused', (i) => settle(internals.invoke('plugin:__QUARN_CHANNEL__|other'),
    'Command plugin:__QUARN_CHANNEL__|other not allowed by ACL')],
  ['raw missing headers', async (i) => {
    try {
      const r = await fetch('ipc://localhost/plugin%3Awindow%7Cclose', { method: 'POST', body: text(size(i) % 2048) });
      const body = await r.text();
      return [r.status === 500 && body === 'missing Quarn-Invoke-Key header' ? 'ok' : 'wrong', r.status + ' ' + body];
    } catch (e) {
      return ['thrown', String(e)];
    }
  }],
];

const counts = {}, wrong = [];
for (const [name] of kinds) counts[name] = { ok: 0, other: 0 };
let next = 0, done = 0;
const started = performance.now();

async function worker() {
  while (next < TOTAL) {
    const i = next++;
    const [name, call] = kinds[i % kinds.length];
    const [outcome, value] = await call(i);
    if (outcome === 'ok') counts[name].ok++;
    else {
      counts[name].other++;
      if (wrong.length < 10) wrong.push([name, outcome, String(value).slice(0, 200)]);
    }
    done++;
    if (done % PROGRESS_EVERY === 0) await report({ progress: done });
  }
}

(async () => {
  await report({ progress: 0 });
  await Promise.all(Array.from({ length: CONCURRENCY }, worker));
  const seconds = (performance.now() - started) / 1000;
  report({ finished: done, seconds, counts, wrong,
    transport: 'ipc custom scheme' });
})();
"""


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def web_process(pid):
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
                name = stat.split("(", 1)[1].rsplit(")", 1)[0]
                parent = int(stat.rsplit(")", 1)[1].split()[1])
                if parent == pid and name.startswith("WebKitWebProces"):
                    return int(entry)
            except (OSError, IndexError, ValueError):
                continue
    return None


def main():
    binary, url = sys.argv[1], sys.argv[2]
    total = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    concurrency = int(sys.argv[4]) if len(sys.argv) > 4 else 8
    display = harness.Xvfb()
    server = harness.AppServer(url)
    home = tempfile.mkdtemp(prefix="brenvo-soak-")
    server.page("/", "<p>soak</p>", PAGE.replace("__TOTAL__", str(total)).replace("__CONCURRENCY__", str(concurrency)))
    app = harness.App(display, home, binary=binary)
    failed = False
    try:
        server.report(timeout=60, match=lambda r: r.get("progress") == 0)
        samples = []  # (calls done, program RSS KiB, web process RSS KiB)
        web = web_process(app.process.pid)
        while True:
            result = server.report(timeout=900)
            if "finished" in result:
                break
            samples.append((result["progress"], rss_kib(app.process.pid), rss_kib(web) if web else 0))
            print(f"  {result['progress']:>7} calls  program RSS {samples[-1][1] / 1024:7.1f} MiB"
                  f"  web process RSS {samples[-1][2] / 1024:7.1f} MiB", flush=True)
        end = rss_kib(app.process.pid)
        stderr = app.stderr()
        alive = app.process.poll() is None
    finally:
        app.stop()
        server.stop()
        display.stop()

    warm = [s for s in samples if s[0] >= total // 10] or samples
    start_rss, peak_rss = warm[0][1], max(s[1] for s in warm)
    print(f"calls: {result['finished']} in {result['seconds']:.1f} s ({result['finished'] / result['seconds']:.0f} calls/s,"
          f" {concurrency} in flight)")
    for name, count in result["counts"].items():
        print(f"  {name:<20} {count['ok']:>7} answered as expected, {count['other']} otherwise")
    for example in result["wrong"]:
        print("  unexpected:", example)
    print(f"program RSS after warm-up ({warm[0][0]} calls): start {start_rss / 1024:.1f} MiB, peak {peak_rss / 1024:.1f} MiB,"
          f" end {end / 1024:.1f} MiB, growth {(end - start_rss) / 1024:+.1f} MiB")
    print(f"standard error: {len(stderr.splitlines())} lines" + (f"\n{stderr}" if stderr else ""))
    settled = sum(c["ok"] for c in result["counts"].values())
    if settled != total or result["finished"] != total:
        print(f"FAILED: {total - settled} calls did not settle as expected")
        failed = True
    if stderr or not alive:
        print("FAILED: standard error was written to, or the program is gone")
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

"""A till's shift, measured: the real program under Xvfb for a given time on pages that behave like a busy till
(page changes, fetch and XHR traffic, DOM churn, product pictures, a receipt printed every few minutes through GTK's
"Print to File" printer), with the proportional set size (PSS) of the program's process, of each web process and of
the network process sampled every minute. Prints the samples and the growth in MiB per hour after the warm-up.

    shift.py <binary> <app url> [--minutes N] [--sample-seconds S] [--warmup-minutes W] [--hooks] [--record FILE]
             [--env NAME=VALUE]...

With --hooks the binary is brenvo-desktop-hooks, told its app URL through BRENVO_TEST_APP_URL ("auto": a free port). It fails only when the
program ended, its window went or a page stopped reporting: the figures are for reading, not judged.
"""
import argparse
import datetime
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
import printing  # noqa: E402

PAGES = ["caixa", "produtos", "clientes", "relatorio"]
PRODUCTS = 24

# Each page: a product grid with pictures, a cart whose rows come and go, the API asked by fetch and XHR, a page
# change every PAGE_SECONDS, and on the till page a receipt every PRINT_MINUTES.
PAGE = r"""<!DOCTYPE html>
<html lang="pt-BR"><head><meta charset="utf-8"><title>__PAGE__</title>
<style>
body{font-family:sans-serif;margin:0} header{background:#14201B;color:#fff;padding:8px}
.grid{display:grid;grid-template-columns:repeat(6,1fr);gap:6px;padding:6px} .grid img{width:100%;height:72px}
table{width:100%;border-collapse:collapse} td{border-bottom:1px solid #ddd;padding:2px}
</style></head>
<body><header>Brenvo — __PAGE__ <span id="total"></span></header>
<div class="grid" id="grid"></div><table id="cart"></table>
<script src="/app.js"></script>
<script>
'use strict';
const PAGES = __PAGES__, PAGE_SECONDS = __PAGE_SECONDS__, PRINT_MINUTES = __PRINT_MINUTES__;
const report = (value) => fetch('/__report', { method: 'POST', body: JSON.stringify(value) });
const here = '__PAGE__';
const grid = document.getElementById('grid'), cart = document.getElementById('cart');
for (let i = 0; i < __PRODUCTS__; i++) {
  const cell = document.createElement('div');
  const img = new Image();
  img.src = '/img/' + ((i + here.length) % 20) + '.png';
  cell.appendChild(img);
  cell.appendChild(document.createTextNode('Produto ' + i));
  grid.appendChild(cell);
}
let total = 0, calls = 0;
app.start(here);
setInterval(() => {
  const row = cart.insertRow(0);
  row.innerHTML = '<td>Item ' + (++calls) + '</td><td>' + (Math.random() * 100).toFixed(2) + '</td>';
  while (cart.rows.length > 30) cart.deleteRow(-1);
}, 200);
setInterval(async () => {
  const answer = await fetch('/api/produtos?pagina=' + (calls % 10)).then((r) => r.json());
  total += answer.items.length;
  document.getElementById('total').textContent = total;
}, 500);
setInterval(() => {
  const xhr = new XMLHttpRequest();
  xhr.open('POST', '/api/venda');
  xhr.setRequestHeader('Content-Type', 'application/json');
  xhr.send(JSON.stringify({ itens: calls, total }));
}, 2000);
const last = Number(localStorage.getItem('printed') || 0);
if (here === 'caixa' && Date.now() - last > PRINT_MINUTES * 60000) {
  localStorage.setItem('printed', String(Date.now()));
  setTimeout(() => { window.print(); report({ printed: here }); }, 1000);
}
report({ page: here });
setTimeout(() => { location.href = '/' + PAGES[(PAGES.indexOf(here) + 1) % PAGES.length]; }, PAGE_SECONDS * 1000);
</script></body></html>
"""


def app_bundle(functions=1500):
    """A script like an app's bundle, cached as one is: many small functions, a few of them run on every page."""
    body = "\n".join(f"function f{i}(x) {{ return (x * {i} + {i % 7}) % 1000 + '{'z' * (i % 40)}'.length; }}"
                     for i in range(functions))
    return body + "\nwindow.app = { start(page) { let s = 0; for (let i = 0; i < 200; i++) s += f" \
        + "0(i) + f1(i); document.title = page + ' ' + s; } };\n"


def png(seed):
    """A small picture of its own for each product."""
    width = height = 64
    rows = b"".join(b"\x00" + b"".join(bytes(((x * seed + y * 7) % 256, (y * seed) % 256, (seed * 37) % 256))
                                       for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def memory_kib(pid):
    """PSS and anonymous memory. PSS counts a page shared with other processes in parts, so other programs on the same
    libraries (another test, a second browser) lower it while they run, and the kernel drops clean file pages when
    memory is short; anonymous memory (the heaps, what a leak grows) moves with neither where there is no swap."""
    pss = anonymous = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith("Anonymous:"):
                    anonymous = int(line.split()[1])
    except OSError:
        pass
    return pss, anonymous


def processes(pid):
    """The program's process and the engine's processes below it, by kind."""
    found = {"ui": [pid], "web": [], "network": []}
    for child in harness.descendants(pid):
        try:
            name = os.path.basename(os.readlink(f"/proc/{child}/exe"))
        except OSError:
            continue
        if name == "WebKitWebProcess":
            found["web"].append(child)
        elif name == "WebKitNetworkProcess":
            found["network"].append(child)
    return found


def slope_per_hour(points):
    """Least-squares growth of (minutes, MiB) points, in MiB per hour."""
    if len(points) < 2:
        return 0.0
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    var = sum((x - mean_x) ** 2 for x, _ in points)
    if var == 0:
        return 0.0
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / var * 60


def stop_on_sigterm(*_):
    print("shift: stopped by SIGTERM", flush=True)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("url")
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--sample-seconds", type=float, default=60)
    parser.add_argument("--warmup-minutes", type=float, default=10)
    parser.add_argument("--page-seconds", type=float, default=5)
    parser.add_argument("--print-minutes", type=float, default=3)
    parser.add_argument("--hooks", action="store_true")
    parser.add_argument("--record")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program's environment")
    args = parser.parse_args()
    # Stopped from outside, it says so and still takes down what it started.
    signal.signal(signal.SIGTERM, stop_on_sigterm)

    if args.url == "auto":
        args.url = harness.free_local_url()
    display = harness.Xvfb()
    bus = harness.SessionBus()
    home = tempfile.mkdtemp(prefix="brenvo-shift-")
    server = harness.AppServer(args.url)
    page = (PAGE.replace("__PAGES__", repr(PAGES)).replace("__PAGE_SECONDS__", str(args.page_seconds))
            .replace("__PRINT_MINUTES__", str(args.print_minutes)).replace("__PRODUCTS__", str(PRODUCTS)))
    for name in PAGES:
        server.routes["/" + name] = (200, {"Content-Type": "text/html; charset=utf-8"}, page.replace("__PAGE__", name))
    server.routes["/"] = (302, {"Location": "/caixa"}, b"")
    for i in range(20):
        server.routes[f"/img/{i}.png"] = (200, {"Content-Type": "image/png", "Cache-Control": "max-age=86400"}, png(i + 3))
    server.routes["/app.js"] = (200, {"Content-Type": "text/javascript", "Cache-Control": "max-age=86400"}, app_bundle())
    items = ",".join('{"id": %d, "nome": "Produto %d", "preco": %d.90}' % (i, i, i) for i in range(50))
    server.routes["/api/produtos"] = (200, {"Content-Type": "application/json"}, '{"items": [%s]}' % items)
    server.routes["/api/venda"] = (200, {"Content-Type": "application/json"}, '{"ok": true}')
    pdf = os.path.join(home, "recibo.pdf")
    # Receipts go straight to GTK's file printer, as a till's go to its printer.
    printing.save_choice(home, "Print to File", settings={"output-uri": f"file://{pdf}", "output-file-format": "pdf"})
    env = {"BRENVO_TEST_APP_URL": args.url} if args.hooks else {}
    env.update(entry.split("=", 1) for entry in args.env)
    app = harness.App(display, home, bus=bus, env=env, binary=os.path.abspath(args.binary), cwd=home)
    failed = None
    samples = []  # (minutes, {kind: MiB})
    anonymous_samples = []  # (minutes, MiB of all the processes' anonymous memory)
    pages = prints = 0
    try:
        app.window(timeout=60)
        started = time.monotonic()
        next_sample = started
        last_page = started
        while True:
            now = time.monotonic()
            if now >= next_sample:
                minutes = (now - started) / 60
                found = processes(app.process.pid)
                memory = {kind: [memory_kib(p) for p in pids] for kind, pids in found.items()}
                by_kind = {kind: sum(pss for pss, _ in values) / 1024 for kind, values in memory.items()}
                anonymous = sum(part for values in memory.values() for _, part in values) / 1024
                web_count = len(found["web"])
                samples.append((minutes, by_kind))
                anonymous_samples.append((minutes, anonymous))
                print(f"  {minutes:6.1f} min  UI {by_kind['ui']:7.1f}  web {by_kind['web']:7.1f} ({web_count})"
                      f"  network {by_kind['network']:6.1f}  total {sum(by_kind.values()):7.1f} MiB"
                      f"  (anonymous {anonymous:7.1f})  pages {pages}  receipts {prints}", flush=True)
                next_sample += args.sample_seconds
                if minutes >= args.minutes:
                    break
            while not server.reports.empty():
                value = server.reports.get()
                if "page" in value:
                    pages += 1
                    last_page = now
                prints += "printed" in value
            if app.process.poll() is not None:
                failed = f"the program ended with {app.process.returncode}"
                break
            if now - last_page > 60 + 4 * args.page_seconds:
                failed = "no page came for a minute"
                break
            time.sleep(1)
        if not failed and pages < max(1, (args.minutes * 60 / args.page_seconds) * 0.5):
            failed = f"only {pages} page loads reported in {args.minutes:g} min"
        if not failed and harness.find_window(app.x(), harness.TITLE) is None:
            failed = "the window is gone"
        stderr = app.stderr()
    finally:
        app.stop()
        server.stop()
        bus.stop()
        display.stop()
        shutil.rmtree(home, ignore_errors=True)

    after = [(m, s) for m, s in samples if m >= args.warmup_minutes] or samples
    growth = {kind: slope_per_hour([(m, s[kind]) for m, s in after]) for kind in ("ui", "web", "network")}
    growth["total"] = slope_per_hour([(m, sum(s.values())) for m, s in after])
    growth["anonymous"] = slope_per_hour([(m, v) for m, v in anonymous_samples if m >= args.warmup_minutes] or anonymous_samples)
    first, last = after[0][1], after[-1][1]
    print(f"growth after {args.warmup_minutes:g} min, MiB per hour: UI {growth['ui']:+.1f}, web {growth['web']:+.1f},"
          f" network {growth['network']:+.1f}, total {growth['total']:+.1f}; anonymous memory {growth['anonymous']:+.1f}"
          f" (total {sum(first.values()):.0f} -> {sum(last.values()):.0f} MiB; {pages} page loads, {prints} receipts)")
    if stderr:
        print("standard error:\n" + stderr)
    if args.record and not failed:
        record(args, samples, anonymous_samples, growth, pages, prints)
    if failed:
        print("FAILED: " + failed)
        sys.exit(1)


def record(args, samples, anonymous_samples, growth, pages, prints):
    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    lines = [f"\n## Shift of {args.minutes:g} minutes, {when}\n",
             f"`tests/soak/shift --minutes {args.minutes:g}` ({pages} page loads, a page change every {args.page_seconds:g} s,"
             f" {prints} receipts). PSS in MiB, and the anonymous memory of all the processes together:\n",
             "| minute | UI | web | network | total | anonymous |", "|---:|---:|---:|---:|---:|---:|"]
    for (minutes, s), (_, anonymous) in zip(samples, anonymous_samples):
        if round(minutes) % 5 == 0 or minutes == samples[-1][0]:
            lines.append(f"| {minutes:.0f} | {s['ui']:.1f} | {s['web']:.1f} | {s['network']:.1f} | {sum(s.values()):.1f}"
                         f" | {anonymous:.1f} |")
    lines.append(f"\nGrowth after minute {args.warmup_minutes:g}, MiB per hour: UI {growth['ui']:+.1f}, web {growth['web']:+.1f},"
                 f" network {growth['network']:+.1f}, **total {growth['total']:+.1f}** (target: under 20); anonymous memory"
                 f" {growth['anonymous']:+.1f}.\n")
    with open(args.record, "a") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

"""Serves examples/demo-app from the end-to-end harness's AppServer, for the demo's test and its screenshot.

Each HTML page gets one extra script, the watcher, which reports the page's panels to /__report whenever
what they show changes: the values as the user reads them (every element marked data-valor), whether the page
has finished its first round of observations, and where its buttons and links are, so that a test can click
them like a user. The demo itself knows nothing of this.
"""
import os

DEMO_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo-app")
WATCHER_PATH = "/__vigia.js"

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
}

WATCHER_JS = r"""
(function () {
  const TARGETS = {
    baixar: '#baixar', abrir: '#abrir', faixa: '.barra .marca', segunda: '[data-link-segunda]',
    inicio: '[data-link-inicio]', quarn: 'a[href^="quarn:"]', texto: 'main h1', item: '[data-item]',
  };
  function snapshot(painted) {
    const values = {};
    for (const element of document.querySelectorAll('[data-valor]')) values[element.dataset.valor] = element.textContent;
    const targets = {};
    for (const [name, selector] of Object.entries(TARGETS)) {
      const element = document.querySelector(selector);
      if (!element) continue;
      const box = element.getBoundingClientRect();
      targets[name] = [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
    }
    return {
      pagina: document.body ? document.body.dataset.pagina : null,
      url: location.href,
      pronto: document.documentElement.dataset.pronto === 'sim',
      pintado: painted,
      valores: values,
      alvos: targets,
    };
  }
  let last = '';
  let painted = false;
  function send() {
    const text = JSON.stringify(snapshot(painted));
    if (text === last) return;
    last = text;
    fetch('/__report', { method: 'POST', body: text });
  }
  let queued = false;
  function queue() {
    if (queued) return;
    queued = true;
    setTimeout(() => {
      queued = false;
      send();
      // Once the page is complete, report again after two frames: by then it is on the screen.
      if (!painted && document.documentElement.dataset.pronto === 'sim') {
        requestAnimationFrame(() => requestAnimationFrame(() => { painted = true; send(); }));
      }
    }, 0);
  }
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(queue).observe(document.documentElement,
      { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['data-pronto'] });
    queue();
  });
  // Where the buttons are moves with the page's scroll.
  window.addEventListener('scroll', queue, { passive: true });
  // A page restored from the history cache runs no script again: report it anew.
  window.addEventListener('pageshow', (event) => { if (event.persisted) { last = ''; queue(); } });
})();
"""


def serve_demo(server):
    """Adds a route for every file of the demo (HTML pages with the watcher) and the watcher itself."""
    for name in sorted(os.listdir(DEMO_DIR)):
        extension = os.path.splitext(name)[1]
        if extension not in CONTENT_TYPES:
            continue
        with open(os.path.join(DEMO_DIR, name), "rb") as f:
            content = f.read()
        if extension == ".html":
            content = content.replace(b"</head>", f'<script src="{WATCHER_PATH}"></script></head>'.encode(), 1)
        server.routes["/" + name] = (200, {"Content-Type": CONTENT_TYPES[extension]}, content)
    server.routes["/"] = server.routes["/index.html"]
    server.routes[WATCHER_PATH] = (200, {"Content-Type": CONTENT_TYPES[".js"]}, WATCHER_JS)


def wait_for(server, predicate, timeout=20):
    """The first report that satisfies predicate; earlier ones are dropped."""
    return server.report(timeout=timeout, match=predicate)

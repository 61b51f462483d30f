{
  // Read once: a pattern changed later (it is frozen anyway) must not reroute messages.
  const pattern = window.__QUARN_INTERNALS__.__QUARN_PATTERN__.pattern;
  const isolationOrigin = __TEMPLATE_isolation_origin__;

  // Isolation routes every message through a frame of its own origin, which checks it before it
  // reaches the native side. Messages wait until that frame has announced itself.
  const isolation = { frame: null, waiting: [] };
  if (pattern === 'isolation') {
    window.addEventListener('message', (event) => {
      if (event.origin !== isolationOrigin || event.data !== '__QUARN_ISOLATION_READY__') return;
      isolation.frame = event.source;
      for (const message of isolation.waiting.splice(0)) isolation.frame.postMessage(message, isolationOrigin);
    });
  }

  const route = (message) => {
    switch (pattern) {
      case 'brownfield':
        window.__QUARN_INTERNALS__.postMessage(message);
        return;
      case 'isolation':
        if (isolation.frame) isolation.frame.postMessage(message, isolationOrigin);
        else isolation.waiting.push(message);
        return;
      case 'error':
        console.error('Quarn IPC found a Quarn Pattern, but it was an error. Check for other log messages to find the cause.');
        return;
      default:
        console.error('Quarn IPC did not find a Quarn Pattern that it understood.');
    }
  };

  Object.defineProperty(window.__QUARN_INTERNALS__, 'ipc', {
    value: Object.freeze(function ipc(message) { route(message); })
  });
}

// Runs first in every top-level page, before any of the page's own scripts, so the page can never
// put its own object in place of the bridge.
if (window.__QUARN_INTERNALS__ === undefined) {
  Object.defineProperty(window, '__QUARN_INTERNALS__', { value: { plugins: {} } });
}

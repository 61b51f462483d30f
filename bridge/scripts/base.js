Object.defineProperty(window, 'isQuarn', { value: true });
if (window.__QUARN_INTERNALS__ === undefined) {
  Object.defineProperty(window, '__QUARN_INTERNALS__', { value: { plugins: {} } });
}

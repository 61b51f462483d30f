{
  const osName = __TEMPLATE_os_name__;
  const step = 0.2;
  const smallest = 0.2;
  const largest = 10;
  // Per page load; never snapped to a grid, so repeated steps carry the usual floating-point drift.
  let level = 1;

  const modifierHeld = (event) => (osName === 'macos' ? event.metaKey : event.ctrlKey);
  const apply = () => {
    level = Math.min(Math.max(level, smallest), largest);
    window.__QUARN_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: level });
  };

  // Through the bridge's own listening, so that a re-opened document keeps them (see listeners.js).
  const listen = window.__QUARN_INTERNALS__.__QUARN_LISTEN__;
  listen('window', 'keydown', (event) => {
    if (!modifierHeld(event)) return;
    switch (event.key) {
      case '-':
        level -= step;
        break;
      case '=':
      case '+':
        level += step;
        break;
      case '0':
        level = 1;
        break;
      default:
        return;
    }
    apply();
  });

  // Not passive: the engine would otherwise scroll or zoom the page as well.
  listen('window', 'mousewheel', (event) => {
    if (!modifierHeld(event)) return;
    event.preventDefault();
    level += event.deltaY < 0 ? step : -step;
    apply();
  }, { __proto__: null, passive: false });
}

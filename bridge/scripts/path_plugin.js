Object.defineProperty(window.__QUARN_INTERNALS__.plugins, 'path', {
  value: { sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ }, enumerable: true, writable: true, configurable: true
});

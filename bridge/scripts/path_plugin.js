window.__QUARN_INTERNALS__.plugins.path = { sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ };

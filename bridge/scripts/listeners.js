// The bridge's own listeners on the document and the window, and putting them back. Re-opening the
// document (document.open(), or document.write() after load) takes every listener off the document
// and the window, and the engine then runs the document-start scripts again in the same realm, with
// whatever the page has put in place of the built-ins (see once_per_realm.js). So the scripts that
// listen hand their listeners to this one on the first run, and every later run adds them again
// with the addEventListener found on the first: no function of the page's sees them, and where
// they are still there (a run that took nothing off) each stays one, as the engine adds the same
// listener for the same type and phase only once. The test is the once-per-realm one, written out
// here for its second branch.
if (!('isQuarn' in window)) {
  const internals = window.__QUARN_INTERNALS__;
  const addEventListener = Function.prototype.bind.call(Function.prototype.call, EventTarget.prototype.addEventListener);
  const kept = [];
  // The target by name: a document that takes the place of this one in the same window is the
  // one to listen on then.
  const add = (entry) => addEventListener(entry.target === 'document' ? document : window, entry.type, entry.listener, entry.options);
  const listen = (target, type, listener, options) => {
    const entry = { __proto__: null, target, type, listener, options };
    kept[kept.length] = entry;
    add(entry);
  };
  const restore = () => {
    for (let i = 0; i < kept.length; i++) add(kept[i]);
  };
  // For the scripts of this run only: the ready script takes it away before any page script runs.
  Object.defineProperty(internals, '__QUARN_LISTEN__', { value: listen, configurable: true });
  Object.defineProperty(internals, '__QUARN_RESTORE_LISTENERS__', { value: restore });
} else {
  window.__QUARN_INTERNALS__.__QUARN_RESTORE_LISTENERS__();
}

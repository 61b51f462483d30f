// Runs last: isQuarn tells the page that the bridge is there, and tells every bridge script that it
// has already run in this realm (see once_per_realm.js). The listening scripts are done with the
// way they handed over their listeners (see listeners.js).
delete window.__QUARN_INTERNALS__.__QUARN_LISTEN__;
Object.defineProperty(window, 'isQuarn', { value: true });

// Runs last: isQuarn tells the page that the bridge is there, and tells every bridge script that it
// has already run in this realm (see once_per_realm.js).
Object.defineProperty(window, 'isQuarn', { value: true });

// The engine runs the document-start scripts again in a realm that already has the bridge:
// document.open(), and document.write() after load, do so with whatever the page has put in place
// of JSON.parse, fetch, Headers, Object.defineProperty and the rest. So each bridge script first
// asks, with syntax alone, whether the last one has run here: the `in` operator finds isQuarn as
// an own, non-configurable property of the global, with no page function on the way. Then it does
// nothing at all: it touches no built-in and hands nothing to page code. (The listeners script alone
// does something then: it puts back the listeners that re-opening took off, see listeners.js.)
if (!('isQuarn' in window)) {
__RAW_script__
}

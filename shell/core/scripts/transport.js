// The engine runs this again when the page calls document.open(): it then finds its own non-configurable
// global with the `in` operator and does nothing, so that no function the page put in place of a built-in is called.
if (!('ipc' in window)) Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: function(x) { window.webkit.messageHandlers['ipc'].postMessage(x) } }) })

// In the program's own script world, which no page script can enter: passes the top page's announcement on, with the
// origin of the document that made it.
document.addEventListener(__TEMPLATE_event__, function () {
  window.webkit.messageHandlers[__TEMPLATE_handler__].postMessage(location.origin);
});

// In the program's own script world, which no page script can enter: passes the top page's announcement on, with the
// origin of the document that made it. A prompt is the one way to the program that the engine keeps in order with
// the print request that follows (a script message may reach it after the request, or seconds later); the token,
// which page scripts never see, tells it from the page's own prompts.
(function () {
  const ask = window.prompt;
  const apply = Reflect.apply;
  document.addEventListener(__TEMPLATE_event__, function () {
    apply(ask, window, [__TEMPLATE_token__, location.origin]);
  });
})();

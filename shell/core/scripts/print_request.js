// The top page's print() announces itself first, with an event on the top document that only the top page's own
// scripts can send: the program then tells the top page's print request apart from a frame's, which the engine does
// not. A frame's print() stays unannounced. The built-ins are taken before any page script runs.
(function () {
  const enginePrint = window.print;
  if (typeof enginePrint !== 'function' || enginePrint.__brenvoAnnounced) return; // document.open() runs this again
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const PlainEvent = Event;
  const name = __TEMPLATE_event__;
  const announcing = function print() {
    apply(dispatch, document, [new PlainEvent(name)]);
    return apply(enginePrint, window, []);
  };
  Object.defineProperty(announcing, '__brenvoAnnounced', { value: true });
  Object.defineProperty(window, 'print', { value: announcing, writable: true, configurable: true, enumerable: true });
})();

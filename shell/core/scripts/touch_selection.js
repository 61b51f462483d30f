// A till with a touch screen: a long press of a finger outside an editable field selects no text. Mouse selection
// and fields are left as they are.
(function () {
  let isTouch = false;
  addEventListener('pointerdown', (event) => { isTouch = event.pointerType === 'touch'; }, { capture: true, passive: true });
  function isEditable(node) {
    const element = node && (node.nodeType === 1 ? node : node.parentElement);
    return !!element && (element.isContentEditable || !!element.closest('input, textarea, select'));
  }
  addEventListener('selectstart', (event) => {
    if (isTouch && !isEditable(event.target))
      event.preventDefault();
  }, true);
})();

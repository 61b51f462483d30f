// A press or release of the back or forward mouse button, which the engine ignores: the page gets the DOM mouse
// event a browser would send at the pointer, and after an uncancelled release the history step a browser takes.
(function () {
  const x = __TEMPLATE_x__;
  const y = __TEMPLATE_y__;
  const target = document.elementFromPoint(x, y) || document;
  const event = new MouseEvent(__TEMPLATE_type__, {
    button: __TEMPLATE_button__,
    buttons: __TEMPLATE_buttons__,
    clientX: x,
    clientY: y,
    screenX: window.screenX + x,
    screenY: window.screenY + y,
    detail: __TEMPLATE_detail__,
    ctrlKey: __TEMPLATE_ctrl_key__,
    metaKey: __TEMPLATE_meta_key__,
    shiftKey: __TEMPLATE_shift_key__,
    altKey: __TEMPLATE_alt_key__,
    bubbles: true,
    cancelable: true,
    composed: true,
  });
  const notCancelled = target.dispatchEvent(event);
  const step = __TEMPLATE_history_step__;
  if (notCancelled && step)
    window.history[step]();
})();

// Presses on elements marked with data-quarn-drag-region move the window, and a double press
// toggles maximization; presses on controls inside such a region stay with the page. From a press
// to its command leaving, nothing here calls a function that the page can have replaced since
// document start: the DOM's methods and getters are the ones found now, the tables have no
// prototype and the path is walked by index, so a page's replacements are handed nothing.
const osName = __TEMPLATE_os_name__;
const attribute = 'data-quarn-drag-region';
const clickableTags = { __proto__: null, A: true, BUTTON: true, INPUT: true, SELECT: true, TEXTAREA: true, LABEL: true, SUMMARY: true };
const clickableRoles = { __proto__: null, button: true, link: true, menuitem: true, tab: true, checkbox: true, radio: true,
  switch: true, option: true };

const uncurry = (fn) => Function.prototype.bind.call(Function.prototype.call, fn);
const getter = (prototype, name) => uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
const isInstance = uncurry(Function.prototype[Symbol.hasInstance]);
const HTMLElementConstructor = HTMLElement;
const MouseEventConstructor = MouseEvent;
const composedPath = uncurry(Event.prototype.composedPath);
const preventDefault = uncurry(Event.prototype.preventDefault);
const stopImmediatePropagation = uncurry(Event.prototype.stopImmediatePropagation);
const buttonOf = getter(MouseEvent.prototype, 'button');
const detailOf = getter(UIEvent.prototype, 'detail');
const getAttribute = uncurry(Element.prototype.getAttribute);
const tagNameOf = getter(Element.prototype, 'tagName');

const isClickable = (element) => {
  if (clickableTags[tagNameOf(element)] === true) return true;
  const editable = getAttribute(element, 'contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabIndex = getAttribute(element, 'tabindex');
  if (tabIndex !== null && tabIndex !== '-1') return true;
  const role = getAttribute(element, 'role');
  return role !== null && clickableRoles[role] === true;
};

const isDragRegion = (event) => {
  const path = composedPath(event);
  for (let i = 0; i < path.length; i++) {
    const node = path[i];
    if (!isInstance(HTMLElementConstructor, node)) continue;
    const value = getAttribute(node, attribute);
    if (value === null) {
      if (isClickable(node)) return false;
      continue;
    }
    if (value === 'false') return false;
    if (value === 'deep') return true;
    // A plain mark covers the element itself, not what it contains.
    if (value === '' || value === 'true') return node === path[0];
  }
  return false;
};

// Where the window system already maximizes on a double press, the page must not toggle it again.
const togglesMaximize = osName !== 'macos';

window.__QUARN_INTERNALS__.__QUARN_LISTEN__('document', 'mousedown', (event) => {
  if (!isInstance(MouseEventConstructor, event)) return;
  const detail = detailOf(event);
  if (buttonOf(event) !== 0 || (detail !== 1 && detail !== 2)) return;
  if (detail === 2 && !togglesMaximize) return;
  if (!isDragRegion(event)) return;
  preventDefault(event);
  stopImmediatePropagation(event);
  const command = detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  window.__QUARN_INTERNALS__.invoke(command);
});

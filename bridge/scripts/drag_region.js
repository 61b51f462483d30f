// Presses on elements marked with data-quarn-drag-region move the window, and a double press
// toggles maximization; presses on controls inside such a region stay with the page.
const osName = __TEMPLATE_os_name__;
const attribute = 'data-quarn-drag-region';
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const clickableRoles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

const isClickable = (element) => {
  if (clickableTags.has(element.tagName)) return true;
  const editable = element.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabIndex = element.getAttribute('tabindex');
  if (tabIndex !== null && tabIndex !== '-1') return true;
  return clickableRoles.has(element.getAttribute('role'));
};

const isDragRegion = (event) => {
  const path = event.composedPath();
  for (const node of path) {
    if (!(node instanceof HTMLElement)) continue;
    const value = node.getAttribute(attribute);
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

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (event.detail === 2 && !togglesMaximize) return;
  if (!isDragRegion(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  window.__QUARN_INTERNALS__.invoke(command);
});

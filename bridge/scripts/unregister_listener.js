(event, eventId) => {
  const table = (window.__internal_unstable_listeners_object_id__ || {})[event];
  if (table) window.__QUARN_INTERNALS__.unregisterCallback(table[eventId].handlerId);
}

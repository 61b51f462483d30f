(event, eventId) => {
  // The registry entry stays: only the handler is forgotten. Unknown events and listeners are ignored.
  const listeners = (window.__internal_unstable_listeners_object_id__ || {})[event];
  const listener = listeners && listeners[eventId];
  if (listener) window.__QUARN_INTERNALS__.unregisterCallback(listener.handlerId);
}

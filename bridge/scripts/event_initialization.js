{
  // Called by the native side with { event, payload } and the identifiers of the listeners to run.
  const dispatchEvent = (eventData, ids) => {
    const registry = window.__internal_unstable_listeners_object_id__;
    const listeners = (registry && registry[eventData.event]) || {};
    for (let i = 0; i < ids.length; i++) {
      const id = ids[i];
      const listener = listeners[id];
      if (listener) {
        eventData.id = id;
        window.__QUARN_INTERNALS__.runCallback(listener.handlerId, eventData);
      }
    }
  };
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', { value: dispatchEvent });
}

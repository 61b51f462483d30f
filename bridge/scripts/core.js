{
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  const internals = window.__QUARN_INTERNALS__;
  const hasOwn = Object.hasOwn;
  const define = (name, value) => Object.defineProperty(internals, name, { value });

  // Identifiers are random so that a page cannot guess the callbacks of calls it did not make. One
  // array serves every draw: the engine gives a fresh typed array a buffer of its own when it is
  // first filled, which would cost every call two allocations more.
  const randomId = new Uint32Array(1);
  const callbacks = new Map();
  // A draw that hits a live identifier takes the next free one: replacing the live callback would
  // settle that call with another call's answer, and leave the other call unsettled.
  const newCallbackId = () => {
    let id = window.crypto.getRandomValues(randomId)[0];
    while (callbacks.has(id)) id = (id + 1) >>> 0;
    return id;
  };

  const convertFileSrc = (filePath, protocol = 'asset') => {
    const path = encodeURIComponent(filePath);
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`;
  };

  const transformCallback = (callback, once = false) => {
    const id = newCallbackId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      if (callback) return callback(data);
      return undefined;
    });
    return id;
  };

  const unregisterCallback = (id) => {
    callbacks.delete(id);
  };

  const runCallback = (id, data) => {
    const callback = callbacks.get(id);
    if (callback) return callback(data);
    console.warn(`[QUARN] Couldn't find callback id ${id}. This can happen when the page is reloaded `
      + 'while the native side is still running an asynchronous operation.');
    return undefined;
  };

  // Calls made before the dispatcher exists wait here and go out in order once it does.
  const waiting = [];
  let polling = false;
  const pollForDispatcher = () => {
    polling = true;
    const timer = setInterval(() => {
      if (!hasOwn(internals, 'ipc')) return;
      clearInterval(timer);
      polling = false;
      for (const send of waiting.splice(0)) send();
    }, 50);
  };

  // A payload that cannot be encoded throws here: the call fails and leaves no callbacks behind.
  const send = (message, reject) => {
    try {
      internals.ipc(message);
    } catch (failure) {
      unregisterCallback(message.callback);
      unregisterCallback(message.error);
      reject(failure);
    }
  };

  const invoke = (cmd, payload = {}, options) => new Promise((resolve, reject) => {
    const callback = transformCallback((response) => {
      resolve(response);
      unregisterCallback(error);
    }, true);
    const error = transformCallback((failure) => {
      reject(failure);
      unregisterCallback(callback);
    }, true);
    const message = { cmd, callback, error, payload, options };
    if (hasOwn(internals, 'ipc')) {
      send(message, reject);
    } else {
      waiting.push(() => send(message, reject));
      if (!polling) pollForDispatcher();
    }
  });

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);
  define('invoke', invoke);
}

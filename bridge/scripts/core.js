{
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  const internals = window.__QUARN_INTERNALS__;
  const hasOwn = Object.hasOwn;
  const define = (name, value) => Object.defineProperty(internals, name, { value });
  // What a call goes through, found now: a page that replaces the originals later is handed none
  // of the bridge's objects (its promises, callbacks or registry) by a call.
  const uncurry = (fn) => Function.prototype.bind.call(Function.prototype.call, fn);
  const PromiseConstructor = Promise;
  const cryptoObject = window.crypto;
  const getRandomValues = uncurry(cryptoObject.getRandomValues);
  const mapGet = uncurry(Map.prototype.get);
  const mapSet = uncurry(Map.prototype.set);
  const mapHas = uncurry(Map.prototype.has);
  const mapDelete = uncurry(Map.prototype.delete);

  // Identifiers are random so that a page cannot guess the callbacks of calls it did not make. One
  // array serves every draw: the engine gives a fresh typed array a buffer of its own when it is
  // first filled, which would cost every call two allocations more.
  const randomId = new Uint32Array(1);
  const callbacks = new Map();
  // A draw that hits a live identifier takes the next free one: replacing the live callback would
  // settle that call with another call's answer, and leave the other call unsettled.
  const newCallbackId = () => {
    let id = getRandomValues(cryptoObject, randomId)[0];
    while (mapHas(callbacks, id)) id = (id + 1) >>> 0;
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
    mapSet(callbacks, id, (data) => {
      if (once) mapDelete(callbacks, id);
      if (callback) return callback(data);
      return undefined;
    });
    return id;
  };

  const unregisterCallback = (id) => {
    mapDelete(callbacks, id);
  };

  const runCallback = (id, data) => {
    const callback = mapGet(callbacks, id);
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

  // The default payload has no prototype, so that encoding it asks the page's Object.prototype for
  // nothing (a toJSON, say); it is sent as {} all the same.
  const invoke = (cmd, payload = { __proto__: null }, options) => new PromiseConstructor((resolve, reject) => {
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

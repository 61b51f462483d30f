// The page side of the invoke transport. It holds the invoke key, which proves to the native side
// that a request comes from these scripts. Threat: the page runs after this script and may replace
// any built-in or add members to any prototype, then call invoke and watch what the built-ins are
// handed. So the key stays in a block-scoped binding that no function's source text shows, every
// built-in the key or the objects carrying it pass through is captured here at document start,
// and those objects have no prototype, so no member added by the page is ever called on them.
{
  const uncurry = (fn) => Function.prototype.bind.call(Function.prototype.call, fn);
  const getter = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name).get;

  const stringify = JSON.stringify;
  const isArray = Array.isArray;
  const arrayFrom = Array.from;
  const fromEntries = Object.fromEntries;
  const isArrayBufferView = ArrayBuffer.isView;
  const Uint8ArrayConstructor = Uint8Array;
  const escapeComponent = encodeURIComponent;
  const HeadersConstructor = window.Headers;
  const headersForEach = uncurry(window.Headers.prototype.forEach);
  const headersGet = uncurry(window.Headers.prototype.get);
  const then = uncurry(Promise.prototype.then);
  const slice = uncurry(String.prototype.slice);
  const indexOf = uncurry(String.prototype.indexOf);
  const fetch = Function.prototype.bind.call(window.fetch, window);
  const arrayBufferByteLength = uncurry(getter(ArrayBuffer.prototype, 'byteLength'));
  const mapSize = uncurry(getter(Map.prototype, 'size'));
  const typedArrayTag = uncurry(getter(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag));

  // Plain objects and arrays are most of what pages send. They are neither maps nor buffers, and the brand
  // checks below would tell so only by throwing, which costs an exception with its stack per check.
  const getPrototypeOf = Object.getPrototypeOf;
  const ObjectPrototype = Object.prototype;
  const ArrayPrototype = Array.prototype;
  const isPlain = (value) => {
    const prototype = getPrototypeOf(value);
    return prototype === ObjectPrototype || prototype === ArrayPrototype || prototype === null;
  };

  // Brand checks instead of instanceof: instanceof would hand the value to a page-defined Symbol.hasInstance.
  const isArrayBuffer = (value) => {
    if (value === null || typeof value !== 'object' || isPlain(value)) return false;
    try {
      arrayBufferByteLength(value);
      return true;
    } catch {
      return false;
    }
  };
  const isMap = (value) => {
    if (value === null || typeof value !== 'object' || isPlain(value)) return false;
    try {
      mapSize(value);
      return true;
    } catch {
      return false;
    }
  };
  const isUint8Array = (value) => typedArrayTag(value) === 'Uint8Array';

  // window.ipc calls the handler's postMessage as it finds it at call time, and a page can replace
  // that method on the handler's prototype; keep the handler and the method found now.
  const postToNative = (() => {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers.ipc;
    if (handler && typeof handler.postMessage === 'function') {
      const post = uncurry(handler.postMessage);
      return (text) => post(handler, text);
    }
    const transport = window.ipc;
    const post = uncurry(transport.postMessage);
    return (text) => post(transport, text);
  })();

  const processIpcMessage = __RAW_process_ipc_message_fn__;

  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  // A plain literal, not a call: no function a page could have replaced ever sees the key.
  const invokeKey = '__RAW_invoke_key__';

  // Set once a custom-scheme request fails; the rest of this page load uses the message transport.
  let customProtocolIpcFailed = false;

  // Every command may use the custom scheme here; channel fetches must, for their payloads are large.
  const usesCustomProtocol = (cmd) => !customProtocolIpcFailed && (osName === 'linux' || cmd === fetchChannelDataCommand);

  // The page's extra headers, as an object without prototype, less the four this script sets
  // (header names are case-insensitive, so a page's "quarn-invoke-key" is dropped too).
  const ownHeaderNames = { __proto__: null, 'content-type': true, 'quarn-callback': true, 'quarn-error': true, 'quarn-invoke-key': true };
  const requestHeaders = (init) => {
    const headers = { __proto__: null };
    if (init !== undefined && init !== null) {
      headersForEach(new HeadersConstructor(init), (value, name) => {
        if (!ownHeaderNames[name]) headers[name] = value;
      });
    }
    return headers;
  };

  // The message transport wants a plain map of header names to values.
  const plainHeaders = (headers) => {
    const plain = {};
    try {
      headersForEach(headers, (value, name) => {
        plain[name] = value;
      });
    } catch {
      return headers;
    }
    return plain;
  };

  const readBody = (response) => {
    const contentType = headersGet(response.headers, 'Content-Type') || '';
    const comma = indexOf(contentType, ',');
    switch (comma < 0 ? contentType : slice(contentType, 0, comma)) {
      case 'application/json':
        return response.json();
      case 'text/plain':
        return response.text();
      default:
        return response.arrayBuffer();
    }
  };

  const sendByMessage = (message) => {
    const options = { ...message.options, customProtocolIpcBlocked: customProtocolIpcFailed };
    if (options.headers !== undefined && options.headers !== null) options.headers = plainHeaders(options.headers);
    const { data } = processIpcMessage({
      __proto__: null,
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options,
      payload: message.payload
    });
    // The key joins the encoded text only now, so the encoder and whatever it calls never see it.
    const key = `"__QUARN_INVOKE_KEY__":${stringify(invokeKey)}`;
    postToNative(data === '{}' ? `{${key}}` : `${slice(data, 0, -1)},${key}}`);
  };

  const sendByCustomProtocol = (message) => {
    const { contentType, data } = processIpcMessage(message.payload);
    const headers = requestHeaders(message.options && message.options.headers);
    const callback = `${message.callback}`;
    const error = `${message.error}`;
    headers['Content-Type'] = contentType;
    headers['Quarn-Callback'] = callback;
    headers['Quarn-Error'] = error;
    headers['Quarn-Invoke-Key'] = invokeKey;
    const request = fetch(`ipc://localhost/${escapeComponent(message.cmd)}`, {
      __proto__: null,
      method: 'POST',
      body: data,
      headers
    });
    const answer = then(request, (response) => {
      const id = headersGet(response.headers, 'Quarn-Response') === 'ok' ? message.callback : message.error;
      return then(readBody(response), (body) => ({ id, body }));
    });
    // Only a failed request or body falls back; what the page's callbacks do is not retried.
    then(answer, ({ id, body }) => {
      window.__QUARN_INTERNALS__.runCallback(id, body);
    }, (failure) => {
      console.warn('IPC custom protocol failed, Quarn will now use the postMessage interface instead', failure);
      customProtocolIpcFailed = true;
      try {
        sendByMessage(message);
      } catch (encodingFailure) {
        window.__QUARN_INTERNALS__.runCallback(message.error, encodingFailure);
      }
    });
  };

  const postMessage = (message) => {
    if (usesCustomProtocol(message.cmd)) sendByCustomProtocol(message);
    else sendByMessage(message);
  };

  Object.defineProperty(window.__QUARN_INTERNALS__, 'postMessage', { value: postMessage });
}

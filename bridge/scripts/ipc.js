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
  const charCodeAt = uncurry(String.prototype.charCodeAt);
  const parseInteger = parseInt;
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
  // A plain literal, not a call: no function a page could have replaced ever sees the key. Its JSON
  // text is made here, with the JSON.stringify found at document start, once for every message.
  const invokeKey = '__RAW_invoke_key__';
  const invokeKeyJson = stringify(invokeKey);

  // Set once a custom-scheme request fails; the rest of this page load uses the message transport.
  let customProtocolIpcFailed = false;

  // Every command may use the custom scheme here; channel fetches must, for their payloads are large.
  const usesCustomProtocol = (cmd) => !customProtocolIpcFailed && (osName === 'linux' || cmd === fetchChannelDataCommand);

  // The page's extra headers as the engine's Headers reads them (a plain object, pairs or a Headers;
  // names lower-cased, values trimmed, a bad name or value throws), in an object without prototype.
  // Both transports read them so, and the custom scheme leaves out the four this script sets there
  // (header names are case-insensitive, so a page's "quarn-invoke-key" is dropped too).
  const ownHeaderNames = { __proto__: null, 'content-type': true, 'quarn-callback': true, 'quarn-error': true, 'quarn-invoke-key': true };
  const requestHeaders = (init, skipOwn) => {
    const headers = { __proto__: null };
    if (init !== undefined && init !== null) {
      headersForEach(new HeadersConstructor(init), (value, name) => {
        if (!skipOwn || !ownHeaderNames[name]) headers[name] = value;
      });
    }
    return headers;
  };

  // The native JSON reader refuses two things that JSON.stringify can produce: nesting deeper than
  // 128, and an escaped lone surrogate. On the custom scheme such a payload is answered with the
  // reader's message. A message holding it cannot be read at all, so the native side could not name
  // the callbacks to answer; this gives the same message, to reject with before sending.
  const nestingLimit = 128;
  const utf8Length = (text, end) => {
    let bytes = 0;
    for (let i = 0; i < end; i++) {
      const unit = charCodeAt(text, i);
      bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : unit < 0xd800 || unit >= 0xe000 ? 3 : unit < 0xdc00 ? 4 : 0;
    }
    return bytes;
  };
  const readerFault = (text) => {
    // Most payloads are short and plain: nesting deeper than the limit takes an opening and a
    // closing bracket per level, and a lone surrogate is written as an escape.
    if (text.length < 2 * (nestingLimit + 1) && indexOf(text, '\\u') < 0) return null;
    const surrogate = 'syntax error while parsing value - invalid string: surrogate ';
    const fault = (problem, from, end) => `${problem}; last read: '${slice(text, from, end)}' at line 1 column ${utf8Length(text, end)}`;
    let depth = 0;
    let stringStart = -1;
    for (let i = 0; i < text.length; i++) {
      const unit = charCodeAt(text, i);
      if (stringStart < 0) {
        if (unit === 0x22) stringStart = i;
        else if (unit === 0x7b || unit === 0x5b) {
          if (++depth > nestingLimit) return `recursion limit exceeded at line 1 column ${utf8Length(text, i + 1)}`;
        } else if (unit === 0x7d || unit === 0x5d) depth--;
      } else if (unit === 0x22) {
        stringStart = -1;
      } else if (unit === 0x5c) {
        if (charCodeAt(text, i + 1) !== 0x75) {
          i++;
          continue;
        }
        const escaped = parseInteger(slice(text, i + 2, i + 6), 16);
        if (escaped >= 0xdc00 && escaped < 0xe000)
          return fault(`${surrogate}U+DC00..U+DFFF must follow U+D800..U+DBFF`, stringStart, i + 6);
        if (escaped >= 0xd800 && escaped < 0xdc00) {
          // JSON.stringify escapes a high surrogate only when no low one follows it; the reader reads
          // one more character to see that, or a whole escape when one begins there.
          let end = i + 7;
          if (charCodeAt(text, i + 6) === 0x5c) end = charCodeAt(text, i + 7) === 0x75 ? i + 12 : i + 8;
          return fault(`${surrogate}U+D800..U+DBFF must be followed by U+DC00..U+DFFF`, stringStart, end);
        }
        i += 5;
      }
    }
    return null;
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

  // The options of a call without extra headers, as the native side reads them.
  const plainOptionsJson = { __proto__: null, true: stringify({ customProtocolIpcBlocked: true }),
    false: stringify({ customProtocolIpcBlocked: false }) };

  // Everything the native side reads, and nothing else: a page's other options (deep or unencodable
  // ones, say) must not keep its call from being answered.
  const sendByMessage = (message) => {
    // The command as the custom scheme names it; a text it cannot put in a URL fails here alike.
    const cmd = `${message.cmd}`;
    escapeComponent(cmd);
    let optionsJson = plainOptionsJson[customProtocolIpcFailed];
    if (message.options && message.options.headers !== undefined && message.options.headers !== null) {
      const headers = requestHeaders(message.options.headers, false);
      optionsJson = stringify({ __proto__: null, headers, customProtocolIpcBlocked: customProtocolIpcFailed });
    }
    // The payload's own text, as the custom scheme would send it; a payload without one (a function,
    // say) travels as the custom scheme's empty body does, as an empty object.
    const { data } = processIpcMessage({ __proto__: null, payload: message.payload });
    const payload = data === '{}' ? '{}' : slice(data, 11, -1);
    const fault = readerFault(payload);
    if (fault !== null) throw fault;
    // The key joins the text only now, so the encoder and whatever it calls never see it.
    postToNative(`{"cmd":${stringify(cmd)},"callback":${stringify(message.callback)},"error":${stringify(message.error)},`
      + `"options":${optionsJson},"payload":${payload},"__QUARN_INVOKE_KEY__":${invokeKeyJson}}`);
  };

  const sendByCustomProtocol = (message) => {
    const { contentType, data } = processIpcMessage(message.payload);
    const headers = requestHeaders(message.options && message.options.headers, true);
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
    // Only a failed request or body falls back; what the page's callbacks do is not retried.
    const fallBack = (failure) => {
      console.warn('IPC custom protocol failed, Quarn will now use the postMessage interface instead', failure);
      customProtocolIpcFailed = true;
      try {
        sendByMessage(message);
      } catch (encodingFailure) {
        window.__QUARN_INTERNALS__.runCallback(message.error, encodingFailure);
      }
    };
    then(request, (response) => {
      try {
        const id = headersGet(response.headers, 'Quarn-Response') === 'ok' ? message.callback : message.error;
        // What the callback then does happens outside this block: it is never taken for a failed request.
        then(readBody(response), (body) => {
          window.__QUARN_INTERNALS__.runCallback(id, body);
        }, fallBack);
      } catch (failure) {
        fallBack(failure);
      }
    }, fallBack);
  };

  const postMessage = (message) => {
    if (usesCustomProtocol(message.cmd)) sendByCustomProtocol(message);
    else sendByMessage(message);
  };

  Object.defineProperty(window.__QUARN_INTERNALS__, 'postMessage', { value: postMessage });
}

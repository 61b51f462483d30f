// The message encoder: a content type and a body for one value. Inserted into the IPC script, whose
// captured built-ins it uses (stringify, isArray, isArrayBuffer, isMap, ...), so that a page that
// replaces the originals later cannot change how its calls are encoded.
(value) => {
  // Raw bytes (and arrays, which the request turns into bytes) go out as they are.
  if (isArrayBuffer(value) || isArrayBufferView(value) || isArray(value)) {
    return { contentType: 'application/octet-stream', data: value };
  }
  const replacer = (_name, item) => {
    if (item === null || (typeof item !== 'object' && typeof item !== 'function')) return item;
    if (isMap(item)) return fromEntries(item);
    if (isUint8Array(item)) return arrayFrom(item);
    if (isArrayBuffer(item)) return arrayFrom(new Uint8ArrayConstructor(item));
    // The page's own types say how they travel (a channel, for instance, sends its identifier).
    if ('__QUARN_TO_IPC_KEY__' in item) return item.__QUARN_TO_IPC_KEY__();
    return item;
  };
  return { contentType: 'application/json', data: stringify(value, replacer) };
}

// The page side of the invoke transport: the message encoder, the custom-scheme request, the answer,
// the fall-back to the message transport, and what a hostile page can learn of the invoke key.
#include "js_page.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using scripts_test::bridgedPage;
using scripts_test::JsPage;
using scripts_test::kTestKey;

// Invokes and returns what the fake fetch was handed: URL, method, body (as JSON), the headers and
// whether the init and the headers objects have a prototype.
constexpr std::string_view kLastRequest = R"js((() => {
  const f = window.__test.fetches[window.__test.fetches.length - 1];
  const body = f.init.body;
  const headers = {};
  for (const name of Object.keys(f.init.headers)) headers[name] = f.init.headers[name];
  return { url: f.url, method: f.init.method, headers, body: typeof body === 'string' ? body : Object.prototype.toString.call(body),
           initPrototype: Object.getPrototypeOf(f.init), headersPrototype: Object.getPrototypeOf(f.init.headers) };
})())js";

// HTTP header names do not depend on case, so a page could try to set the transport's own headers
// under another spelling. Three of the four names passed here do that, and each must lose to the
// transport's value; the fourth, which collides with nothing, must survive.
TEST(CustomScheme, PostsTheCommandWithTheFourHeadersReplacingThePagesOwn)
{
    // The fake random source of a new page starts at 1000 and counts up, so the first call gets
    // 1000 as its callback identifier and 1001 as its error identifier.
    auto page = bridgedPage();
    page->run("window.__QUARN_INTERNALS__.invoke('plugin:window|start_dragging', { a: 1 },"
              " { headers: { 'X-Extra': 'v', 'quarn-invoke-key': 'forged', 'CONTENT-TYPE': 'text/evil', 'Quarn-Callback': '1' } })");
    auto request = json::parse(page->json(kLastRequest));
    // The command has to stay one path segment, so it is percent-encoded: ':' becomes %3A and '|'
    // becomes %7C, while the underscore needs no escape.
    EXPECT_EQ(request["url"], "ipc://localhost/plugin%3Awindow%7Cstart_dragging");
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["body"], R"({"a":1})");
    // The whole object is compared, so a leftover 'quarn-invoke-key' or 'content-type' beside the
    // transport's own entry would fail as surely as a wrong value. The page's name comes out in
    // lower case, as Headers keeps it; the transport's four keep their capitals.
    EXPECT_EQ(request["headers"], json({ { "x-extra", "v" }, { "Content-Type", "application/json" }, { "Quarn-Callback", "1000" }, { "Quarn-Error", "1001" }, { "Quarn-Invoke-Key", kTestKey } }));
    // With a null prototype, nothing a page puts on Object.prototype takes part when these objects
    // are filled or read. The SafeForm test below installs a setter there for the key's header. An
    // ordinary prototype would arrive as {} and fail the null check.
    EXPECT_TRUE(request["initPrototype"].is_null());
    EXPECT_TRUE(request["headersPrototype"].is_null());

    // A Headers object works as well as a plain one.
    page->run("window.__QUARN_INTERNALS__.invoke('x', null, { headers: new Headers({ 'Quarn-Channel-Id': '5' }) })");
    request = json::parse(page->json(kLastRequest));
    EXPECT_EQ(request["headers"]["quarn-channel-id"], "5");
    // An explicit null payload travels as JSON null. It differs from a payload left out, which
    // becomes an empty object, as the 'bare' call in the next suite shows.
    EXPECT_EQ(request["body"], "null");
}

// Gives then() two handlers, so the outcome records both which way the promise settled and the
// decoded value. A mix-up of callbacks and a wrongly decoded body therefore fail differently.
TEST(CustomScheme, TheAnswerPicksTheCallbackByQuarnResponseAndTheBodyByContentType)
{
    // JSON is parsed, text/plain stays a string, and octet-stream or no type at all gives an
    // ArrayBuffer. The value of Quarn-Response is matched exactly: 'OK' with body '1' still has
    // its body parsed to the number 1, but lands in the error callback.
    struct Case {
        std::string_view headers; // as a JS object literal
        std::string_view body;    // as a JS expression
        std::string_view outcome; // JSON of [settled how, value]
    } cases[] = {
        { "{ 'Quarn-Response': 'ok', 'Content-Type': 'application/json' }", "'{\"x\":[1,2]}'", R"(["ok",{"x":[1,2]}])" },
        { "{ 'Quarn-Response': 'error', 'Content-Type': 'application/json' }", "'\"Command c not allowed by ACL\"'",
            R"(["error","Command c not allowed by ACL"])" },
        { "{ 'Quarn-Response': 'ok', 'Content-Type': 'text/plain' }", "'plain words'", R"(["ok","plain words"])" },
        { "{ 'Quarn-Response': 'error', 'Content-Type': 'text/plain' }", "'failed to acquire webview reference'",
            R"(["error","failed to acquire webview reference"])" },
        { "{ 'Quarn-Response': 'ok', 'Content-Type': 'application/octet-stream' }", "new Uint8Array([1, 2, 255]).buffer",
            R"(["ok","ArrayBuffer 1,2,255"])" },
        { "{ 'Quarn-Response': 'ok' }", "new Uint8Array([7]).buffer", R"(["ok","ArrayBuffer 7"])" },
        // No "Quarn-Response", or another value: the error callback.
        { "{ 'Content-Type': 'application/json' }", "'\"no header\"'", R"(["error","no header"])" },
        { "{ 'Quarn-Response': 'OK', 'Content-Type': 'application/json' }", "'1'", R"(["error",1])" },
        // Only the part before the first comma names the type.
        { "{ 'Quarn-Response': 'ok', 'Content-Type': 'application/json, text/plain' }", "'true'", R"(["ok",true])" },
    };
    for (const auto& c : cases) {
        // A page per case keeps the request at index 0, where respond() looks for it, and keeps
        // one case's outcome out of the next.
        auto page = bridgedPage();
        // An ArrayBuffer has no JSON form that shows its bytes, so show() spells it out: the bytes
        // 1, 2 and 255 become 'ArrayBuffer 1,2,255'. Other values pass through unchanged.
        page->run(R"js(
          window.outcome = null;
          const show = (v) => (v instanceof ArrayBuffer ? `ArrayBuffer ${new Uint8Array(v).join()}` : v);
          window.__QUARN_INTERNALS__.invoke('c').then((v) => { window.outcome = ['ok', show(v)]; }, (e) => { window.outcome = ['error', show(e)]; });
        )js");
        page->run("window.__test.respond(0, " + std::string(c.headers) + ", " + std::string(c.body) + ")");
        EXPECT_EQ(page->json("window.outcome"), c.outcome) << c.headers;
        // An answer of 'error' is still an answer. It must reject the call without starting the
        // fall-back, which would send the command a second time.
        EXPECT_EQ(page->json("window.__test.messages.length"), "0") << c.headers;
    }
}

// The message posted to the script message handler, parsed.
constexpr std::string_view kLastMessage = "JSON.parse(window.__test.messages[window.__test.messages.length - 1])";

// Follows one page through the switch: a call that fails as a request is sent again as a message,
// its answer arrives through runCallback, and later calls skip fetch. The steps share one page on
// purpose, since the switch is state that the page keeps.
TEST(MessageTransport, AFailedRequestWarnsAndSendsTheSameCallByMessageForTheRestOfThePage)
{
    auto page = bridgedPage();
    // The fetch is rejected in the same script that makes the call. The promise handlers run once
    // that script has finished, so the warning and the message are there when the next evaluation
    // reads them.
    page->run(R"js(
      window.outcome = [];
      window.__QUARN_INTERNALS__.invoke('plugin:app|version', { n: 1 }, { headers: { 'X-A': 'b' } })
        .then((v) => window.outcome.push(['ok', v]), (e) => window.outcome.push(['error', e]));
      window.__test.failFetch(0, 'Load failed');
    )js");
    // The recorder writes an Error as 'name: message', which is why the third entry is a plain
    // string. The exact match also proves that the failure is logged once.
    EXPECT_EQ(page->json("window.__test.log"),
        R"([["warn","IPC custom protocol failed, Quarn will now use the postMessage interface instead","TypeError: Load failed"]])");
    auto message = json::parse(page->json(kLastMessage));
    // The message repeats the failed request in full: the same command, payload, page header and
    // the identifiers 1000 and 1001. Fresh identifiers here would leave the page's promise waiting
    // on callbacks that no answer names.
    EXPECT_EQ(message, json({ { "cmd", "plugin:app|version" }, { "callback", 1000 }, { "error", 1001 }, { "options", { { "headers", { { "x-a", "b" } } }, { "customProtocolIpcBlocked", true } } }, { "payload", { { "n", 1 } } }, { "__QUARN_INVOKE_KEY__", kTestKey } }));

    // The native side answers by evaluating a callback script.
    page->run("window.__QUARN_INTERNALS__.runCallback(1001, 'Command plugin:app|version not allowed by ACL')");
    // 1001 is the error identifier of the first call, so running it rejects the original promise
    // although the request that began the call had failed long before.
    EXPECT_EQ(page->json("window.outcome"), R"([["error","Command plugin:app|version not allowed by ACL"]])");

    // Every later call, channel fetches included, goes by message at once.
    page->run("window.__QUARN_INTERNALS__.invoke('plugin:__QUARN_CHANNEL__|fetch', null, { headers: new Headers({ 'Quarn-Channel-Id': '3' }) })");
    // The one recorded fetch is the failed request from the start; the channel call did not try
    // the custom scheme again.
    EXPECT_EQ(page->json("window.__test.fetches.length"), "1");
    message = json::parse(page->json(kLastMessage));
    EXPECT_EQ(message["cmd"], "plugin:__QUARN_CHANNEL__|fetch");
    EXPECT_TRUE(message["payload"].is_null());
    EXPECT_EQ(message["options"], json({ { "headers", { { "quarn-channel-id", "3" } } }, { "customProtocolIpcBlocked", true } }));

    page->run("window.__QUARN_INTERNALS__.invoke('bare')");
    message = json::parse(page->json(kLastMessage));
    // With no options given, the message has no 'headers' entry at all, and the flag alone
    // remains.
    EXPECT_EQ(message["options"], json({ { "customProtocolIpcBlocked", true } }));
    EXPECT_EQ(message["payload"], json::object());
}

// The fake answer has neither a status nor an ok property, so a transport that tested either would
// read undefined. What starts the fall-back here is json() rejecting on the text '{broken'.
TEST(MessageTransport, AnUnreadableBodyFallsBackTooButTheStatusIsNeverLookedAt)
{
    auto page = bridgedPage();
    page->run("window.__QUARN_INTERNALS__.invoke('c');"
              "window.__test.respond(0, { 'Quarn-Response': 'ok', 'Content-Type': 'application/json' }, '{broken')");
    // The call had already gone out once as a request; the unreadable answer makes the page send
    // it again as a message.
    EXPECT_EQ(page->json("window.__test.messages.length"), "1");
    EXPECT_EQ(page->json("window.__test.log[0][1]"), "\"IPC custom protocol failed, Quarn will now use the postMessage interface instead\"");
}

TEST(MessageTransport, WhatTheNativeSideCouldNotReadIsRejectedBeforeSending)
{
    // A payload nested deeper than the native reader goes is answered with its message on the custom scheme; a
    // message holding it could not be read at all, so the page rejects with the same message before sending.
    auto page = bridgedPage();
    // nest(129) wraps an empty object 128 times. Each wrapper adds the five characters {"a": to
    // the text, 640 in all, so the 129th opening brace stands at column 641, the column named in
    // the expected message. The first call goes out by fetch and is checked when the failure turns
    // it into a message.
    page->run(R"js(
      const nest = (depth) => { let v = {}; for (let i = 1; i < depth; i++) v = { a: v }; return v; };
      window.outcome = [];
      window.__QUARN_INTERNALS__.invoke('c', nest(129)).catch((e) => window.outcome.push(e));
      window.__test.failFetch(0);
    )js");
    // Answers arrive after the script that made the calls has finished, as in a page.
    page->run(R"js(
      window.__QUARN_INTERNALS__.invoke('d', { s: '\ud800' }).catch((e) => window.outcome.push(e));
      window.__QUARN_INTERNALS__.invoke('e', [1, 2], { extra: 1n, headers: [['A', 'b']] });
    )js");
    EXPECT_EQ(page->json("window.outcome"), R"(["recursion limit exceeded at line 1 column 641",)"
                                            R"("syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be )"
                                            R"(followed by U+DC00..U+DFFF; last read: '\"\\ud800\"' at line 1 column 13"])");
    // Only what the native side reads goes out: headers as fetch has them, and no other option.
    ASSERT_EQ(page->json("window.__test.messages.length"), "1");
    auto message = json::parse(page->json(kLastMessage));
    EXPECT_EQ(message["payload"], json({ 1, 2 }));
    // The option 'extra' holds a BigInt, on which JSON.stringify throws. The message can only be
    // built if the options are picked by name and not passed on whole. The header list of pairs
    // also comes out as an object with lower-case names.
    EXPECT_EQ(message["options"], json({ { "headers", { { "a", "b" } } }, { "customProtocolIpcBlocked", true } }));
}

// Checks the request's Content-Type against the form of its body, since the receiver relies on the
// header to tell raw bytes from JSON text.
TEST(MessageEncoder, RawPayloadsGoOutAsTheyAreAndTheRestAsJson)
{
    // The outermost value decides. A typed array, view, buffer or plain array at the top goes to
    // fetch as it is, while the same bytes inside an object become a list of numbers in JSON. Maps
    // turn into objects at every depth shown, and a __QUARN_TO_IPC_KEY__ method, own or inherited,
    // is replaced by what it returns. In a list, undefined and functions become null, so later
    // elements keep their positions.
    struct Case {
        std::string_view payload;     // a JS expression
        std::string_view contentType; // what the request carries
        std::string_view body;        // the JSON text, or the kind of the object handed to fetch
    } cases[] = {
        { "new Uint8Array([1, 2]).buffer", "application/octet-stream", "[object ArrayBuffer]" },
        { "new Uint8Array([1, 2])", "application/octet-stream", "[object Uint8Array]" },
        { "new Float32Array(2)", "application/octet-stream", "[object Float32Array]" },
        { "new DataView(new ArrayBuffer(2))", "application/octet-stream", "[object DataView]" },
        { "[1, 'two']", "application/octet-stream", "[object Array]" },
        { "new Map([['a', 1], ['b', new Map([['c', 2]])]])", "application/json", R"({"a":1,"b":{"c":2}})" },
        { "{ bytes: new Uint8Array([1, 255]), buffer: new Uint8Array([3, 4]).buffer }", "application/json", R"({"bytes":[1,255],"buffer":[3,4]})" },
        { "{ channel: new (class { __QUARN_TO_IPC_KEY__() { return '__CHANNEL__:7'; } })() }", "application/json",
            R"({"channel":"__CHANNEL__:7"})" },
        { "{ own: { __QUARN_TO_IPC_KEY__: () => ({ id: 1 }) } }", "application/json", R"({"own":{"id":1}})" },
        { "{ list: [new Map(), undefined, () => 1], when: new Date(0), s: 'x' }", "application/json",
            R"({"list":[{},null,null],"when":"1970-01-01T00:00:00.000Z","s":"x"})" },
        { "'text'", "application/json", R"("text")" },
        { "null", "application/json", "null" },
    };
    for (const auto& c : cases) {
        auto page = bridgedPage();
        // The payload is kept on window so that the identity check below can compare it with what
        // fetch received.
        page->run("window.payload = " + std::string(c.payload) + "; window.__QUARN_INTERNALS__.invoke('c', window.payload)");
        auto request = json::parse(page->json(kLastRequest));
        EXPECT_EQ(request["headers"]["Content-Type"], c.contentType) << c.payload;
        EXPECT_EQ(request["body"], c.body) << c.payload;
        if (c.contentType == "application/octet-stream") {
            // Compares by identity: fetch must get the page's own object, not a copy. Index 0 is
            // right because each case has its own page.
            EXPECT_EQ(page->json("window.__test.fetches[0].init.body === window.payload"), "true") << c.payload;
        }
    }
}

// A message is text and cannot carry a buffer, so bytes have to be written out as numbers at the
// top level as well as inside a Map.
TEST(MessageEncoder, OnTheMessageTransportRawPayloadsBecomeArraysOfNumbers)
{
    auto page = bridgedPage();
    // Switches the page to messages. This needs an evaluation of its own: the rejection is handled
    // after the script ends, so calls made in the same script would still go out by fetch and stay
    // unanswered.
    page->run("window.__QUARN_INTERNALS__.invoke('c'); window.__test.failFetch(0);");
    page->run("window.__QUARN_INTERNALS__.invoke('d', new Uint8Array([9, 8]));"
              "window.__QUARN_INTERNALS__.invoke('e', new Uint8Array([7]).buffer);"
              "window.__QUARN_INTERNALS__.invoke('f', new Map([['k', new Uint8Array([1])]]));");
    // slice(1) drops the first message, which is the resent 'c' that caused the switch.
    EXPECT_EQ(page->json("window.__test.messages.slice(1).map((m) => JSON.parse(m).payload)"), R"([[9,8],[7],{"k":[1]}])");
}

// A page that, before it invokes, replaces or wraps every built-in the transport could hand the
// key to, and records everything its replacements are given. A scanner captured before the page
// ran then searches the records for the key.
constexpr std::string_view kScanner = R"js(
Object.defineProperty(window, '__scanFor', { value: (() => {
  const ownKeys = Reflect.ownKeys, describe = Object.getOwnPropertyDescriptor, isArray = Array.isArray;
  const includes = Function.prototype.call.bind(String.prototype.includes);
  const stringValue = Function.prototype.call.bind(String.prototype.valueOf);
  const mapForEach = Function.prototype.call.bind(Map.prototype.forEach);
  const mapSize = Function.prototype.call.bind(Object.getOwnPropertyDescriptor(Map.prototype, 'size').get);
  return (root, key) => {
    const seen = new Set();
    const visit = (value, depth) => {
      if (typeof value === 'string') return includes(value, key);
      if (value === null || (typeof value !== 'object' && typeof value !== 'function') || depth > 8 || seen.has(value)) return false;
      seen.add(value);
      try { if (visit(stringValue(value), depth)) return true; } catch {}
      try { mapSize(value); let found = false; mapForEach(value, (v, k) => { found = found || visit(v, depth + 1) || visit(k, depth + 1); }); if (found) return true; } catch {}
      for (const name of ownKeys(value)) {
        const d = describe(value, name);
        if (typeof name === 'string' && includes(name, key)) return true;
        if ('value' in d && visit(d.value, depth + 1)) return true;
      }
      return false;
    };
    return visit(root, 0);
  };
})() });
)js";

// The originals are captured first and called through a saved Reflect.apply, so wrapped functions
// keep working while their 'this' and arguments are recorded. Records are stored by index, because
// the array methods are wrapped too. The hasInstance replacements answer false, so an instanceof
// check made after this script misjudges its value, and the setter on Object.prototype catches the
// key's header if it is assigned to an object with an ordinary prototype.
constexpr std::string_view kHostilePage = R"js(
(() => {
  const apply = Reflect.apply, define = Object.defineProperty, describe = Object.getOwnPropertyDescriptor;
  const seen = [];
  define(window, 'seen', { value: seen });
  const grab = (self, args) => { seen[seen.length] = [self, args]; };
  const wrap = (owner, name) => {
    const original = owner[name];
    if (typeof original !== 'function') return;
    const replacement = function (...args) { grab(this, args); return apply(original, this, args); };
    define(owner, name, { value: replacement, writable: true, configurable: true });
  };
  const wrapGetter = (owner, name) => {
    const d = describe(owner, name);
    if (!d || !d.get) return;
    const original = d.get;
    define(owner, name, { get() { grab(this, []); return apply(original, this, []); }, configurable: true });
  };

  for (const name of ['fetch', 'encodeURIComponent', 'encodeURI']) wrap(window, name);
  for (const name of ['stringify', 'parse']) wrap(JSON, name);
  const OriginalHeaders = window.Headers;
  window.Headers = class extends OriginalHeaders { constructor(...args) { super(...args); grab(this, args); } };
  for (const name of ['set', 'append', 'get', 'has', 'forEach', Symbol.iterator]) wrap(OriginalHeaders.prototype, name);
  for (const name of Reflect.ownKeys(Array.prototype)) if (name !== 'constructor' && name !== 'length') wrap(Array.prototype, name);
  for (const name of Reflect.ownKeys(String.prototype)) if (name !== 'constructor' && name !== 'length') wrap(String.prototype, name);
  for (const name of ['then', 'catch', 'finally']) wrap(Promise.prototype, name);
  for (const name of ['call', 'apply', 'bind', 'toString']) wrap(Function.prototype, name);
  for (const name of ['apply', 'construct', 'ownKeys', 'get']) wrap(Reflect, name);
  for (const name of ['keys', 'values', 'entries', 'assign', 'fromEntries', 'defineProperty', 'create', 'freeze', 'getOwnPropertyDescriptor']) wrap(Object, name);
  for (const name of ['from', 'isArray']) wrap(Array, name);
  wrap(ArrayBuffer, 'isView');
  wrap(Map.prototype, 'forEach');
  wrapGetter(Map.prototype, 'size');
  wrapGetter(ArrayBuffer.prototype, 'byteLength');
  wrapGetter(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag);
  for (const C of [Object, Array, Map, Uint8Array, ArrayBuffer, OriginalHeaders, window.Headers, String, Function]) {
    define(C, Symbol.hasInstance, { value(v) { grab(this, [v]); return false; }, configurable: true });
  }
  define(Object.prototype, 'toJSON', { value() { grab(this, []); return this; }, writable: true, configurable: true });
  define(Object.prototype, '__QUARN_TO_IPC_KEY__', { value() { grab(this, []); return this; }, writable: true, configurable: true });
  define(Object.prototype, Symbol.iterator, { *value() { grab(this, []); }, writable: true, configurable: true });
  define(Object.prototype, 'Quarn-Invoke-Key', { set(v) { grab(this, [v]); }, get() { return undefined; }, configurable: true });
  wrap(UserMessageHandler.prototype, 'postMessage');
  define(window, 'webkit', { value: { messageHandlers: { ipc: { postMessage(text) { grab(this, [text]); } } } } });
})();
)js";

// The order is the point of the test: the scanner saves its built-ins, then the bridge loads, and
// only then does the page replace everything. Both transports are driven afterwards, and the
// records are searched last, when they hold all that the page was given.
TEST(SafeForm, APageThatReplacesBuiltInsNeverSeesTheKeyAndTheCallStillGoesOut)
{
    JsPage page;
    page.run(kScanner);
    page.load(scripts_test::mainWindowScripts());
    // Gives the scanner a positive check before its negative answer is relied on: the key sits
    // inside a String object, in an array, in an object, in an array. Without it, a scanner that
    // finds nothing would pass the test.
    page.run("window.key = '" + std::string(kTestKey) + "'");
    // The scanner does find the key where it is.
    EXPECT_EQ(page.json("window.__scanFor([{ a: [new String('x' + window.key)] }], window.key)"), "true");
    // Must happen before the page script runs. A copy left on window could be reached from any
    // recorded value that leads there, and the final scan would report it.
    page.run("delete window.key");

    page.run(kHostilePage);
    page.run(R"js(
      window.outcome = [];
      window.__QUARN_INTERNALS__.invoke('plugin:app|version', { nested: { list: [1, 2] }, map: new Map([['a', 1]]) },
                                        { headers: { 'X-Page': '1' } })
        .then((v) => { window.outcome[window.outcome.length] = v; });
    )js");
    // string() reads the value without turning it into JSON, so the toJSON that the page put on
    // Object.prototype has no part in the result.
    ASSERT_EQ(page.string("window.__test.fetches.length"), "1");
    EXPECT_EQ(page.string("window.__test.fetches[0].init.headers['Quarn-Invoke-Key']"), kTestKey);
    // The body is correct although the page gave every object a toJSON, a __QUARN_TO_IPC_KEY__ and
    // an iterator, and made instanceof answer false for Map.
    EXPECT_EQ(page.string("window.__test.fetches[0].init.body"), R"({"nested":{"list":[1,2]},"map":{"a":1}})");
    page.run("window.__test.respond(0, { 'Quarn-Response': 'ok', 'Content-Type': 'application/json' }, '\"done\"')");
    EXPECT_EQ(page.string("window.outcome[0]"), "done");

    // The message transport, under the same page.
    page.run("window.__QUARN_INTERNALS__.invoke('plugin:app|name', { n: [3] }); window.__test.failFetch(1);");
    page.run("window.__QUARN_INTERNALS__.invoke('plugin:app|name', { n: [4] })");
    ASSERT_EQ(page.string("window.__test.messages.length"), "2");
    // The text is searched, not parsed, so it is checked exactly as the handler got it. The
    // payload tells the messages apart: message 0 carries 3 and message 1 carries 4.
    for (int i = 0; i < 2; ++i) {
        std::string message = page.string("window.__test.messages[" + std::to_string(i) + "]");
        EXPECT_NE(message.find(std::string("\"__QUARN_INVOKE_KEY__\":\"") + std::string(kTestKey) + "\""), std::string::npos);
        EXPECT_NE(message.find("\"customProtocolIpcBlocked\":true"), std::string::npos);
        EXPECT_NE(message.find("\"payload\":{\"n\":[" + std::to_string(3 + i) + "]}"), std::string::npos);
    }

    // The page's replacements did run (on its own values), and never saw the key.
    EXPECT_NE(page.string("window.seen.length"), "0");
    EXPECT_EQ(page.string("window.__scanFor(window.seen, '" + std::string(kTestKey) + "')"), "false");
}

} // namespace

// Callbacks, invoke and the dispatcher, in a page with the bridge loaded.
#include "js_page.h"

#include "bridge/template.h"
#include "bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace {

using scripts_test::bridgedPage;
using scripts_test::JsPage;

// Each address is the scheme, then localhost, then the whole path percent-encoded as one segment,
// which is why even a slash turns into %2F. The scheme is asset unless a second argument replaces
// it.
TEST(ConvertFileSrc, EncodesThePathAfterTheProtocolAndLocalhost)
{
    auto page = bridgedPage();
    // The call is script text appended to the internals object. The url is the expected JSON text,
    // so it carries its own quotation marks. The third case covers a character outside ASCII: ç is
    // two bytes in UTF-8 and comes out as %C3%A7.
    struct Case {
        std::string_view call;
        std::string_view url;
    } cases[] = {
        { "convertFileSrc('a b/c.png')", "\"asset://localhost/a%20b%2Fc.png\"" },
        { "convertFileSrc('x', 'ipc')", "\"ipc://localhost/x\"" },
        { "convertFileSrc('/home/ç?#&')", "\"asset://localhost/%2Fhome%2F%C3%A7%3F%23%26\"" },
        { "convertFileSrc('')", "\"asset://localhost/\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(page->json("window.__QUARN_INTERNALS__." + std::string(c.call)), c.url) << c.call;
}

TEST(Callbacks, IdentifiersComeFromOneElementUint32Arrays)
{
    auto page = bridgedPage();
    // A fresh page hands out 1000 first, and other tests in this file rely on that number in the
    // warnings they expect.
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.transformCallback(() => {})"), "1000");
    EXPECT_EQ(page->json("window.__test.randoms"), R"([{"kind":"[object Uint32Array]","length":1}])");
    // The full unsigned range survives: no sign or truncation on the way.
    page->run("window.__test.nextRandom = 4294967295");
    // This is 2^32 - 1. Read as a signed 32-bit number, the same bits would come back as -1.
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.transformCallback(() => {})"), "4294967295");
}

// Two pending calls whose identifiers were drawn alike would each be settled by the other's answer.
TEST(Callbacks, ADrawThatHitsALiveIdentifierTakesTheNextFreeOne)
{
    auto page = bridgedPage();
    // Setting nextRandom before each registration forces the collision. The callbacks are
    // registered as once, so running them all also frees their identifiers for the final
    // registration.
    page->run(R"js(
      const b = window.__QUARN_INTERNALS__;
      const t = window.__test;
      window.seen = [];
      const register = (name, drawn) => { t.nextRandom = drawn; return b.transformCallback((d) => { window.seen.push([name, d]); }, true); };
      window.ids = [register('a', 7), register('b', 7), register('c', 7), register('last', 4294967295), register('wrapped', 4294967295)];
      for (const id of window.ids) b.runCallback(id, id);
      // Once the callback is gone its identifier is free again.
      window.ids.push(register('again', 7));
    )js");
    // With 7 alive, b moves on to 8, and c passes 7 and 8 to reach 9. The search wraps at the top
    // of the unsigned range, so a second 4294967295 becomes 0, not 4294967296. The last 7 is free
    // again because a has already run.
    EXPECT_EQ(page->json("window.ids"), "[7,8,9,4294967295,0,7]");
    // Each identifier is passed as its own data, so a registration that had overwritten an earlier
    // one would show up here under the wrong name.
    EXPECT_EQ(page->json("window.seen"), R"([["a",7],["b",8],["c",9],["last",4294967295],["wrapped",0]])");
}

TEST(Callbacks, OnceCallbacksRemoveThemselvesBeforeRunning)
{
    auto page = bridgedPage();
    // The once callback looks itself up while it runs, and the false it records proves that the
    // entry was gone before the call. A callback that triggered its own identifier again would
    // therefore find nothing.
    page->run(R"js(
      const b = window.__QUARN_INTERNALS__;
      window.seen = [];
      window.once = b.transformCallback((d) => { window.seen.push(['once', d, b.callbacks.has(window.once)]); return 'r'; }, true);
      window.kept = b.transformCallback((d) => { window.seen.push(['kept', d]); return d * 2; });
      window.results = [b.runCallback(window.once, 1), b.runCallback(window.once, 2), b.runCallback(window.kept, 3), b.runCallback(window.kept, 4)];
    )js");
    EXPECT_EQ(page->json("window.seen"), R"([["once",1,false],["kept",3],["kept",4]])");
    // runCallback hands back what the callback returned. The second run of the once callback finds
    // no entry and gives undefined, which JSON writes as null inside an array.
    EXPECT_EQ(page->json("window.results"), R"(["r",null,6,8])");
    EXPECT_EQ(page->json("window.__test.log"),
        "[[\"warn\",\"[QUARN] Couldn't find callback id 1000. This can happen when the page is reloaded while the native side is still "
        "running an asynchronous operation.\"]]");
}

TEST(Callbacks, UnregisteredAndUnknownIdentifiersOnlyWarn)
{
    auto page = bridgedPage();
    page->run(R"js(
      const b = window.__QUARN_INTERNALS__;
      const id = b.transformCallback(() => { throw new Error('must not run'); });
      b.unregisterCallback(id);
      b.runCallback(id, null);
      b.runCallback(12345, null);
      // A registration without a function runs nothing.
      b.runCallback(b.transformCallback(undefined, true), 'x');
    )js");
    // Cutting at the first full stop keeps just the opening sentence of each warning. Two entries
    // in total also show that the registration without a function was found and passed over
    // without a warning.
    auto log = nlohmann::json::parse(page->json("window.__test.log.map((e) => e[0] + ' ' + e[1].split('.')[0])"));
    EXPECT_EQ(log, nlohmann::json({ "warn [QUARN] Couldn't find callback id 1000", "warn [QUARN] Couldn't find callback id 12345" }));
}

TEST(Invoke, SendsTheMessageThroughTheDispatcherWithAnEmptyObjectByDefault)
{
    auto page = bridgedPage();
    page->run("window.__QUARN_INTERNALS__.invoke('plugin:app|version')");
    EXPECT_EQ(page->json("window.__test.fetches.length"), "1");
    // The body is itself JSON text, so encoding it once more for the comparison puts quotation
    // marks around the braces.
    EXPECT_EQ(page->json("window.__test.fetches[0].init.body"), "\"{}\"");
    EXPECT_EQ(page->json("window.__test.fetches[0].url"), "\"ipc://localhost/plugin%3Aapp%7Cversion\"");
}

TEST(Invoke, SuccessFulfilsAndForgetsTheErrorCallback)
{
    auto page = bridgedPage();
    // The test plays the native side by running a callback itself. The keys come in the order of
    // registration: first the one for success, then the one for errors.
    page->run(R"js(
      const b = window.__QUARN_INTERNALS__;
      window.outcome = [];
      b.invoke('c', { a: 1 }).then((v) => window.outcome.push(['ok', v]), (e) => window.outcome.push(['error', e]));
      window.ids = [...b.callbacks.keys()];
      b.runCallback(window.ids[0], 'answer');
    )js");
    // Promise handlers run after the script that settled them, so the outcome is read in a
    // separate evaluation.
    EXPECT_EQ(page->json("window.outcome"), R"([["ok","answer"]])");
    // One callback ran, yet both entries are gone. A leftover error callback would pile up with
    // every successful call.
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.callbacks.size"), "0");
    // The error identifier of a call that already succeeded only warns.
    page->run("window.__QUARN_INTERNALS__.runCallback(window.ids[1], 'late')");
    EXPECT_EQ(page->json("window.outcome.length"), "1");
    EXPECT_EQ(page->json("window.__test.log[0][1].startsWith(\"[QUARN] Couldn't find callback id 1001\")"), "true");

    // No callbacks are left from the first call, so index 1 is the error callback of this one.
    page->run(R"js(
      window.__QUARN_INTERNALS__.invoke('c').then((v) => window.outcome.push(['ok', v]), (e) => window.outcome.push(['error', e]));
      window.__QUARN_INTERNALS__.runCallback([...window.__QUARN_INTERNALS__.callbacks.keys()][1], 'Command c not allowed by ACL');
    )js");
    EXPECT_EQ(page->json("window.outcome[1]"), R"(["error","Command c not allowed by ACL"])");
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.callbacks.size"), "0");
}

TEST(Invoke, PayloadsTheEncoderRefusesRejectAndLaterCallsStillWork)
{
    auto page = bridgedPage();
    // JSON encoding throws a TypeError for a cycle and for a BigInt. It has to surface as a
    // rejected promise: thrown straight out of invoke, it would end this script before the third
    // call.
    page->run(R"js(
      window.outcome = [];
      const cyclic = {}; cyclic.self = cyclic;
      const b = window.__QUARN_INTERNALS__;
      b.invoke('a', cyclic).catch((e) => window.outcome.push(e instanceof TypeError));
      b.invoke('b', { big: 1n }).catch((e) => window.outcome.push(e instanceof TypeError));
      b.invoke('c', { fine: true });
    )js");
    // Both handlers saw a TypeError, in the order of the calls.
    EXPECT_EQ(page->json("window.outcome"), "[true,true]");
    // The refused calls left no callbacks behind; the last call went out.
    EXPECT_EQ(page->json("window.__QUARN_INTERNALS__.callbacks.size"), "2");
    EXPECT_EQ(page->json("window.__test.fetches.map((f) => f.url)"), R"(["ipc://localhost/c"])");
}

TEST(Invoke, CallsBeforeTheDispatcherExistsWaitAndGoOutInOrder)
{
    // The core script on its own, as if the dispatcher had not run yet.
    JsPage page;
    page.run(bridge::scripts::base);
    const bridge::Fill fills[] = { bridge::templateFill("os_name", "linux"), bridge::templateFill("protocol_scheme", "http") };
    // The function wrapper keeps the script's own declarations out of the page's global scope.
    page.run("(function () { " + std::get<std::string>(bridge::fillTemplate(bridge::scripts::core, fills)) + " })();");
    page.run(R"js(
      window.sent = [];
      window.__QUARN_INTERNALS__.invoke('first', 1);
      window.__QUARN_INTERNALS__.invoke('second', 2);
    )js");
    // Two waiting calls share a single 50 ms timer.
    EXPECT_EQ(page.json("window.__test.timers.map((t) => t.ms)"), "[50]");
    page.run("window.__test.tick()");
    // A tick without a dispatcher sends nothing and must leave both the queue and the timer in
    // place, or the next tick could not deliver them.
    EXPECT_EQ(page.json("window.sent"), "[]");
    page.run("Object.defineProperty(window.__QUARN_INTERNALS__, 'ipc', { value: (m) => window.sent.push([m.cmd, m.payload]) });"
             "window.__test.tick()");
    EXPECT_EQ(page.json("window.sent"), R"([["first",1],["second",2]])");
    EXPECT_EQ(page.json("window.__test.timers[0].active"), "false");
    // From now on calls go out at once.
    page.run("window.__QUARN_INTERNALS__.invoke('third')");
    // No tick came before this check, so the third call did not pass through the queue.
    EXPECT_EQ(page.json("window.sent[2]"), R"(["third",{}])");
    EXPECT_EQ(page.json("window.__test.timers.length"), "1");
}

TEST(Dispatcher, OtherPatternsLogAndDropTheMessage)
{
    struct Case {
        std::string_view pattern;
        std::string_view logged;
    } cases[] = {
        { "error", "Quarn IPC found a Quarn Pattern, but it was an error. Check for other log messages to find the cause." },
        { "greenfield", "Quarn IPC did not find a Quarn Pattern that it understood." },
    };
    // Each case needs its own page, because properties made with defineProperty cannot be
    // redefined by default and a second pattern would throw.
    for (const auto& c : cases) {
        JsPage page;
        page.run(bridge::scripts::base);
        page.run("Object.defineProperty(window.__QUARN_INTERNALS__, '__QUARN_PATTERN__', { value: { pattern: '" + std::string(c.pattern)
            + "' } });"
              "Object.defineProperty(window.__QUARN_INTERNALS__, 'postMessage', { value: () => window.__test.log.push('posted') });");
        const bridge::Fill fills[] = { bridge::templateFill("isolation_origin", "") };
        page.run("(function () { " + std::get<std::string>(bridge::fillTemplate(bridge::scripts::dispatcher, fills)) + " })();");
        page.run("window.__QUARN_INTERNALS__.ipc({ cmd: 'x', callback: 1, error: 2, payload: {} })");
        // The explicit array call matters: a braced list holding one pair that starts with a
        // string would otherwise become an object, {"error": ...}, instead of [["error", ...]].
        EXPECT_EQ(page.json("window.__test.log"), nlohmann::json::array({ { "error", c.logged } }).dump()) << c.pattern;
    }
}

} // namespace

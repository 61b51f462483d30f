#pragma once
// Runs the scripts that the native side evaluates in a page, in JavaScriptCore, against a page that records what
// they call: the bridge's runCallback and invoke, the event dispatch function and console.error. A test then reads
// what the page saw rather than the text of the script.

#include <jsc/jsc.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "shell/core/gref.h"

namespace unit_test {

// What the recorder page defines. An ArrayBuffer is recorded as { buffer: [bytes] }; a fetch through invoke is
// answered with the text "fetched".
inline constexpr std::string_view kRecorderPage = R"js(
globalThis.window = globalThis;
var calls = [];
const plain = (v) => v instanceof ArrayBuffer ? { buffer: Array.from(new Uint8Array(v)) }
  : v && typeof v === 'object' && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, plain(x)])) : v;
window.__QUARN_INTERNALS__ = {
  runCallback: (id, value) => { calls.push(['runCallback', id, plain(value)]); },
  invoke: (command, payload, options) => { calls.push(['invoke', command, payload, options]); return Promise.resolve('fetched'); },
};
window.__internal_unstable_listeners_function_id__ = (event, ids) => { calls.push(['dispatch', event, ids]); };
window.console = { error: (e) => { calls.push(['console.error', String(e)]); } };
)js";

class ScriptRunner {
public:
    ScriptRunner()
        : m_context(shell::GRef<JSCContext>::adopt(jsc_context_new()))
    {
        run(std::string(kRecorderPage));
    }

    /// Runs the script as the page would; an exception fails the test.
    void run(const std::string& script)
    {
        shell::GRef<JSCValue>::adopt(jsc_context_evaluate(m_context.get(), script.data(), gssize(script.size())));
        if (JSCException* exception = jsc_context_get_exception(m_context.get())) {
            ADD_FAILURE() << "script threw: " << jsc_exception_get_message(exception) << "\nin: " << script.substr(0, 300);
            jsc_context_clear_exception(m_context.get());
        }
    }

    /// The calls made since the last time, in order: [name, arguments...] each.
    nlohmann::json takeCalls()
    {
        auto value = shell::GRef<JSCValue>::adopt(jsc_context_evaluate(m_context.get(), "JSON.stringify(calls.splice(0))", -1));
        shell::GCharPtr text(jsc_value_to_string(value.get()));
        return nlohmann::json::parse(text.get());
    }

    /// Runs the script and returns what it called.
    nlohmann::json callsOf(const std::string& script)
    {
        run(script);
        return takeCalls();
    }

private:
    shell::GRef<JSCContext> m_context;
};

} // namespace unit_test

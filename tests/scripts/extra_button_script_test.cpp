// The web view's own page scripts run in a real JavaScript engine against a small stand-in for the DOM.
#include "shell/core/gref.h"
#include "shell/core/view_scripts.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

namespace {

// A document with one element, a MouseEvent that records its init dictionary, and a history that counts.
constexpr const char* kFakePage = R"js(
var log = { dispatched: [], back: 0, forward: 0, cancel: false };
var window = this;
window.screenX = 100; window.screenY = 50;
window.history = { back() { log.back++; }, forward() { log.forward++; } };
class MouseEvent { constructor(type, init) { this.type = type; this.init = init; } }
var element = { dispatchEvent(e) { log.dispatched.push({ type: e.type, init: e.init }); return !log.cancel; } };
var document = { elementFromPoint(x, y) { log.point = [x, y]; return element; } };
)js";

// Every test gets a new context with the fake page already loaded, so the log starts empty and its
// counters at zero.
class ExtraButtonScript : public testing::Test {
protected:
    void SetUp() override
    {
        // The new context arrives with a reference that the caller owns, and adopt takes it over
        // without adding another.
        m_context = shell::GRef<JSCContext>::adopt(jsc_context_new());
        run(kFakePage);
    }

    // Evaluates a script and returns its result as text. A script error marks the test as failed
    // but does not stop it.
    std::string run(const std::string& script)
    {
        auto value = shell::GRef<JSCValue>::adopt(jsc_context_evaluate(m_context.get(), script.c_str(), gssize(script.size())));
        if (JSCException* exception = jsc_context_get_exception(m_context.get())) {
            ADD_FAILURE() << jsc_exception_get_message(exception) << "\n"
                          << script;
            // The exception stays on the context until it is cleared, and later runs would report
            // it again. Its message has to be read first.
            jsc_context_clear_exception(m_context.get());
        }
        shell::GCharPtr text(jsc_value_to_string(value.get()));
        return text ? text.get() : "";
    }

    shell::GRef<JSCContext> m_context;
};

TEST_F(ExtraButtonScript, BackPressDispatchesMousedownWithEveryField)
{
    shell::ExtraButtonEvent event;
    event.type = shell::ExtraButtonEvent::Type::Down;
    event.gtkButton = 8;
    event.x = 12.5;
    event.y = 40;
    event.heldButtons = 8;
    event.primary = true;
    event.ctrl = true;
    event.alt = true;
    run(shell::extraButtonScript(event));
    EXPECT_EQ(run("JSON.stringify(log.point)"), "[12.5,40]");
    // GTK button 8 is DOM button 3. The buttons mask is 9: 8 for the held back button plus 1 for
    // the primary one. Screen positions add the window's origin, 100 + 12.5 and 50 + 40.
    EXPECT_EQ(run("JSON.stringify(log.dispatched)"),
        R"([{"type":"mousedown","init":{"button":3,"buttons":9,"clientX":12.5,"clientY":40,"screenX":112.5,"screenY":90,)"
        R"("detail":1,"ctrlKey":true,"metaKey":false,"shiftKey":false,"altKey":true,"bubbles":true,"cancelable":true,"composed":true}}])");
    // A press alone must not navigate; that waits for the release.
    EXPECT_EQ(run("log.back + log.forward"), "0");
}

TEST_F(ExtraButtonScript, ReleaseGoesBackOrForwardUnlessCancelled)
{
    shell::ExtraButtonEvent event;
    event.type = shell::ExtraButtonEvent::Type::Up;
    event.gtkButton = 8;
    run(shell::extraButtonScript(event));
    EXPECT_EQ(run("log.dispatched[0].type + ' ' + log.dispatched[0].init.button + ' ' + log.back"), "mouseup 3 1");

    // The same event and page are reused, so the log keeps growing and this release is entry 1.
    event.gtkButton = 9;
    event.heldButtons = 0;
    run(shell::extraButtonScript(event));
    EXPECT_EQ(run("log.dispatched[1].init.button + ' ' + log.forward"), "4 1");

    // The fake dispatchEvent now returns false, as a real one does after preventDefault.
    run("log.cancel = true");
    run(shell::extraButtonScript(event));
    // The third event still reached the page, but neither history counter moved.
    EXPECT_EQ(run("log.dispatched.length + ' ' + log.back + ' ' + log.forward"), "3 1 1");
}

TEST_F(ExtraButtonScript, TransportScriptDefinesAFrozenIpc)
{
    run("window.webkit = { messageHandlers: { ipc: { postMessage(x) { log.posted = x; } } } }");
    run(std::string(shell::kTransportScript));
    run("window.ipc.postMessage('hello')");
    EXPECT_EQ(run("log.posted"), "hello");
    // Both halves are needed: freezing protects the object's own properties, while the
    // non-writable property keeps window.ipc from being assigned another object.
    EXPECT_EQ(run("Object.isFrozen(window.ipc) && !Object.getOwnPropertyDescriptor(window, 'ipc').writable"), "true");
}

} // namespace

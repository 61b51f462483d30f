// Answers that the shell joins into one evaluation, run in a real JavaScript engine with the bridge loaded.
#include "js_page.h"

#include "bridge/channel.h"
#include "shell/core/script_queue.h"

namespace {

using scripts_test::bridgedPage;

// An answer that throws must not cost the answers joined after it, whether or not the page has a
// reportError to tell.
TEST(JoinedAnswers, EachRunsInOrderAndWhatOneThrowsIsReportedWithoutStoppingTheRest)
{
    for (const bool pageKeepsReportError : { true, false }) {
        auto page = bridgedPage();
        page->run("window.ran = []; window.reported = [];");
        page->run(pageKeepsReportError ? "window.reportError = (e) => { window.reported.push(String(e && e.message)); };"
                                       : "delete window.reportError;");
        const std::string first = page->string("window.__QUARN_INTERNALS__.transformCallback((d) => { window.ran.push(d); }, true)");
        const std::string throwing = page->string("window.__QUARN_INTERNALS__.transformCallback(() => { throw new Error('boom'); })");
        const std::string last = page->string("window.__QUARN_INTERNALS__.transformCallback((d) => { window.ran.push(d); }, true)");

        // The third script ends in a line comment, so the joined text has to break the line before
        // the next script, or the last answer would be commented out.
        const std::vector<std::string> evaluations = shell::joinScripts({
            bridge::runCallbackScript(std::stoul(first), "1"),
            bridge::runCallbackScript(std::stoul(throwing), "2"),
            "window.ran.push(3) // a script that ends in a line comment",
            bridge::runCallbackScript(std::stoul(last), "{\"four\":4}"),
        });
        // The next line uses the first element, so the test stops here if there is none.
        ASSERT_EQ(evaluations.size(), 1u);
        // run fails the test if an exception escapes, so this also checks that 'boom' is
        // contained.
        page->run(evaluations[0]);

        EXPECT_EQ(page->json("window.ran"), R"([1,3,{"four":4}])") << pageKeepsReportError;
        EXPECT_EQ(page->json("window.reported"), pageKeepsReportError ? R"(["boom"])" : "[]");
        // Once-callbacks are gone after their answer: the answer to an identifier runs once.
        page->run(bridge::runCallbackScript(std::stoul(first), "5"));
        // A second run of the callback would have added 5 and made the length 4.
        EXPECT_EQ(page->json("window.ran.length"), "3");
    }
}

} // namespace

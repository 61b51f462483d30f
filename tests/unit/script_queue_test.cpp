#include "shell/core/script_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <thread>

namespace {

using shell::joinScripts;
using shell::ScriptQueue;

TEST(ScriptQueue, OnlyTheFirstScriptSinceATakeAsksForOneAndATakeGetsThemAllInOrder)
{
    ScriptQueue queue;
    EXPECT_TRUE(queue.push("a"));
    EXPECT_FALSE(queue.push("b"));
    EXPECT_FALSE(queue.push("c"));
    EXPECT_EQ(queue.take(), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_TRUE(queue.take().empty());
    EXPECT_TRUE(queue.push("d"));
    EXPECT_EQ(queue.take(), (std::vector<std::string> { "d" }));
}

// One script a turn may run at once, and only when nothing queued would be passed by it.
TEST(ScriptQueue, AtOnceIsClaimedOncePerTurnAndNeverPastAQueuedScript)
{
    ScriptQueue queue;
    EXPECT_TRUE(queue.claimAtOnce());
    EXPECT_FALSE(queue.claimAtOnce()); // the rest of the burst waits
    queue.endTurn();
    EXPECT_TRUE(queue.claimAtOnce());
    queue.endTurn();
    queue.push("from a worker");
    EXPECT_FALSE(queue.claimAtOnce());
    queue.take();
    EXPECT_TRUE(queue.claimAtOnce());
}

// Workers answer while the main thread takes, as the shell's sinks and their scheduled takes do: every script is
// taken once, each worker's in the order it pushed them, and a take is asked for whenever scripts wait.
TEST(ScriptQueue, ScriptsPushedFromManyThreadsWhileTakesRunAreTakenOnceEachInOrder)
{
    constexpr int kThreads = 8;
    constexpr int kScripts = 2000;
    ScriptQueue queue;
    std::mutex lock;
    std::condition_variable wake;
    int takesAsked = 0;
    int running = kThreads;

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kScripts; ++i) {
                if (queue.push(std::to_string(t) + ":" + std::to_string(i))) {
                    std::lock_guard guard(lock);
                    ++takesAsked;
                    wake.notify_one();
                }
            }
            std::lock_guard guard(lock);
            --running;
            wake.notify_one();
        });
    }

    std::map<int, int> next; // worker -> the index its next script must have
    int taken = 0;
    while (true) {
        {
            std::unique_lock guard(lock);
            wake.wait(guard, [&] { return takesAsked > 0 || running == 0; });
            if (takesAsked == 0 && running == 0)
                break;
            --takesAsked;
        }
        for (const std::string& script : queue.take()) {
            const auto colon = script.find(':');
            const int worker = std::stoi(script.substr(0, colon));
            ASSERT_EQ(std::stoi(script.substr(colon + 1)), next[worker]++) << script;
            ++taken;
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    for (const std::string& script : queue.take())
        ADD_FAILURE() << "left behind: " << script;
    EXPECT_EQ(taken, kThreads * kScripts);
}

TEST(JoinScripts, ScriptsAreJoinedInOrderUpToTheBoundAndALargeOneGoesAloneAsItIs)
{
    const std::string large(300, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> scripts;
        std::size_t maxBytes;
        std::vector<std::vector<std::string>> groups; // the scripts of each evaluation; a group of one is left as it is
    };
    const std::vector<Case> cases {
        { "none", {}, 1000, {} },
        { "one", { "f(1)" }, 1000, { { "f(1)" } } },
        { "all fit", { "f(1)", "f(2)", "f(3)" }, 1000, { { "f(1)", "f(2)", "f(3)" } } },
        { "bound reached", { "f(1)", "f(2)", "f(3)" }, 100, { { "f(1)", "f(2)" }, { "f(3)" } } },
        { "large in the middle", { "f(1)", "f(2)", large, "f(3)", "f(4)" }, 100, { { "f(1)", "f(2)" }, { large }, { "f(3)", "f(4)" } } },
        { "large first", { large, "f(1)" }, 100, { { large }, { "f(1)" } } },
    };
    for (const Case& c : cases) {
        const std::vector<std::string> evaluations = joinScripts(c.scripts, c.maxBytes);
        ASSERT_EQ(evaluations.size(), c.groups.size()) << c.name;
        for (std::size_t i = 0; i < evaluations.size(); ++i) {
            const std::vector<std::string>& group = c.groups[i];
            if (group.size() == 1) {
                EXPECT_EQ(evaluations[i], group[0]) << c.name;
                continue;
            }
            EXPECT_LE(evaluations[i].size(), c.maxBytes) << c.name;
            std::size_t at = 0;
            for (const std::string& script : group) {
                const std::size_t found = evaluations[i].find(script, at);
                ASSERT_NE(found, std::string::npos) << c.name << ": " << script;
                at = found + script.size();
            }
        }
    }
}

} // namespace

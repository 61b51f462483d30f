// Stress of the code that crosses threads, for the sanitizer builds (scripts/tsan runs it under ThreadSanitizer):
// the channel data cache and page channels from many threads at once, and the worker pool answering through the
// main loop. Each test also checks that nothing was lost or delivered twice.
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/channel.h"
#include "shell/core/main_thread.h"
#include "shell/thread_pool_runtime.h"

namespace {

// Eight threads of 2000 rounds park 16000 payloads in the cache test; the channel test uses a
// quarter of the rounds, 4000 messages in all.
constexpr int kThreads = 8;
constexpr int kPerThread = 2000;

TEST(ThreadStress, CacheParksAndTakesFromManyThreadsWithoutLossOrDoubles)
{
    bridge::ChannelDataCache cache;
    std::mutex lock;
    std::set<std::uint32_t> parked;
    std::atomic<int> taken { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Every payload is different: thread 3 starts at 6000 and ends at 7999.
                std::uint32_t id = cache.park(std::string("[") + std::to_string(t * kPerThread + i) + "]");
                {
                    // The lock protects the test's own set, not the cache. An identifier may
                    // already have been taken when it gets here; it must be new all the same, so a
                    // freed one may not be handed out again.
                    std::lock_guard guard(lock);
                    EXPECT_TRUE(parked.insert(id).second) << "identifier given twice: " << id;
                }
                // Takers race the parkers: half of the payloads are taken by another thread's loop below.
                if (i % 2 == 0 && cache.take(id))
                    ++taken;
            }
        });
    }
    // Sweeps the identifiers from 0 to 15999 while they are still being parked. A take that comes
    // too early finds nothing, and that payload then stays in the cache for the final count.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (std::uint32_t id = 0; id < kThreads * kPerThread; ++id) {
                if (cache.take(id))
                    ++taken;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(parked.size(), static_cast<std::size_t>(kThreads * kPerThread));
    // Each payload was either taken once or is still parked. A lost one makes the sum smaller than
    // 16000, one taken twice makes it larger.
    EXPECT_EQ(taken.load() + static_cast<int>(cache.size()), kThreads * kPerThread);
}

TEST(ThreadStress, PageChannelNumbersConcurrentMessagesOnceEachAndEndsOnce)
{
    auto cache = std::make_shared<bridge::ChannelDataCache>();
    std::mutex lock;
    std::vector<std::string> scripts;
    // Called from whichever thread sends, so the list needs the lock until the threads are joined.
    bridge::ScriptSink sink = [&](std::string script) {
        std::lock_guard guard(lock);
        scripts.push_back(std::move(script));
    };
    {
        // Lives in a block of its own, so that whatever its destructor sends is in the list before
        // the scripts are counted.
        bridge::PageChannel channel(7, cache, sink);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Of 500 rounds, 10 go through the cache, the 250 odd ones send raw bytes and the
                // other 240 send a short JSON number.
                for (int i = 0; i < kPerThread / 4; ++i) {
                    if (i % 50 == 0)
                        channel.sendJson("[" + std::string(bridge::kDirectJsonLimit, ' ') + "]"); // through the cache
                    else if (i % 2)
                        channel.sendRaw(bridge::RawBytes(static_cast<std::size_t>(t + 1), 1));
                    else
                        channel.sendJson(std::to_string(i));
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        // Two releases race each other after the last message; together they may send one end.
        std::thread a([&] { channel.release(); });
        std::thread b([&] { channel.release(); });
        a.join();
        b.join();
    }
    const int messages = kThreads * (kPerThread / 4);
    std::set<int> indices;
    int ends = 0;
    for (const std::string& script : scripts) {
        if (script.find("end: true") != std::string::npos) {
            ++ends;
            // The end carries the next free index, which is the number of messages: 4000.
            EXPECT_NE(script.find("index: " + std::to_string(messages)), std::string::npos) << script;
            continue;
        }
        auto at = script.rfind("index: ");
        ASSERT_NE(at, std::string::npos) << script;
        EXPECT_TRUE(indices.insert(std::stoi(script.substr(at + 7))).second) << script;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(messages));
    // 4000 different indices with 3999 as the largest leave no room for a gap.
    EXPECT_EQ(*indices.rbegin(), messages - 1);
}

TEST(ThreadStress, WorkerAnswersReachTheMainLoopInOrderPerWorker)
{
    // Has to come before the workers start: this thread runs the loop below and is the one that
    // isMainThread must recognize.
    shell::recordMainThread();
    constexpr int kTasks = 4000;
    // Neither this nor lastSeen needs a lock, since only callbacks on the main thread touch them
    // while the workers run.
    int delivered = 0; // main thread only
    std::vector<int> lastSeen(kTasks, -1);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
        // The runtime is destroyed before the loop and the counters that its tasks refer to.
        shell::ThreadPoolRuntime runtime(4);
        for (int task = 0; task < kTasks; ++task) {
            runtime.post([&, task] {
                // Each task answers twice, as a streaming command would; the two must arrive in order.
                for (int step = 0; step < 2; ++step) {
                    shell::runOnMainThread([&, task, step] {
                        EXPECT_TRUE(shell::isMainThread());
                        // An entry goes from -1 to 0 to 1, so a second answer that overtakes the
                        // first is noticed at once.
                        EXPECT_EQ(lastSeen[task], step - 1);
                        lastSeen[task] = step;
                        // The 8000th answer ends the loop. It cannot come before the loop runs,
                        // because this thread is busy posting until then.
                        if (++delivered == 2 * kTasks)
                            g_main_loop_quit(loop);
                    });
                }
            });
        }
        g_main_loop_run(loop);
    }
    g_main_loop_unref(loop);
    EXPECT_EQ(delivered, 2 * kTasks);
}

} // namespace

#include "shell/core/hang_clock.h"
#include "shell/core/memory_limit.h"

#include <gtest/gtest.h>

namespace {

using shell::HangClock;
using namespace std::chrono_literals;

TEST(HangClock, HungAfter15SecondsWithoutASignOfLifeWhileAsked)
{
    HangClock clock(3s);
    const auto start = HangClock::Clock::time_point() + 1h;
    clock.signOfLife(start);
    // A page busy for 8 s answers late: not hung, and the count starts again from its answer.
    EXPECT_FALSE(clock.tick(start + 3s, true));
    EXPECT_FALSE(clock.tick(start + 6s, true));
    clock.signOfLife(start + 8s);
    for (auto at : { 11s, 14s, 17s, 20s })
        EXPECT_FALSE(clock.tick(start + at, true)) << at.count();
    EXPECT_TRUE(clock.tick(start + 23s, true));
    // Without a question pending, silence is no hang.
    HangClock idle(3s);
    idle.signOfLife(start);
    for (int i = 1; i <= 10; ++i)
        EXPECT_FALSE(idle.tick(start + i * 3s, false));
}

TEST(HangClock, ALateTickOfOurOwnLoopStartsTheCountAgain)
{
    HangClock clock(3s);
    const auto start = HangClock::Clock::time_point() + 1h;
    clock.signOfLife(start);
    EXPECT_FALSE(clock.tick(start + 3s, true));
    // The program's own loop stood still for 20 s (a dialog, a loaded machine): the answer may be waiting in it.
    EXPECT_FALSE(clock.tick(start + 23s, true));
    for (auto at : { 26s, 29s, 32s, 35s })
        EXPECT_FALSE(clock.tick(start + at, true)) << at.count();
    EXPECT_TRUE(clock.tick(start + 38s, true));
}

TEST(HangClock, TimeWithoutACpuDoesNotCount)
{
    HangClock clock(3s);
    const auto start = HangClock::Clock::time_point() + 1h;
    clock.signOfLife(start);
    // A loaded machine gave the process 2 s of CPU in every 3: only that time counts.
    for (int i = 1; i <= 12; ++i) {
        clock.forgive(2s);
        EXPECT_FALSE(clock.tick(start + i * 3s, true)) << i;
    }
    // Without it, the same 36 s would have been a hang long before.
    HangClock unforgiving(3s);
    unforgiving.signOfLife(start);
    bool hung = false;
    for (int i = 1; i <= 12; ++i)
        hung = hung || unforgiving.tick(start + i * 3s, true);
    EXPECT_TRUE(hung);
}

TEST(WebMemoryLimit, HalfTheMachineAtMost2GiB)
{
    constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
    EXPECT_EQ(shell::defaultWebMemoryLimitMiB(2 * GiB), 1024u);
    EXPECT_EQ(shell::defaultWebMemoryLimitMiB(3 * GiB), 1536u);
    EXPECT_EQ(shell::defaultWebMemoryLimitMiB(4 * GiB), 2048u);
    EXPECT_EQ(shell::defaultWebMemoryLimitMiB(64 * GiB), 2048u);
    EXPECT_EQ(shell::defaultWebMemoryLimitMiB(0), 2048u); // unknown
    EXPECT_GT(shell::physicalMemoryBytes(), 0u);
}

} // namespace

#include "shell/core/crash_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using shell::CrashSchedule;
using shell::WebProcessEnd;
using namespace std::chrono_literals;

struct End {
    std::chrono::milliseconds at; // since the first end
    WebProcessEnd why;
    long wait;
    bool showsPage;
};

void expectSteps(const std::vector<End>& ends)
{
    CrashSchedule schedule;
    const auto start = CrashSchedule::Clock::time_point() + 1h;
    for (const End& end : ends) {
        const shell::CrashRecoveryStep step = schedule.onEnd(end.why, start + end.at);
        SCOPED_TRACE(std::to_string(end.at.count()) + " ms");
        EXPECT_EQ(step.wait.count(), end.wait);
        EXPECT_EQ(step.showsNotRespondingPage, end.showsPage);
    }
}

TEST(CrashSchedule, AProcessThatKeepsEndingIsReplacedAtOnceThenAfter2_4_8_16And30Seconds)
{
    // Each end comes a second after its attempt; from the third within a minute the page stands between attempts.
    expectSteps({
        { 0ms, WebProcessEnd::Crashed, 0, false },
        { 1s, WebProcessEnd::Crashed, 2, false },
        { 4s, WebProcessEnd::Crashed, 4, true },
        { 9s, WebProcessEnd::Crashed, 8, true },
        { 18s, WebProcessEnd::Crashed, 16, true },
        { 35s, WebProcessEnd::Crashed, 30, true },
        { 66s, WebProcessEnd::Hung, 30, true }, // fewer than three within a minute now, but the run goes on
        { 97s, WebProcessEnd::Crashed, 30, true },
    });
}

TEST(CrashSchedule, APageUpForAMinuteAfterItsAttemptStartsAFreshRun)
{
    expectSteps({
        { 0ms, WebProcessEnd::Crashed, 0, false },
        { 1s, WebProcessEnd::Crashed, 2, false },
        { 4s, WebProcessEnd::Crashed, 4, true },
        // The attempt came at 8 s; the page then stayed up until 68 s.
        { 68s, WebProcessEnd::Crashed, 0, false },
        { 70s, WebProcessEnd::Crashed, 2, false },
        // Two crashes a minute apart are no run: each is replaced at once.
        { 200s, WebProcessEnd::Crashed, 0, false },
        { 262s, WebProcessEnd::Crashed, 0, false },
    });
}

TEST(CrashSchedule, TheFirstMemoryLimitEndOfARunIsReplacedAtOnceAndQuietly)
{
    expectSteps({
        { 0ms, WebProcessEnd::Crashed, 0, false },
        { 1s, WebProcessEnd::Crashed, 2, false },
        { 4s, WebProcessEnd::MemoryLimit, 0, false }, // the third within a minute, yet quiet
        { 5s, WebProcessEnd::MemoryLimit, 8, true },  // the second of its kind follows the schedule
    });
    expectSteps({
        { 0ms, WebProcessEnd::MemoryLimit, 0, false },
        { 20s, WebProcessEnd::MemoryLimit, 2, false },
    });
}

} // namespace

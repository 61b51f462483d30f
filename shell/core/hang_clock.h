#pragma once
// When a web process counts as hung: no sign of life for 15 seconds while it was asked for one.

#include <chrono>

namespace shell {

/// Counts from the last sign of life of one web process (an answer to the heartbeat, the engine saying it responds
/// again). The program's own main loop can stall too (a modal dialog's loop, a loaded machine): a tick that comes
/// much later than due says nothing about the web process, so the count starts again from it. Pure: the caller
/// passes the time.
class HangClock {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kLimit { 15 };

    explicit HangClock(std::chrono::milliseconds tickInterval)
        : m_tickInterval(tickInterval)
    {
    }

    /// A new web process, or one that answered.
    void signOfLife(Clock::time_point now) { m_lastSign = m_lastTick = now; }

    /// Time in which the process could not have answered because the machine gave it no CPU (it waited, runnable,
    /// for one): it does not count.
    void forgive(std::chrono::nanoseconds starved) { m_lastSign += std::chrono::duration_cast<Clock::duration>(starved); }

    /// One tick of the watch; true when the process has been asked and has given no sign of life for kLimit.
    bool tick(Clock::time_point now, bool isAwaitingAnswer);

private:
    const std::chrono::milliseconds m_tickInterval;
    Clock::time_point m_lastSign {};
    Clock::time_point m_lastTick {};
};

} // namespace shell

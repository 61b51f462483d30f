#include "shell/core/hang_clock.h"

namespace shell {

bool HangClock::tick(Clock::time_point now, bool isAwaitingAnswer)
{
    const Clock::time_point last = m_lastTick;
    m_lastTick = now;
    if (now - last > 2 * m_tickInterval + std::chrono::seconds(1)) {
        // Our own loop did not run for a while: the web process's answer may be waiting in it.
        m_lastSign = now;
        return false;
    }
    return isAwaitingAnswer && now - m_lastSign >= kLimit;
}

} // namespace shell

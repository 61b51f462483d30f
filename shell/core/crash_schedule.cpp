/*
 * Turns each end of a web process into a wait and a choice of whether to show the program's page.
 * onEnd first closes a run that is over, then counts the new end, so the times passed in must not
 * go backwards.
 */
#include "shell/core/crash_schedule.h"

#include <array>

namespace shell {

namespace {

std::chrono::seconds waitBefore(unsigned endsInARow)
{
    constexpr std::array<std::chrono::seconds, 5> kWaits { std::chrono::seconds(0), std::chrono::seconds(2), std::chrono::seconds(4),
        std::chrono::seconds(8), std::chrono::seconds(16) };
    // Needs a count of at least 1, which onEnd ensures by counting first; the sixth end waits 30
    // s.
    return endsInARow <= kWaits.size() ? kWaits[endsInARow - 1] : std::chrono::seconds(30);
}

} // namespace

CrashRecoveryStep CrashSchedule::onEnd(WebProcessEnd end, Clock::time_point now)
{
    // The page was back (or its attempt due) for a whole minute: this is a new run.
    if (m_endsInARow > 0 && now - m_nextAttempt >= kQuietTime) {
        m_endsInARow = 0;
        m_isShowingPage = false;
        m_hadMemoryEnd = false;
    }
    while (!m_recentEnds.empty() && now - m_recentEnds.front() >= std::chrono::seconds(60))
        m_recentEnds.pop_front();
    m_recentEnds.push_back(now);
    ++m_endsInARow;

    CrashRecoveryStep step;
    step.endsInARow = m_endsInARow;
    // Returns early but has been counted, so a crash right after it waits 2 s.
    if (end == WebProcessEnd::MemoryLimit && !m_hadMemoryEnd) {
        m_hadMemoryEnd = true;
        m_nextAttempt = now;
        return step;
    }
    if (m_recentEnds.size() >= 3)
        m_isShowingPage = true;
    step.wait = waitBefore(m_endsInARow);
    step.showsNotRespondingPage = m_isShowingPage;
    m_nextAttempt = now + step.wait;
    return step;
}

} // namespace shell

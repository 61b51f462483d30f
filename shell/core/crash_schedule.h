#pragma once
// When a web process that ended without being asked to is replaced, and whether the window says so meanwhile.

#include <chrono>
#include <deque>

namespace shell {

/// Why a web process ended.
enum class WebProcessEnd { Crashed,
    MemoryLimit,
    Hung };

/// What to do after one end.
struct CrashRecoveryStep {
    std::chrono::seconds wait { 0 };     // before the page is loaded again in a new web process
    bool showsNotRespondingPage = false; // the program's own page, between now and the attempt
    unsigned endsInARow = 0;             // this end's place in the run of ends (1 for the first)
};

/// The ends of one view's web processes. A run of ends is replaced at once the first time, then after 2, 4, 8 and 16
/// seconds and then every 30 s; from the third end within a minute on, the program's page stands in the window
/// between attempts. The first end of a run caused by the memory limit is replaced at once and quietly (the page
/// grew past the limit; a fresh process starts small). A page that stays up for a minute after its last attempt
/// ends the run. Pure: the caller passes the time.
class CrashSchedule {
public:
    using Clock = std::chrono::steady_clock;

    CrashRecoveryStep onEnd(WebProcessEnd, Clock::time_point now);

    static constexpr std::chrono::seconds kQuietTime { 60 };

private:
    std::deque<Clock::time_point> m_recentEnds; // within the last minute
    Clock::time_point m_nextAttempt {};
    unsigned m_endsInARow = 0;
    bool m_isShowingPage = false;
    bool m_hadMemoryEnd = false;
};

} // namespace shell

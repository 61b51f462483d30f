#pragma once
// Start-up milestones for benchmark builds (BRENVO_STARTUP_TRACE). In every other build both functions are empty
// and the shipped binary prints nothing.
//
// Each milestone is one stderr line "startup-trace <name> <CLOCK_MONOTONIC in ns>", so that the benchmark runner
// can place it against the moment it spawned the process.

#if BRENVO_STARTUP_TRACE
#include <cstdio>
#include <ctime>

#include "shell/first_frame.h"
#endif

namespace shell {
class WebView;
}

namespace app::startup_trace {

inline void mark([[maybe_unused]] const char* milestone)
{
#if BRENVO_STARTUP_TRACE
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "startup-trace %s %lld\n", milestone, now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
#endif
}

/// Marks the view's first commit and the first draw after it.
inline void watchWebview([[maybe_unused]] const shell::WebView& view)
{
#if BRENVO_STARTUP_TRACE
    shell::watchFirstFrame(view, mark);
#endif
}

} // namespace app::startup_trace

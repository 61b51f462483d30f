#pragma once
// Scripts for one page, queued from any thread and evaluated together. Every evaluation is a round trip to the web
// process (a message there, the script compiled and run, its result sent back), so the answers that pile up while
// the main thread is busy go out as one evaluation per main-loop turn instead of one each.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace shell {

/// Above this size a batch is closed and the next script starts a new one; a larger script goes out alone, as it is.
inline constexpr std::size_t kScriptBatchBytes = std::size_t(256) * 1024;

/// Thread-safe. Every script pushed is taken exactly once, in the order pushed.
class ScriptQueue {
public:
    /// Queues the script; true when it is the first since the last take, so that the caller schedules one.
    bool push(std::string script);
    /// Main thread. True when nothing waits to be taken and no script ran at once yet in this main-loop turn: the
    /// caller then runs its script at once, without passing one queued earlier, and calls endTurn() from the next
    /// turn. The later scripts of a turn (a burst of answers) are queued instead, and joined.
    bool claimAtOnce();
    void endTurn();
    /// Every queued script, oldest first.
    std::vector<std::string> take();

private:
    std::mutex m_lock;
    std::vector<std::string> m_scripts;
    bool m_ranAtOnceThisTurn = false;
};

/// Joins scripts, in order, into evaluations of `maxBytes` at most (a larger script alone). A script that is alone in
/// its evaluation is left as it is; in a joined one each runs in a block of its own that reports what it throws to the
/// page, so that a page callback that throws keeps no later answer from running, as separate evaluations would not.
std::vector<std::string> joinScripts(std::vector<std::string> scripts, std::size_t maxBytes = kScriptBatchBytes);

} // namespace shell

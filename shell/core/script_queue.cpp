#include "shell/core/script_queue.h"

#include <string_view>
#include <utility>

namespace shell {

namespace {

// What a script throws reaches the page as it would from an evaluation of its own (window.onerror, the console),
// and does not keep the scripts after it from running. A page that took reportError away loses only the report.
// The close is on a line of its own, so that a script ending in a line comment still closes its block.
constexpr std::string_view kOpen = "try{";
constexpr std::string_view kClose = "\n}catch(e){try{reportError(e)}catch{}}\n";

} // namespace

bool ScriptQueue::push(std::string script)
{
    std::lock_guard lock(m_lock);
    m_scripts.push_back(std::move(script));
    return m_scripts.size() == 1;
}

bool ScriptQueue::claimAtOnce()
{
    std::lock_guard lock(m_lock);
    if (!m_scripts.empty() || m_ranAtOnceThisTurn)
        return false;
    m_ranAtOnceThisTurn = true;
    return true;
}

void ScriptQueue::endTurn()
{
    std::lock_guard lock(m_lock);
    m_ranAtOnceThisTurn = false;
}

std::vector<std::string> ScriptQueue::take()
{
    std::vector<std::string> scripts;
    std::lock_guard lock(m_lock);
    scripts.swap(m_scripts);
    return scripts;
}

std::vector<std::string> joinScripts(std::vector<std::string> scripts, std::size_t maxBytes)
{
    constexpr std::size_t kFrame = kOpen.size() + kClose.size();
    std::vector<std::string> evaluations;
    std::size_t next = 0;
    while (next < scripts.size()) {
        // The scripts from `next` on that fit into one evaluation; the first always does.
        std::size_t end = next + 1;
        std::size_t bytes = scripts[next].size() + kFrame;
        while (end < scripts.size() && bytes + scripts[end].size() + kFrame <= maxBytes)
            bytes += scripts[end++].size() + kFrame;
        if (end - next == 1) {
            evaluations.push_back(std::move(scripts[next++]));
            continue;
        }
        std::string joined;
        joined.reserve(bytes);
        for (; next < end; ++next) {
            joined += kOpen;
            joined += scripts[next];
            joined += kClose;
        }
        evaluations.push_back(std::move(joined));
    }
    return evaluations;
}

} // namespace shell

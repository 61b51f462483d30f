/*
 * Finds descendants of a process by command name, and reads how long a process has waited for a
 * CPU. One pass over /proc builds a map from parent to children, which is then walked level by
 * level from the ancestor. Processes may end during the pass, so an unreadable or odd entry is
 * skipped and the result is only a snapshot.
 */
#include "shell/core/process_tree.h"

#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace shell {

namespace {

// A file that cannot be opened gives an empty string, which both callers treat as nothing known.
std::string readFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::vector<pid_t> processesBelow(pid_t ancestor, std::string_view name)
{
    std::map<pid_t, std::vector<pid_t>> children;
    std::map<pid_t, std::string> names;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return {};
    while (dirent* entry = ::readdir(proc)) {
        // Entries that are not processes, such as "self", convert to 0 and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        // "<pid> (<comm>) <state> <ppid> ...": the name may hold spaces and parentheses, so it ends at the last ")".
        const std::string stat = readFirstLine("/proc/" + std::string(entry->d_name) + "/stat");
        // In "42 (a b) S 7" the parent's number starts four characters after the last ")": a
        // space, the one-letter state and another space lie between.
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
            continue;
        names[pid] = stat.substr(open + 1, close - open - 1);
        children[pid_t(std::atoi(stat.c_str() + close + 4))].push_back(pid);
    }
    ::closedir(proc);
    std::vector<pid_t> found, queue { ancestor };
    // The queue grows while it is read, so it is walked by index: push_back may move its elements
    // and would invalidate an iterator.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (pid_t child : children[queue[next]]) {
            queue.push_back(child);
            if (std::string_view(names[child]).starts_with(name))
                found.push_back(child);
        }
    }
    return found;
}

std::optional<std::uint64_t> parseRunQueueWait(std::string_view schedstat)
{
    const std::size_t space = schedstat.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = schedstat.substr(space + 1);
    std::uint64_t wait = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), wait);
    // The number must be followed by a space or the end: "12 345 6" gives 345, but "12 34x" and
    // "12 " give nullopt.
    if (error != std::errc() || end == rest.data() || (end != rest.data() + rest.size() && *end != ' '))
        return std::nullopt;
    return wait;
}

std::optional<std::uint64_t> runQueueWait(pid_t pid)
{
    return parseRunQueueWait(readFirstLine("/proc/" + std::to_string(pid) + "/schedstat"));
}

} // namespace shell

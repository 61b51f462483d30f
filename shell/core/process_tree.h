#pragma once
// The engine's processes below this one, as /proc shows them, and how long one has waited for a CPU.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace shell {

/// The processes below `ancestor` (children first) whose command name starts with `name` (the kernel keeps 15
/// characters of it: "WebKitWebProces"). The sandbox's own processes stand between, and are looked through.
std::vector<pid_t> processesBelow(pid_t ancestor, std::string_view name);

/// The time the process's main thread has spent runnable but waiting for a CPU since it started, in nanoseconds
/// (the second field of /proc/<pid>/schedstat); nullopt when it cannot be read.
std::optional<std::uint64_t> runQueueWait(pid_t);

/// The second field of a schedstat line ("<run> <wait> <slices>").
std::optional<std::uint64_t> parseRunQueueWait(std::string_view schedstat);

} // namespace shell

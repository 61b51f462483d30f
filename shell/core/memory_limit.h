#pragma once
// The memory limit of the web processes: past it the engine ends the process, which the program replaces.

#include <cstdint>

namespace shell {

/// The limit for a machine with that much memory, in MiB: half of it, at most 2 GiB. A page that leaks can then
/// never take the till near its end, while a busy app has room to spare.
std::uint32_t defaultWebMemoryLimitMiB(std::uint64_t physicalMemoryBytes);

/// This machine's memory (0 when it cannot be told).
std::uint64_t physicalMemoryBytes();

} // namespace shell

/*
 * Derives a memory limit in MiB from the machine's physical memory, which it reads through
 * sysconf.
 */
#include "shell/core/memory_limit.h"

#include <algorithm>
#include <unistd.h>

namespace shell {

std::uint32_t defaultWebMemoryLimitMiB(std::uint64_t physicalMemoryBytes)
{
    constexpr std::uint64_t kCeilingMiB = 2048;
    if (physicalMemoryBytes == 0)
        return kCeilingMiB;
    // 3 GiB of memory gives 1536; from 4 GiB up the ceiling of 2048 holds.
    return std::uint32_t(std::min(kCeilingMiB, physicalMemoryBytes / 2 / (std::uint64_t(1024) * 1024)));
}

std::uint64_t physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

} // namespace shell

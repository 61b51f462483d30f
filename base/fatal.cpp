#include "base/fatal.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace base {

void fatal(std::string_view message)
{
    std::string line(message);
    line += '\n';
    // One write: the line stays whole even when other threads print at the same moment.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    std::abort();
}

} // namespace base

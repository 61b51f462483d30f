#pragma once
#include <string_view>

namespace app {

/// Descriptors 0 to 2 opened on /dev/null when closed; SIGPIPE ignored so that a closed pipe is an error, not death.
void prepareProcess();

/// Prints one line to standard error and aborts: no unwinding, no clean-up.
[[noreturn]] void fatal(std::string_view message);

} // namespace app

#pragma once
#include <string_view>

namespace base {

/// For start-up failures and broken invariants: prints the message as one line to standard error and aborts at
/// once, with no unwinding and no clean-up.
[[noreturn]] void fatal(std::string_view message);

} // namespace base

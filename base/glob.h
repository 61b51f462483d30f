#pragma once
// Shell-style glob patterns over window and web view labels.

#include <string_view>

namespace base {

/// Whether the whole label matches the pattern: "*" (any run, "/" included), "?" (one character), "[...]" (a set,
/// with "!" or "^" negation, ranges and [:class:] names) and "\" (the next character literally). Case-sensitive;
/// characters are UTF-8 code points. A "[" without its closing "]" stands for itself.
bool globMatches(std::string_view pattern, std::string_view label);

} // namespace base

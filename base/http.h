#pragma once
// The header rules that the engine glue and the invoke protocol both read requests and answers by.

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

/// A token as HTTP defines it (method and header names): one or more of the letters, digits and "!#$%&'*+-.^_`|~".
bool isHttpToken(std::string_view);

/// Visible ASCII, space and tab only: a value that can be read as text and handed to the engine as it is.
bool isVisibleAscii(std::string_view);

/// The seconds since the epoch of an HTTP date in its preferred form ("Sun, 06 Nov 1994 08:49:37 GMT"); nullopt for
/// anything else.
std::optional<std::int64_t> parseHttpDate(std::string_view);

/// A header value a page can send: anything but CR, LF and NUL, which would end or split the header.
bool isHeaderValue(std::string_view);

} // namespace base

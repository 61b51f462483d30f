#pragma once
// Small pieces of the invoke protocol shared by both transports: header names and value rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bridge {

inline constexpr std::string_view kInvokeKeyHeader = "Quarn-Invoke-Key";
inline constexpr std::string_view kCallbackHeader = "Quarn-Callback";
inline constexpr std::string_view kErrorHeader = "Quarn-Error";
inline constexpr std::string_view kResponseHeader = "Quarn-Response";
inline constexpr std::string_view kChannelIdHeader = "Quarn-Channel-Id";

/// A header value that can be read as text: visible ASCII, spaces and tabs only.
bool isVisibleAscii(std::string_view);

/// A decimal unsigned 32-bit number with an optional leading "+"; no sign, no spaces, nothing else.
std::optional<std::uint32_t> parseDecimalU32(std::string_view);

/// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view);

/// Percent-decoding; byte sequences that do not form UTF-8 become U+FFFD.
std::string percentDecodeUtf8(std::string_view);

/// Whether the text is an absolute URL: a scheme, ":", and for the schemes with hosts a valid host and port.
bool isAbsoluteUrl(std::string_view);

/// Whether the text is a valid HTTP header name (a token) and value (no CR, LF or NUL, as fetch has it).
bool isValidHeaderName(std::string_view);
bool isValidHeaderValue(std::string_view);

} // namespace bridge

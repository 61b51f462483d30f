#pragma once
// Small pieces of the invoke protocol shared by both transports: header names and numbers.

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

/// A decimal unsigned 32-bit number with an optional leading "+"; no sign, no spaces, nothing else.
std::optional<std::uint32_t> parseDecimalU32(std::string_view);

} // namespace bridge

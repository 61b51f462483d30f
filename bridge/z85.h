#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace bridge {

/// Z85 encoding; the input length must be a multiple of 4 (nullopt otherwise).
std::optional<std::string> z85Encode(std::span<const std::uint8_t> bytes);

inline constexpr std::string_view kZ85Alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

} // namespace bridge

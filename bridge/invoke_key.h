#pragma once
// The per-launch secret that every invoke request must carry.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace bridge {

/// Fills the span with random bytes; false when the source fails.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

/// The operating system's source: the getrandom system call, else /dev/urandom.
bool osRandomBytes(std::span<std::uint8_t>);

/// 20 characters: the Z85 form of 16 random bytes; nullopt when the source fails.
std::optional<std::string> makeInvokeKey(const RandomSource& = osRandomBytes);

} // namespace bridge

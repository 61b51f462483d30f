#include "bridge/z85.h"

namespace bridge {

std::optional<std::string> z85Encode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() % 4)
        return std::nullopt;
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16
            | std::uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
        char digits[5];
        for (int d = 4; d >= 0; --d) {
            digits[d] = kZ85Alphabet[value % 85];
            value /= 85;
        }
        text.append(digits, 5);
    }
    return text;
}

} // namespace bridge

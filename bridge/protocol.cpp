#include "bridge/protocol.h"

#include "config/url.h"

#include <array>

namespace bridge {

namespace {

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool isVisibleAscii(std::string_view text)
{
    for (unsigned char c : text) {
        if (!(c == '\t' || (c >= 0x20 && c < 0x7f)))
            return false;
    }
    return true;
}

std::optional<std::uint32_t> parseDecimalU32(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string toValidUtf8(std::string_view text)
{
    return config::toValidUtf8(text);
}

std::string percentDecodeUtf8(std::string_view text)
{
    return config::percentDecode(text);
}

bool isAbsoluteUrl(std::string_view text)
{
    return config::parseUrl(text).has_value();
}

bool isValidHeaderName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        bool token = isAsciiAlpha(c) || isAsciiDigit(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
        if (!token)
            return false;
    }
    return true;
}

bool isValidHeaderValue(std::string_view value)
{
    // What the page's fetch accepts, and so what the custom scheme carries: the two transports take the same values.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace bridge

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
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            if (byte == 0xE0)
                low = 0xA0;
            if (byte == 0xED)
                high = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            if (byte == 0xF0)
                low = 0x90;
            if (byte == 0xF4)
                high = 0x8F;
        }
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // One replacement for the longest valid prefix of a broken sequence, then go on at the offending byte.
        std::size_t valid = 1;
        while (valid < length && i + valid < text.size()) {
            auto next = static_cast<unsigned char>(text[i + valid]);
            unsigned char min = valid == 1 ? low : 0x80;
            unsigned char max = valid == 1 ? high : 0xBF;
            if (next < min || next > max)
                break;
            ++valid;
        }
        if (valid == length)
            out.append(text.substr(i, length));
        else
            out += kReplacement;
        i += valid;
    }
    return out;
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
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace bridge

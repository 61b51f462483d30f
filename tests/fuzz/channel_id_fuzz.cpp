// The channel identifiers: the "Quarn-Channel-Id" header of a fetch and the "__CHANNEL__:<id>" argument. Each must
// accept exactly a decimal unsigned 32-bit number (an optional "+" in front) and nothing else.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "base/http.h"
#include "bridge/channel.h"
#include "bridge/protocol.h"

namespace {

// The rule read another way, to compare with: the standard library's number reading, which takes no sign, no space
// and no prefix, over the whole text after the one optional "+", with the range checked after.
std::optional<std::uint32_t> reference(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto expected = reference(text);
    if (bridge::parseDecimalU32(text) != expected)
        std::abort();

    std::optional<std::uint32_t> fromHeader = bridge::channelIdFromHeaders({ { "Quarn-Channel-Id", text } });
    if (fromHeader != (base::isVisibleAscii(text) ? expected : std::nullopt))
        std::abort();

    auto argument = bridge::parseChannelArgument(text);
    if (auto* id = std::get_if<std::uint32_t>(&argument)) {
        constexpr std::string_view prefix = "__CHANNEL__:";
        if (text.compare(0, prefix.size(), prefix) != 0 || reference(std::string_view(text).substr(prefix.size())) != *id)
            std::abort();
    }
    return 0;
}

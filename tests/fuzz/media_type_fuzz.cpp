// The media-type parser of the Content-Type header: no crash on any text, and what it parses prints back as a
// media type that parses to the same thing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/media_type.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = bridge::parseMediaType(text);
    if (!parsed)
        return 0;
    if (parsed->type.empty() || parsed->subtype.empty())
        std::abort();
    auto again = bridge::parseMediaType(parsed->toString());
    if (!again || again->essence() != parsed->essence() || again->parameters != parsed->parameters)
        std::abort();
    return 0;
}

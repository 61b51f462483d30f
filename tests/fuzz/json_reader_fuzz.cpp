// The JSON reader that every page body and message goes through: bounded nesting (so no stack exhaustion from
// "[[[[…"), and whatever it accepts is the document a standard reader sees.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = bridge::readJson(text);
    if (auto* error = std::get_if<bridge::JsonError>(&read)) {
        if (error->message.find(" at line ") == std::string::npos)
            std::abort();
        return 0;
    }
    // The reference parse can recurse as deep as the reader allowed, which the limit keeps small.
    auto reference = nlohmann::json::parse(text, nullptr, false);
    if (reference.is_discarded() || reference != std::get<nlohmann::json>(read))
        std::abort();
    return 0;
}

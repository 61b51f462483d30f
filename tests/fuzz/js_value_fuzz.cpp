// The JS value of a text (every "__TEMPLATE_...__" value in the page scripts): whatever the text, the script
// expression must be one single-quoted literal that gives back exactly the JSON text, and that JSON text must
// give back the text (with invalid UTF-8 replaced).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/js_value.h"

namespace {

// What a JavaScript engine makes of the single-quoted literal that starts at `from`; npos when it is not one.
std::string readSingleQuoted(const std::string& script, std::size_t from, std::size_t& end)
{
    std::string out;
    for (std::size_t i = from; i < script.size(); ++i) {
        char c = script[i];
        if (c == '\'') {
            end = i;
            return out;
        }
        if (c == '\\') {
            if (i + 1 >= script.size())
                std::abort();
            char next = script[++i];
            // Any other escape would be decoded by the engine into something else than the JSON text.
            if (next != '\\' && next != '\'')
                std::abort();
            out += next;
            continue;
        }
        if (c == '\n' || c == '\r')
            std::abort(); // a raw line break ends a literal with a syntax error
        out += c;
    }
    std::abort(); // unterminated
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string script = bridge::jsValue(nlohmann::json(text));

    const std::string prefix = "JSON.parse('";
    if (script.compare(0, prefix.size(), prefix) != 0)
        std::abort();
    std::size_t end = 0;
    std::string jsonText = readSingleQuoted(script, prefix.size(), end);
    if (script.substr(end) != "')")
        std::abort();

    auto parsed = nlohmann::json::parse(jsonText, nullptr, false);
    if (!parsed.is_string())
        std::abort();
    // Valid UTF-8 comes back unchanged; the replaced form is itself a fixed point.
    std::string back = parsed.get<std::string>();
    std::string replaced = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (nlohmann::json::parse(replaced).get<std::string>() != back)
        std::abort();
    return 0;
}

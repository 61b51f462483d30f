/*
 * Serialises JSON values and wraps the text into script expressions that parse it back.
 */
#include "bridge/js_value.h"

namespace bridge {

std::string toJsonText(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string escapeForSingleQuotes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // A JSON \n escape becomes \\n, so the JS literal hands JSON.parse the escape intact.
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out;
}

std::string jsValue(const nlohmann::json& value)
{
    return "JSON.parse('" + escapeForSingleQuotes(toJsonText(value)) + "')";
}

} // namespace bridge

#include "bridge/template.h"

#include "bridge/js_value.h"

#include "base/fatal.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace bridge {

namespace {

// Every "__TEMPLATE_x__" or "__RAW_x__" token in the text.
std::vector<std::string> placeholdersIn(std::string_view text)
{
    std::vector<std::string> found;
    for (std::string_view prefix : { std::string_view("__TEMPLATE_"), std::string_view("__RAW_") }) {
        for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
            std::size_t end = at + prefix.size();
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
                if (text.compare(end, 2, "__") == 0 && (end + 2 >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end + 2])))) {
                    end += 2;
                    break;
                }
                ++end;
            }
            found.emplace_back(text.substr(at, end - at));
        }
    }
    return found;
}

void replaceAll(std::string& text, std::string_view token, std::string_view with)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + token.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

} // namespace

Fill templateFill(std::string_view name, const nlohmann::json& value)
{
    return { "__TEMPLATE_" + std::string(name) + "__", jsValue(value) };
}

Fill rawFill(std::string_view name, std::string text)
{
    return { "__RAW_" + std::string(name) + "__", std::move(text) };
}

std::variant<std::string, TemplateError> fillTemplate(std::string_view source, std::span<const Fill> fills)
{
    for (const std::string& token : placeholdersIn(source)) {
        bool named = std::any_of(fills.begin(), fills.end(), [&](const Fill& f) { return f.placeholder == token; });
        if (!named)
            return TemplateError { "unfilled placeholder " + token };
    }
    std::string text(source);
    for (const Fill& fill : fills) {
        if (source.find(fill.placeholder) == std::string_view::npos)
            return TemplateError { "unknown placeholder " + fill.placeholder };
        replaceAll(text, fill.placeholder, fill.text);
    }
    return text;
}

std::string fillBuiltInTemplate(std::string_view source, std::initializer_list<Fill> fills)
{
    auto filled = fillTemplate(source, std::span<const Fill>(fills.begin(), fills.size()));
    if (auto* error = std::get_if<TemplateError>(&filled))
        base::fatal(error->message);
    return std::get<std::string>(std::move(filled));
}

} // namespace bridge

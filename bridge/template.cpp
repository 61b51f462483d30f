/*
 * Fills script templates in two stages: placeholdersIn collects the tokens, then fillTemplate
 * checks tokens against fills in both directions before it copies any text. templateFill and
 * rawFill build fills with the matching token spelling, the first converting its value through
 * jsValue. fillBuiltInTemplate wraps fillTemplate and treats a TemplateError as fatal. The
 * collected tokens are views into the source, which must stay alive while they are used.
 */
#include "bridge/template.h"

#include "bridge/js_value.h"

#include "base/fatal.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace bridge {

namespace {

struct Placeholder {
    std::size_t at;
    std::string_view token;
};

// Every "__TEMPLATE_x__" or "__RAW_x__" token in the text, in text order.
std::vector<Placeholder> placeholdersIn(std::string_view text)
{
    std::vector<Placeholder> found;
    for (std::string_view prefix : { std::string_view("__TEMPLATE_"), std::string_view("__RAW_") }) {
        // Resuming one character on also finds a token nested inside a longer one; it needs a fill
        // too, though the copying loop skips it.
        for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
            std::size_t end = at + prefix.size();
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
                // A double underscore closes the token unless a letter or digit follows, so
                // "__RAW_a__b__" is one token, not "__RAW_a__" plus a tail.
                if (text.compare(end, 2, "__") == 0 && (end + 2 >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end + 2])))) {
                    end += 2;
                    break;
                }
                ++end;
            }
            found.push_back({ at, text.substr(at, end - at) });
        }
    }
    // The two prefixes are searched one after the other, so text order has to be restored for the
    // single copying pass.
    std::sort(found.begin(), found.end(), [](const Placeholder& a, const Placeholder& b) { return a.at < b.at; });
    return found;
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
    const std::vector<Placeholder> placeholders = placeholdersIn(source);
    auto fillOf = [&](std::string_view token) {
        // When two fills share a placeholder, the first one is used.
        return std::find_if(fills.begin(), fills.end(), [&](const Fill& f) { return f.placeholder == token; });
    };
    for (const Placeholder& placeholder : placeholders) {
        if (fillOf(placeholder.token) == fills.end())
            return TemplateError { "unfilled placeholder " + std::string(placeholder.token) };
    }
    for (const Fill& fill : fills) {
        if (source.find(fill.placeholder) == std::string_view::npos)
            return TemplateError { "unknown placeholder " + fill.placeholder };
    }
    // One pass over the template: a value is never searched again, so one that holds a placeholder (a page's event
    // payload may) stays as it is and cannot pull another value into the middle of it.
    std::string text;
    text.reserve(source.size());
    std::size_t from = 0;
    for (const Placeholder& placeholder : placeholders) {
        if (placeholder.at < from)
            continue; // inside a token already replaced
        // For "x=__RAW_a__;" with the fill "7", this copies "x=", the next line adds "7", and from
        // becomes 2 + 9 = 11, leaving ";" for the final append.
        text.append(source, from, placeholder.at - from);
        // The lookup cannot miss here, since the first loop already returned an error for a token
        // without a fill.
        text.append(fillOf(placeholder.token)->text);
        from = placeholder.at + placeholder.token.size();
    }
    text.append(source.substr(from));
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

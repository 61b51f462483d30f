/*
 * Converts between Content-Type text and MediaType. parseMediaType cuts the text at the first
 * slash and the first semicolon after it, then walks the parameters, undoing quotes and
 * lower-casing names; a malformed piece rejects the whole text. toString goes the other way and
 * quotes only values that are not HTTP tokens, so the spelling can differ from what was parsed.
 */
#include "bridge/media_type.h"

#include "base/http.h"

namespace bridge {

namespace {

bool isHttpWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isHttpWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isHttpWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        // Only ASCII letters change, whatever the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace

std::string MediaType::toString() const
{
    std::string out = essence();
    for (const auto& [name, value] : parameters) {
        out += "; " + name + "=";
        if (base::isHttpToken(value)) {
            out += value;
            continue;
        }
        out += '"';
        for (char c : value) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::optional<MediaType> parseMediaType(std::string_view text)
{
    text = trim(text);
    auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    MediaType media;
    std::string_view type = text.substr(0, slash);
    std::string_view rest = text.substr(slash + 1);
    auto semicolon = rest.find(';');
    std::string_view subtype = trim(rest.substr(0, semicolon));
    if (!base::isHttpToken(type) || !base::isHttpToken(subtype))
        return std::nullopt;
    media.type = lower(type);
    media.subtype = lower(subtype);

    // Parameters: "; name=value" or "; name=\"quoted value\"", empty ones skipped.
    std::size_t at = semicolon;
    // Each turn starts on a semicolon. Without one, the position is npos and the loop does not
    // run.
    while (at != std::string_view::npos && at < rest.size()) {
        ++at; // past ';'
        while (at < rest.size() && isHttpWhitespace(rest[at]))
            ++at;
        if (at == rest.size())
            break;
        // In "a/b;;c=d" the second semicolon is left for the next turn to step over.
        if (rest[at] == ';')
            continue;
        auto equals = rest.find('=', at);
        auto next = rest.find(';', at);
        // In "; a; b=c" the first equals sign lies past the next semicolon, so a has no value and
        // the text is refused.
        if (equals == std::string_view::npos || equals > next)
            return std::nullopt;
        std::string_view name = rest.substr(at, equals - at);
        if (!base::isHttpToken(name))
            return std::nullopt;
        at = equals + 1;
        std::string value;
        if (at < rest.size() && rest[at] == '"') {
            bool closed = false;
            for (++at; at < rest.size(); ++at) {
                // A backslash makes the next character literal, so \" does not close the string.
                // Semicolons in here are part of the value, which is why the end is sought
                // character by character.
                if (rest[at] == '\\' && at + 1 < rest.size()) {
                    value += rest[++at];
                } else if (rest[at] == '"') {
                    closed = true;
                    ++at;
                    break;
                } else {
                    value += rest[at];
                }
            }
            if (!closed)
                return std::nullopt;
            while (at < rest.size() && isHttpWhitespace(rest[at]))
                ++at;
            // After the closing quote only whitespace may precede the next semicolon: a="x"y is
            // refused.
            if (at < rest.size() && rest[at] != ';')
                return std::nullopt;
        } else {
            next = rest.find(';', at);
            std::string_view raw = trim(rest.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
            if (!base::isHttpToken(raw))
                return std::nullopt;
            value = std::string(raw);
            at = next;
        }
        // Repeated names are kept as separate entries.
        media.parameters.emplace_back(lower(name), std::move(value));
    }
    return media;
}

} // namespace bridge

/*
 * Matches a label against a shell-style pattern in one pass, without compiling the pattern first.
 * Both texts are turned into vectors of code points, so that "?" and the bounds of a set count
 * characters rather than bytes. One loop then walks the two vectors with an index each, evaluates
 * a "[" set against the current character, and goes back to the last "*" when an element fails. No
 * state is kept between calls, and a malformed pattern gives an answer instead of an error.
 */
#include "base/glob.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace base {

namespace {

// Bytes that do not start a valid UTF-8 sequence become one unit each, outside the range of code points, so that
// they only ever match themselves (or "?" and "*").
std::vector<char32_t> toCodePoints(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above would pass
        // U+10FFFF, so they get length 0 like a stray continuation byte.
        std::size_t length = lead < 0x80 ? 1 : (lead >= 0xC2 && lead <= 0xDF) ? 2
            : (lead >= 0xE0 && lead <= 0xEF)                                  ? 3
            : (lead >= 0xF0 && lead <= 0xF4)                                  ? 4
                                                                              : 0;
        char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F)
            : length == 3                                 ? (lead & 0x0F)
                                                          : (lead & 0x07);
        bool isValid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; isValid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            isValid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (isValid && length > 1) {
            // Two-byte forms need no test here because the lead range already rules out overlong
            // ones. E0 80 80, for example, decodes to 0, which is below 0x800, and is refused.
            bool isOverlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
            isValid = !isOverlong && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        }
        if (!isValid) {
            // Only the lead byte is given up; the bytes after it are tried again as starts of
            // their own.
            out.push_back(0x110000 + lead);
            ++i;
            continue;
        }
        out.push_back(value);
        i += length;
    }
    return out;
}

// The classes cover ASCII only, whatever the locale, and an unknown name matches nothing.
bool inNamedClass(std::u32string_view name, char32_t c)
{
    bool isUpper = c >= 'A' && c <= 'Z';
    bool isLower = c >= 'a' && c <= 'z';
    bool isDigit = c >= '0' && c <= '9';
    if (name == U"alpha")
        return isUpper || isLower;
    if (name == U"digit")
        return isDigit;
    if (name == U"alnum")
        return isUpper || isLower || isDigit;
    if (name == U"upper")
        return isUpper;
    if (name == U"lower")
        return isLower;
    if (name == U"xdigit")
        return isDigit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (name == U"space")
        return c == ' ' || (c >= '\t' && c <= '\r');
    if (name == U"blank")
        return c == ' ' || c == '\t';
    if (name == U"punct")
        return c > 0x20 && c < 0x7F && !isUpper && !isLower && !isDigit;
    if (name == U"cntrl")
        return c < 0x20 || c == 0x7F;
    if (name == U"print")
        return c >= 0x20 && c < 0x7F;
    if (name == U"graph")
        return c > 0x20 && c < 0x7F;
    return false;
}

struct BracketResult {
    bool matched = false;
    std::size_t end = 0; // index just past the closing "]"
};

// Evaluates the set that starts at pattern[start] == '['; nullopt when it has no closing "]".
std::optional<BracketResult> matchBracket(const std::vector<char32_t>& pattern, std::size_t start, char32_t c)
{
    std::size_t i = start + 1;
    bool isNegated = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        isNegated = true;
        ++i;
    }
    bool matched = false;
    // A "]" in first place, also right after the negation sign, is a member: "[]a]" matches "]" or
    // "a".
    bool isFirst = true;
    while (i < pattern.size()) {
        char32_t item = pattern[i];
        if (item == ']' && !isFirst)
            return BracketResult { matched != isNegated, i + 1 };
        isFirst = false;
        if (item == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
            std::size_t close = i + 2;
            while (close + 1 < pattern.size() && !(pattern[close] == ':' && pattern[close + 1] == ']'))
                ++close;
            // Without a closing ":]" the "[" falls through and counts as an ordinary member.
            if (close + 1 < pattern.size()) {
                std::u32string name(pattern.begin() + std::ptrdiff_t(i + 2), pattern.begin() + std::ptrdiff_t(close));
                matched = matched || inNamedClass(name, c);
                i = close + 2;
                continue;
            }
        }
        if (item == '\\' && i + 1 < pattern.size())
            item = pattern[++i];
        char32_t low = item;
        char32_t high = item;
        // A "-" right before the closing "]" is a member, so "[a-]" matches "a" or "-". A reversed
        // range such as "[z-a]" matches nothing.
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            i += 2;
            high = pattern[i];
            if (high == '\\' && i + 1 < pattern.size())
                high = pattern[++i];
        }
        matched = matched || (c >= low && c <= high);
        ++i;
    }
    return std::nullopt;
}

} // namespace

bool globMatches(std::string_view patternText, std::string_view labelText)
{
    auto pattern = toCodePoints(patternText);
    auto label = toCodePoints(labelText);

    // Every element but "*" consumes exactly one character, so remembering only the last "*" is enough: on a
    // mismatch it takes one more character and the rest is tried again (O(pattern × label)).
    std::size_t p = 0, l = 0;
    std::optional<std::size_t> starPattern;
    std::size_t starLabel = 0;
    while (l < label.size()) {
        if (p < pattern.size()) {
            char32_t element = pattern[p];
            if (element == '*') {
                // The star takes nothing at first. With "a*bc" and "abxbc", "b" matches but "c"
                // fails on "x"; the match resumes after the star with starLabel at 2, then at 3,
                // where "bc" fits.
                starPattern = ++p;
                starLabel = l;
                continue;
            }
            if (element == '?') {
                ++p;
                ++l;
                continue;
            }
            if (element == '[') {
                // A closed set that fails goes on to the star retry below; only an unclosed one is
                // compared as a plain "[".
                if (auto bracket = matchBracket(pattern, p, label[l])) {
                    if (bracket->matched) {
                        p = bracket->end;
                        ++l;
                        continue;
                    }
                } else if (label[l] == '[') {
                    ++p;
                    ++l;
                    continue;
                }
            } else {
                if (element == '\\' && p + 1 < pattern.size())
                    element = pattern[p + 1];
                if (element == label[l]) {
                    // An escape takes two elements of the pattern, while a backslash at the very
                    // end stands for itself and takes one.
                    p += pattern[p] == '\\' && p + 1 < pattern.size() ? 2 : 1;
                    ++l;
                    continue;
                }
            }
        }
        if (!starPattern)
            return false;
        p = *starPattern;
        l = ++starLabel;
    }
    // The label is used up here, and stars left over can match the empty run.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace base

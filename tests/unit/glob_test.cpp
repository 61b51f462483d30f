/*
 * Checks the glob matcher row by row: a pattern has to cover the whole label, and case counts.
 * Malformed patterns are not errors: an unclosed "[" or a trailing backslash stands for itself.
 * Matching goes by UTF-8 character, not by byte, so "?" and a bracket range each take a two-byte
 * letter as one.
 */
#include "base/glob.h"

#include <gtest/gtest.h>

namespace {

struct GlobCase {
    const char* pattern;
    const char* label;
    bool matches;
};

TEST(GlobMatches, Table)
{
    // Inside brackets, position decides the meaning: "]" in first place, also after "!", is a
    // member of the set, and so is "-" in last place. Both "!" and "^" negate.
    const GlobCase cases[] = {
        { "main", "main", true },
        { "main", "Main", false },
        { "main", "main2", false },
        { "main", "mai", false },
        { "", "", true },
        { "", "main", false },
        { "*", "", true },
        { "*", "anything/at all", true },
        { "m*", "main", true },
        { "*n", "main", true },
        { "m*n", "main", true },
        { "m*n", "mainx", false },
        { "*a*i*", "main", true },
        { "a*b*c", "abxbxc", true },
        { "a*b*c", "abxbxcx", false },
        { "**", "x", true },
        { "docs/*", "docs/a/b", true }, // "*" crosses "/"
        { "?", "a", true },
        { "?", "", false },
        { "?", "ab", false },
        { "m??n", "main", true },
        { "?", "\xC3\xA9", true }, // one character, two bytes
        { "??", "\xC3\xA9", false },
        { "[mn]ain", "main", true },
        { "[mn]ain", "pain", false },
        { "[a-c]x", "bx", true },
        { "[a-c]x", "dx", false },
        { "[!a-c]x", "dx", true },
        { "[^a-c]x", "bx", false },
        { "[]]", "]", true },
        { "[!]]", "]", false },
        { "[a-]", "-", true },
        { "[[:digit:]]*", "7up", true },
        { "[[:digit:]]*", "up", false },
        { "[[:upper:][:digit:]]", "Q", true },
        { "[\\]]", "]", true },
        { "[ab", "[ab", true }, // no closing "]": the "[" is literal
        { "[ab", "a", false },
        { "\\*", "*", true },
        { "\\*", "x", false },
        { "a\\?", "a?", true },
        { "a\\?", "ab", false },
        { "trailing\\", "trailing\\", true },
        { "win-*", "win-\xC3\xA9", true },
        { "[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.label);
        EXPECT_EQ(base::globMatches(c.pattern, c.label), c.matches);
    }
}

TEST(GlobMatches, ManyStarsStayFast)
{
    // A naive backtracking matcher takes exponential time on this.
    std::string pattern;
    // Forty stars against 200 letters "a", with a final "b" that the label lacks: a backtracking
    // matcher would try every way of sharing out the letters before giving up. No time is
    // measured, so a slow matcher shows as a test that does not finish.
    for (int i = 0; i < 40; ++i)
        pattern += "a*";
    pattern += "b";
    EXPECT_FALSE(base::globMatches(pattern, std::string(200, 'a')));
}

} // namespace

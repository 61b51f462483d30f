/*
 * Checks the launcher on texts held in memory: a desktop entry becomes a command, the command
 * becomes words, the words become an argument vector, and an application directory becomes a set
 * of search-path variables. The expansion cases go through splitExecLine first, so a change in the
 * splitter shows up there as well. Previous values of variables come from the tests themselves, so
 * the environment of the test run does not matter.
 */
#include "packaging/launcher/desktop_entry.h"
#include "packaging/launcher/search_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using launcher::ExecWord;

launcher::ExecLine execOf(const std::string& entry)
{
    std::istringstream in(entry);
    return launcher::readExecLine(in);
}

TEST(ReadExecLine, TakesTheFirstLineThatBeginsWithExec)
{
    // The indented line does not count because its first character is a space, and the later Exec
    // line is ignored. Where the result is no string, std::get throws and the test fails.
    EXPECT_EQ(std::get<std::string>(execOf("[Desktop Entry]\nName=X\n Exec=indented\nExec=first a\nExec=second\n")), "first a");
    // The carriage return belongs to the line ending, not to the command's last word.
    EXPECT_EQ(std::get<std::string>(execOf("Exec=crlf arg\r\nName=X\r\n")), "crlf arg");
    EXPECT_EQ(std::get<std::string>(execOf("Name=X\nExec=no newline at the end")), "no newline at the end");
    // An Exec key with nothing after it is an empty command, which is a different answer from
    // ExecNotFound.
    EXPECT_EQ(std::get<std::string>(execOf("Exec=\n")), "");
}

TEST(ReadExecLine, MissingExecIsReported)
{
    EXPECT_TRUE(std::holds_alternative<launcher::ExecNotFound>(execOf("")));
    // The key is matched with its case and from the start of the line: TryExec=x contains "Exec="
    // but does not begin with it.
    EXPECT_TRUE(std::holds_alternative<launcher::ExecNotFound>(execOf("[Desktop Entry]\nexec=lower case\nTryExec=x\n")));
}

TEST(ReadExecLine, LongCommandsAreReadWholeNotCut)
{
    // Far past any fixed-size buffer, still within the bound: read whole.
    const std::string longCommand = "prog " + std::string(10000, 'a');
    EXPECT_EQ(std::get<std::string>(execOf("Exec=" + longCommand + "\n")), longCommand);

    const std::string atLimit(launcher::kMaxExecLength, 'b');
    // The bound counts the command alone. With "\r\n" the line is one byte longer than
    // kMaxExecLength before its newline, and is still accepted.
    EXPECT_EQ(std::get<std::string>(execOf("Exec=" + atLimit + "\r\n")), atLimit);
    EXPECT_EQ(std::get<std::string>(execOf("Exec=" + atLimit)), atLimit);

    const std::string overLimit(launcher::kMaxExecLength + 1, 'c');
    // One byte more is refused whatever ends the line. The last case has no newline at all, so the
    // limit must also hold when the end of the input closes the line.
    EXPECT_TRUE(std::holds_alternative<launcher::ExecTooLong>(execOf("Exec=" + overLimit + "\n")));
    EXPECT_TRUE(std::holds_alternative<launcher::ExecTooLong>(execOf("Exec=" + overLimit + "\r\n")));
    EXPECT_TRUE(std::holds_alternative<launcher::ExecTooLong>(execOf("Exec=" + std::string(1 << 20, 'd'))));
}

TEST(ReadExecLine, LongLinesBeforeExecAreSkipped)
{
    // The limit is for the command only: a comment of 256 KiB is passed over and the search goes
    // on.
    EXPECT_EQ(std::get<std::string>(execOf("Comment=" + std::string(1 << 18, 'x') + "\nExec=prog\n")), "prog");
}

// A word written with its text alone is expected to be no field code.
struct SplitCase {
    const char* command;
    std::vector<ExecWord> words;
};

TEST(SplitExecLine, SplitsAtSpacesOutsideDoubleQuotes)
{
    // Quotes group and then vanish, so a"b c"d is the one word "ab cd", "" is an empty word that
    // is kept, and a missing closing quote takes the rest of the line. A field code has to be the
    // whole word, quoted or not: "%U" is one, a%f and "a %f" are plain text.
    const std::vector<SplitCase> cases = {
        { "prog", { { "prog" } } },
        { "prog a b", { { "prog" }, { "a" }, { "b" } } },
        { "  prog   a  ", { { "prog" }, { "a" } } },
        { "prog \"two words\" x", { { "prog" }, { "two words" }, { "x" } } },
        { "\"/opt/my app/prog\" --flag", { { "/opt/my app/prog" }, { "--flag" } } },
        { "prog a\"b c\"d", { { "prog" }, { "ab cd" } } },
        { "prog \"\" x", { { "prog" }, { "" }, { "x" } } },
        { "prog \"unterminated x", { { "prog" }, { "unterminated x" } } },
        { "prog %f \"%U\" a%f", { { "prog" }, { "%f", true }, { "%U", true }, { "a%f" } } },
        { "prog \"a %f\"", { { "prog" }, { "a %f" } } },
    };
    for (const SplitCase& c : cases) {
        const std::vector<ExecWord> words = launcher::splitExecLine(c.command);
        // Stops the test on a different count, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(words.size(), c.words.size()) << c.command;
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text, c.words[i].text) << c.command << " word " << i;
            EXPECT_EQ(words[i].isFieldCode, c.words[i].isFieldCode) << c.command << " word " << i;
        }
    }
}

// The arguments are those the launcher was started with; argv and warnings are the whole expected
// result, in order.
struct ExpandCase {
    const char* command;
    std::vector<std::string> arguments;
    std::vector<std::string> argv;
    std::vector<std::string> warnings;
};

TEST(ExpandExec, FieldCodesAndLeftoverArguments)
{
    // %f and %u take the next argument, %F and %U all that remain, and what nobody took goes to
    // the end. With "a" and "b", "prog %f %f %f" gives a to the first code, b to the second and
    // nothing to the third, which disappears. Unsupported and invalid codes are dropped with a
    // warning and use up no argument. The first word is the program and is not expanded, even when
    // it reads %f.
    const std::vector<ExpandCase> cases = {
        { "prog --x", { "a", "b" }, { "prog", "--x", "a", "b" }, {} },
        { "prog %f", { "a", "b" }, { "prog", "a", "b" }, {} },
        { "prog %u --after", { "a" }, { "prog", "a", "--after" }, {} },
        { "prog %f", {}, { "prog" }, {} },
        { "prog %f %f %f", { "a", "b" }, { "prog", "a", "b" }, {} },
        { "prog %F --after", { "a", "b", "c" }, { "prog", "a", "b", "c", "--after" }, {} },
        { "prog %U %f", { "a", "b" }, { "prog", "a", "b" }, {} },
        { "prog %f %F", { "a", "b", "c" }, { "prog", "a", "b", "c" }, {} },
        { "prog \"%f\"", { "a b" }, { "prog", "a b" }, {} },
        { "prog %c %i %k x", { "a" }, { "prog", "x", "a" },
            { "WARNING: Desktop file field code %c is not currently supported",
                "WARNING: Desktop file field code %i is not currently supported",
                "WARNING: Desktop file field code %k is not currently supported" } },
        { "prog %d %% %", { "a" }, { "prog", "a" },
            { "WARNING: Invalid desktop file field code %d", "WARNING: Invalid desktop file field code %%",
                "WARNING: Invalid desktop file field code %" } },
        { "%f x", { "a" }, { "%f", "x", "a" }, {} },
    };
    for (const ExpandCase& c : cases) {
        const std::vector<ExecWord> words = launcher::splitExecLine(c.command);
        const launcher::Expansion expansion = launcher::expandExec(words, c.arguments);
        EXPECT_EQ(expansion.argv, c.argv) << c.command;
        EXPECT_EQ(expansion.warnings, c.warnings) << c.command;
    }
}

TEST(IsDesktopEntryName, LooksAtThePartAfterTheLastDot)
{
    // Only the text after the last dot is compared, with its case. Nothing need stand before that
    // dot, but a name without a dot does not pass.
    EXPECT_TRUE(launcher::isDesktopEntryName("com.brenvo.desktop.desktop"));
    EXPECT_TRUE(launcher::isDesktopEntryName(".desktop"));
    EXPECT_FALSE(launcher::isDesktopEntryName("desktop"));
    EXPECT_FALSE(launcher::isDesktopEntryName("x.desktop.bak"));
    EXPECT_FALSE(launcher::isDesktopEntryName("x.Desktop"));
    // The program's own identifier ends the same way; the bundle's root holds no such file besides the entry.
    EXPECT_TRUE(launcher::isDesktopEntryName("com.brenvo.desktop"));
}

TEST(SearchPaths, PreviousValueFollowsOnlyWhenThereIsOne)
{
    // An unset and an empty previous value give the same result, without a colon at the end: an
    // empty element in PATH stands for the current directory.
    EXPECT_EQ(launcher::prependedSearchPath("/a", { "usr/bin/", "bin/" }, std::nullopt), "/a/usr/bin/:/a/bin/");
    EXPECT_EQ(launcher::prependedSearchPath("/a", { "usr/bin/" }, std::string()), "/a/usr/bin/");
    EXPECT_EQ(launcher::prependedSearchPath("/a", { "usr/bin/" }, std::string("/usr/bin:/bin")), "/a/usr/bin/:/usr/bin:/bin");
}

TEST(SearchPaths, EveryVariableInOrder)
{
    // Just these two variables have a previous value. The transparent comparator lets find take a
    // string_view without building a string.
    const std::map<std::string, std::string, std::less<>> previous = { { "PATH", "/usr/bin" }, { "GST_PLUGIN_SYSTEM_PATH_1_0", "/g" } };
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = previous.find(name);
        return found == previous.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    const std::string l = "/app/usr/lib/", i386 = "/app/usr/lib/i386-linux-gnu/", x64 = "/app/usr/lib/x86_64-linux-gnu/";
    // PATH and GST_PLUGIN_SYSTEM_PATH_1_0 end with their previous values; the other lists end with
    // their own last directory.
    const launcher::Environment expected = {
        { "PYTHONHOME", "/app/usr/" },
        { "PATH", "/app/usr/bin/:/app/usr/sbin/:/app/usr/games/:/app/bin/:/app/sbin/:/usr/bin" },
        { "LD_LIBRARY_PATH", l + ":" + i386 + ":" + x64 + ":/app/usr/lib32/:/app/usr/lib64/:/app/lib/:/app/lib/i386-linux-gnu/:"
                                                          "/app/lib/x86_64-linux-gnu/:/app/lib32/:/app/lib64/" },
        { "PYTHONPATH", "/app/usr/share/pyshared/" },
        { "XDG_DATA_DIRS", "/app/usr/share/" },
        { "PERLLIB", "/app/usr/share/perl5/:/app/usr/lib/perl5/" },
        { "GSETTINGS_SCHEMA_DIR", "/app/usr/share/glib-2.0/schemas/" },
        { "QT_PLUGIN_PATH", l + "qt4/plugins/:" + i386 + "qt4/plugins/:" + x64 + "qt4/plugins/:/app/usr/lib32/qt4/plugins/:"
                                                                                 "/app/usr/lib64/qt4/plugins/:"
                + l + "qt5/plugins/:" + i386 + "qt5/plugins/:" + x64 + "qt5/plugins/:"
                                                                       "/app/usr/lib32/qt5/plugins/:/app/usr/lib64/qt5/plugins/" },
        { "GST_PLUGIN_SYSTEM_PATH", "/app/usr/lib/gstreamer" },
        { "GST_PLUGIN_SYSTEM_PATH_1_0", "/app/usr/lib/gstreamer-1.0:/g" },
        { "PYTHONDONTWRITEBYTECODE", "1" },
    };
    EXPECT_EQ(launcher::launcherEnvironment("/app", lookup), expected);
}

} // namespace

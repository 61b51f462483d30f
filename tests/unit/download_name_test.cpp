/*
 * Follows a suggested download name until it is a path on disk: the name is reduced to one plain
 * component, split into stem and extension, and numbered until a predicate says the path is free.
 * The choice of directory is checked apart from that, with a predicate of its own. Both predicates
 * are lambdas over in-memory sets, so no real file or directory is looked at.
 */
#include "shell/core/download_name.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(DownloadName, SuggestedNamesAreReducedToAPlainFileName)
{
    // Slash and backslash both end a directory part, so only what follows the last one counts;
    // "dir/" leaves nothing and becomes "download". Control bytes are dropped rather than
    // replaced, while inner spaces and UTF-8 bytes stay.
    const std::pair<std::string, std::string> cases[] = {
        { "report.pdf", "report.pdf" },
        { "../../evil.sh", "evil.sh" },
        { "/etc/passwd", "passwd" },
        { "..\\..\\win.bat", "win.bat" },
        { "..", "download" },
        { ".", "download" },
        { "", "download" },
        { "dir/", "download" },
        { ".bashrc", "bashrc" },
        { "bad\nname\x01.txt", "badname.txt" },
        { "  spaced  ", "spaced" },
        { "nota fiscal (3).pdf", "nota fiscal (3).pdf" },
        { "relat\xC3\xB3rio.pdf", "relat\xC3\xB3rio.pdf" },
    };
    for (const auto& [suggested, clean] : cases)
        EXPECT_EQ(shell::cleanSuggestedName(suggested), clean) << suggested;
}

TEST(DownloadName, AVeryLongNameKeepsItsExtensionAndValidText)
{
    std::string stem;
    for (int i = 0; i < 150; ++i)
        stem += "\xC3\xA7"; // 300 bytes of two-byte characters
    std::string name = shell::cleanSuggestedName(stem + ".pdf");
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(name.ends_with(".pdf"));
    // Without the 4 bytes of ".pdf" the stem must have an even length; an odd one would mean that
    // the cut fell inside a two-byte character.
    EXPECT_EQ((name.size() - 4) % 2, 0u);
}

TEST(DownloadName, SplitsAtTheFirstDot)
{
    EXPECT_EQ(shell::splitDownloadName("report.pdf", "http://x/r"), (shell::NameParts { "report", ".pdf" }));
    EXPECT_EQ(shell::splitDownloadName("backup.tar.gz", "http://x/r"), (shell::NameParts { "backup", ".tar.gz" }));
    EXPECT_EQ(shell::splitDownloadName("README", "http://x/r"), (shell::NameParts { "README", "" }));
}

TEST(DownloadName, DataUrlsNamedAfterTheirMediaTypeBecomeUnknown)
{
    // The name here is just the text after the slash in "text/plain,hello", so it says nothing
    // about the content. The same name under an http URL is kept.
    EXPECT_EQ(shell::splitDownloadName("plain,hello.txt", "data:text/plain,hello"), (shell::NameParts { "Unknown", ".txt" }));
    EXPECT_EQ(shell::splitDownloadName("nota.csv", "data:text/csv,a;b"), (shell::NameParts { "nota", ".csv" }));
    EXPECT_EQ(shell::splitDownloadName("plain,hello.txt", "http://x/plain,hello"), (shell::NameParts { "plain,hello", ".txt" }));
}

TEST(DownloadName, TakenNamesGetTheNextNumber)
{
    std::set<std::string> taken = { "/home/caixa/Downloads/report.pdf", "/home/caixa/Downloads/report (1).pdf" };
    // Captures the set by reference, so the later assignment to it changes the answers too.
    auto isTaken = [&](const std::string& path) { return taken.contains(path); };
    EXPECT_EQ(shell::chooseDownloadPath("/home/caixa/Downloads", "report.pdf", "http://x", isTaken), "/home/caixa/Downloads/report (2).pdf");
    EXPECT_EQ(shell::chooseDownloadPath("/home/caixa/Downloads/", "novo.pdf", "http://x", isTaken), "/home/caixa/Downloads/novo.pdf");
    EXPECT_EQ(shell::chooseDownloadPath("/tmp", "../../etc/cron.d/x", "http://x", isTaken), "/tmp/x");
    taken = { "/d/README" };
    // With no extension to stand before, the number goes at the end.
    EXPECT_EQ(shell::chooseDownloadPath("/d", "README", "http://x", isTaken), "/d/README (1)");
}

TEST(DownloadDirectory, FallsBackToHomeThenTheCurrentDirectory)
{
    std::set<std::string> usable = { "/home/caixa/Downloads", "/home/caixa" };
    auto isUsable = [&](const std::string& path) { return usable.contains(path); };
    EXPECT_EQ(shell::downloadDirectory("/home/caixa/Downloads", "/home/caixa", "/work", isUsable), "/home/caixa/Downloads");
    EXPECT_EQ(shell::downloadDirectory(std::nullopt, "/home/caixa", "/work", isUsable), "/home/caixa");
    EXPECT_EQ(shell::downloadDirectory("/home/caixa/Missing", "/home/caixa", "/work", isUsable), "/home/caixa");
    // "/work" is not in the usable set: the last fallback is returned even though the predicate
    // would refuse it.
    EXPECT_EQ(shell::downloadDirectory("/read-only", "/nohome", "/work", isUsable), "/work");
    EXPECT_EQ(shell::downloadDirectory(std::nullopt, std::nullopt, "/work", isUsable), "/work");
}

} // namespace

/*
 * Covers the life of a saved print choice: reading it from key file text, switching its silent
 * flag, deciding from it whether a print shows the dialog, and storing it on disk. The first three
 * work on plain strings and values, so their cases are tables or edits of one sample text. Only
 * the storage tests touch the file system, each in a temporary directory of its own.
 */
#include "shell/core/print_settings.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace std::string_view_literals;
using shell::DialogReason;
using shell::PrintPlan;
using shell::PrintRoute;
using shell::SavedPrintChoice;

// As GTK writes the two groups, with the program's own after them.
constexpr std::string_view kSaved = R"([Print Settings]
printer=Print to File
output-uri=file:///home/caixa/recibo.pdf
output-file-format=pdf
n-copies=2

[Page Setup]
PPDName=iso_a4
DisplayName=A4
Width=210
Height=297
Orientation=portrait

[Brenvo]
silent=true
)";

// Swaps the first occurrence only. The searched text must be present: otherwise find() gives npos
// and replace() throws std::out_of_range, so a case cannot silently test the unmodified sample.
std::string replaced(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result(text);
    result.replace(result.find(from), from.size(), to);
    return result;
}

TEST(PrintSettings, TheSavedChoiceIsReadOnlyFromAWholeFile)
{
    // An empty expectation means that no choice can be read at all; otherwise it holds the printer
    // and the silent flag.
    struct Case {
        std::string text;
        std::optional<std::pair<std::string, bool>> expected;
    };
    // Two kinds of damage are told apart. A missing or odd silent value still gives the printer
    // with the flag off, while a missing or empty printer, or a missing page setup group, voids
    // the whole choice.
    const Case cases[] = {
        { std::string(kSaved), std::pair<std::string, bool> { "Print to File", true } },
        { replaced(kSaved, "silent=true", "silent=false"), std::pair<std::string, bool> { "Print to File", false } },
        // Only a real "true" prints without asking.
        { replaced(kSaved, "silent=true", "silent=sim"), std::pair<std::string, bool> { "Print to File", false } },
        { replaced(kSaved, "[Brenvo]\nsilent=true\n", ""), std::pair<std::string, bool> { "Print to File", false } },
        { replaced(kSaved, "printer=Print to File\n", ""), std::nullopt },
        { replaced(kSaved, "printer=Print to File", "printer="), std::nullopt },
        { replaced(kSaved, "[Page Setup]", "[Outra Coisa]"), std::nullopt },
        { "", std::nullopt },
        { std::string("\0\xff[Print Settings\nprinter=\n\x80"sv), std::nullopt },
        { "printer=Print to File\nsilent=true\n", std::nullopt },
    };
    for (const Case& c : cases) {
        std::optional<SavedPrintChoice> saved = shell::readSavedPrintChoice(c.text);
        // Must stop the test on a mismatch, because the lines below dereference the expectation
        // whenever a choice was read.
        ASSERT_EQ(saved.has_value(), c.expected.has_value()) << c.text;
        if (saved) {
            EXPECT_EQ(saved->printer, c.expected->first) << c.text;
            EXPECT_EQ(saved->isSilent, c.expected->second) << c.text;
        }
    }
}

TEST(PrintSettings, SettingSilentKeepsWhatGtkWrote)
{
    std::optional<std::string> off = shell::withSilent(kSaved, false);
    ASSERT_TRUE(off);
    EXPECT_FALSE(shell::readSavedPrintChoice(*off)->isSilent);
    EXPECT_NE(off->find("n-copies=2"), std::string::npos);
    EXPECT_NE(off->find("output-uri=file:///home/caixa/recibo.pdf"), std::string::npos);
    EXPECT_NE(off->find("Orientation=portrait"), std::string::npos);
    // Switching off and on again gives back the same text byte for byte, so group order, key order
    // and blank lines all survive the edit.
    EXPECT_EQ(*shell::withSilent(*off, true), std::string(kSaved));

    // A file written before the question was answered gets the group.
    std::optional<std::string> added = shell::withSilent(replaced(kSaved, "[Brenvo]\nsilent=true\n", ""), true);
    ASSERT_TRUE(added);
    EXPECT_TRUE(shell::readSavedPrintChoice(*added)->isSilent);

    // Text that cannot be parsed gives no result, rather than a new file holding only the silent
    // group.
    EXPECT_FALSE(shell::withSilent("\x80\x81 not a key file", true));
}

TEST(PrintSettings, OnlyAnAgreedChoicePrintsWithoutTheDialog)
{
    const SavedPrintChoice silent { "Caixa", true };
    const SavedPrintChoice asking { "Caixa", false };
    struct Case {
        std::optional<SavedPrintChoice> saved;
        bool isDialogRequested;
        PrintPlan expected;
        bool asks;
    };
    // Without a saved choice the reason is NoChoice even when the dialog was requested. With one,
    // a request wins over the silent flag, and only a silent choice without a request skips the
    // dialog. Asking afterwards is left out just for Preselected, where the user has already
    // answered no.
    const Case cases[] = {
        { std::nullopt, false, { PrintRoute::Dialog, DialogReason::NoChoice }, true },
        { std::nullopt, true, { PrintRoute::Dialog, DialogReason::NoChoice }, true },
        { silent, false, { PrintRoute::Silent, DialogReason::NoChoice }, false },
        { silent, true, { PrintRoute::Dialog, DialogReason::Requested }, true },
        { asking, false, { PrintRoute::Dialog, DialogReason::Preselected }, false },
        { asking, true, { PrintRoute::Dialog, DialogReason::Requested }, true },
    };
    for (const Case& c : cases) {
        const PrintPlan plan = shell::planPrint(c.saved, c.isDialogRequested);
        // The failure message shows the saved flag as 1 or 0, and -1 when nothing was saved.
        EXPECT_EQ(plan, c.expected) << (c.saved ? c.saved->isSilent : -1) << c.isDialogRequested;
        // On the silent route no dialog appears, so the asks column of that row is not checked.
        if (plan.route == PrintRoute::Dialog) {
            EXPECT_EQ(shell::asksAfterDialog(plan.reason), c.asks);
        }
    }
    // The dialog that follows a failed silent print asks again: the printer chosen there is a new one.
    EXPECT_TRUE(shell::asksAfterDialog(DialogReason::SavedPrinterFailed));
    // A print for another page or one of a flood keeps nothing and asks nothing: it must not turn silent printing off.
    for (DialogReason reason : { DialogReason::OtherPage, DialogReason::TooMany }) {
        EXPECT_FALSE(shell::keepsChoice(reason));
        EXPECT_FALSE(shell::asksAfterDialog(reason));
    }
    EXPECT_TRUE(shell::keepsChoice(DialogReason::Preselected));
}

// Gives each test a fresh directory, so leftovers can be counted and tests cannot meet each
// other's files.
class PrintSettingsFile : public testing::Test {
protected:
    void SetUp() override
    {
        // g_mkdtemp writes the final name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/print-settings-XXXXXX";
        ASSERT_TRUE(g_mkdtemp(pattern));
        m_dir = pattern;
        m_path = (m_dir / "print-settings.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::string m_path;
};

TEST_F(PrintSettingsFile, ReplacesADamagedFileWholeAndPrivately)
{
    // Before the first write there is no file, and loading gives an empty result.
    EXPECT_FALSE(shell::loadPrintSettings(m_path));
    std::ofstream(m_path) << "\xff\xfe damaged";
    ::chmod(m_path.c_str(), 0644);

    EXPECT_EQ(shell::storePrintSettings(m_path, kSaved), std::nullopt);
    EXPECT_EQ(shell::loadPrintSettings(m_path), std::string(kSaved));
    struct stat info;
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    // The damaged file was made 0644 above, so 0600 proves that storing narrows the mode instead
    // of keeping the old one.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing of the write is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

TEST_F(PrintSettingsFile, AFailedWriteIsAnErrorAndLeavesWhatWasThere)
{
    // A directory in the file's place makes the write fail for root too, which taking away
    // permission bits would not.
    std::filesystem::create_directory(m_path);
    std::optional<std::string> error = shell::storePrintSettings(m_path, kSaved);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->empty());
    EXPECT_TRUE(std::filesystem::is_directory(m_path));
    EXPECT_FALSE(shell::loadPrintSettings(m_path));

    // The parent directory does not exist, and storing reports that as an error instead of
    // creating it.
    const std::string missingDir = (m_dir / "gone" / "print-settings.ini").string();
    EXPECT_TRUE(shell::storePrintSettings(missingDir, kSaved));
}

} // namespace

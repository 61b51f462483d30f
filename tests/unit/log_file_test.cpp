#include "shell/core/log_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/brenvo-log-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        path = root / "state" / "com.brenvo.desktop" / "brenvo.log";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    fs::path path;
};

TEST_F(LogFileTest, MakesAPrivateFileInAPrivateDirectory)
{
    shell::LogFile log(path.string());
    ASSERT_TRUE(log.append("start: Brenvo 1.0.0"));
    EXPECT_EQ(contents(path), "start: Brenvo 1.0.0\n");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // A file made earlier with a looser mode is made private when it is next written.
    ::chmod(path.c_str(), 0644);
    shell::LogFile again(path.string());
    ASSERT_TRUE(again.append("start: again"));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(LogFileTest, TurnsOverIntoTwoOlderFilesEachUnderTheLimit)
{
    shell::LogFile log(path.string(), 100);
    // 30 lines of 20 bytes: each file takes four before the fifth would pass 100 bytes.
    for (int i = 0; i < 30; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "event-%02d: 123456789", i);
        ASSERT_TRUE(log.append(line));
    }
    for (const fs::path& file : { path, fs::path(path.string() + ".1"), fs::path(path.string() + ".2") }) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LT(fs::file_size(file), 100u) << file;
    }
    EXPECT_FALSE(fs::exists(path.string() + ".3"));
    EXPECT_EQ(contents(path).substr(0, 9), "event-28:");
    EXPECT_EQ(contents(path.string() + ".1").substr(0, 9), "event-24:");
    EXPECT_EQ(contents(path.string() + ".2").substr(0, 9), "event-20:");

    // The last lines run across the current file and the one before it, oldest first.
    const std::vector<std::string> last = log.lastLines(3);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].substr(0, 8), "event-27");
    EXPECT_EQ(last[2].substr(0, 8), "event-29");
    EXPECT_EQ(log.lastLines(200).size(), 6u);
}

TEST_F(LogFileTest, AWriterFollowsAFileThatAnotherProcessTurnedOver)
{
    shell::LogFile first(path.string(), 100);
    shell::LogFile second(path.string(), 100);
    ASSERT_TRUE(first.append("first-a: 123456789012345678901234567890"));
    ASSERT_TRUE(second.append("second-a: 123456789012345678901234567890"));
    // This one moves the file away; the other must not keep writing into the moved file.
    ASSERT_TRUE(first.append("first-b: 1234567890"));
    ASSERT_TRUE(second.append("second-b: 1234567890"));
    EXPECT_EQ(contents(path), "first-b: 1234567890\nsecond-b: 1234567890\n");
}

TEST_F(LogFileTest, NeverWritesThroughASymbolicLink)
{
    fs::create_directories(path.parent_path());
    const fs::path elsewhere = root / "elsewhere";
    std::ofstream(elsewhere) << "";
    fs::create_symlink(elsewhere, path);
    shell::LogFile log(path.string());
    EXPECT_FALSE(log.append("start: x"));
    EXPECT_EQ(contents(elsewhere), "");
}

TEST(LogLines, LastLinesOfAText)
{
    EXPECT_EQ(shell::lastLinesOf("", 3), std::vector<std::string> {});
    EXPECT_EQ(shell::lastLinesOf("a\nb\nc\n", 2), (std::vector<std::string> { "b", "c" }));
    EXPECT_EQ(shell::lastLinesOf("a\nb\nc", 5), (std::vector<std::string> { "a", "b", "c" }));
}

TEST(LogPlaces, StateHome)
{
    EXPECT_EQ(shell::userStateHome("/var/state", "/home/caixa"), "/var/state");
    EXPECT_EQ(shell::userStateHome("relative", "/home/caixa"), "/home/caixa/.local/state");
    EXPECT_EQ(shell::userStateHome(std::nullopt, "/home/caixa"), "/home/caixa/.local/state");
    EXPECT_EQ(shell::userStateHome(std::nullopt, std::nullopt), std::nullopt);
}

} // namespace

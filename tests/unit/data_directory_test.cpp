/*
 * Checks that shell::makeDataDirectoryPrivate closes an existing data directory and its cookie jar
 * to other users, and that shell::defaultDataDirectory picks the right path. The PrivateStore
 * tests work on real files below a temporary root, which is removed after each test. The last test
 * only passes strings and touches no files.
 */
#include "shell/core/data_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link is described itself and not its target. The mask drops the file type and
// keeps the permission, set-id and sticky bits.
unsigned modeOf(const fs::path& path)
{
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class PrivateStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/brenvo-store-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        // Only a path so far: each test creates the directory itself, or leaves it missing on
        // purpose.
        store = root / "com.brenvo.desktop";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    fs::path store;
};

TEST_F(PrivateStore, AnOpenStoreAndJarBecomePrivate)
{
    struct Case {
        const char* what;
        unsigned directoryMode;
        int jarMode; // -1: no jar yet
    };
    const Case cases[] = {
        { "made by hand with 0755, jar 0644", 0755, 0644 },
        { "world-writable, jar world-writable", 0777, 0666 },
        { "already private", 0700, 0600 },
        { "no jar yet", 0755, -1 },
    };
    for (const Case& c : cases) {
        // The mode is set by a separate chmod because the umask would narrow one given at
        // creation: 0777 under umask 022 would become 0755.
        fs::create_directory(store);
        ::chmod(store.c_str(), c.directoryMode);
        if (c.jarMode >= 0) {
            int fd = ::open((store / "cookies").c_str(), O_WRONLY | O_CREAT, 0600);
            // These ten bytes are the content that must survive; the size check below looks for
            // 10.
            ASSERT_GE(::write(fd, "# cookies\n", 10), 0);
            ::close(fd);
            ::chmod((store / "cookies").c_str(), unsigned(c.jarMode));
        }
        shell::makeDataDirectoryPrivate(store.string());
        EXPECT_EQ(modeOf(store), 0700u) << c.what;
        EXPECT_EQ(modeOf(store / "cookies"), 0600u) << c.what;
        // An existing jar keeps its cookies; a new one is empty, as an empty jar holds none.
        EXPECT_EQ(fs::file_size(store / "cookies"), c.jarMode >= 0 ? 10u : 0u) << c.what;
        // Without this the "no jar yet" case would find the jar of the case before it.
        fs::remove_all(store);
    }
}

TEST_F(PrivateStore, AJarThatIsALinkIsNotFollowed)
{
    fs::create_directory(store);
    const fs::path elsewhere = root / "elsewhere";
    {
        int fd = ::open(elsewhere.c_str(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
    }
    ::chmod(elsewhere.c_str(), 0644);
    // If the call followed this link, the target's 0644 would turn into 0600. The directory itself
    // must still become private.
    fs::create_symlink(elsewhere, store / "cookies");
    shell::makeDataDirectoryPrivate(store.string());
    EXPECT_EQ(modeOf(store), 0700u);
    EXPECT_TRUE(fs::is_symlink(store / "cookies"));
    EXPECT_EQ(modeOf(elsewhere), 0644u);
}

TEST_F(PrivateStore, AStoreOfAnotherUserIsLeftAlone)
{
    // Only root may give a directory away. Root could also change its mode afterwards, so the
    // unchanged 0755 shows that ownership decides, not a failed chmod.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the directory to another user";
    fs::create_directory(store);
    ::chmod(store.c_str(), 0755);
    ASSERT_EQ(::chown(store.c_str(), 65534, 65534), 0);
    shell::makeDataDirectoryPrivate(store.string());
    EXPECT_EQ(modeOf(store), 0755u);
    // No jar may be created in a directory that belongs to someone else.
    EXPECT_FALSE(fs::exists(store / "cookies"));
}

TEST_F(PrivateStore, AMissingDirectoryIsNotCreated)
{
    shell::makeDataDirectoryPrivate(store.string());
    EXPECT_FALSE(fs::exists(store));
}

TEST(DataDirectory, FromTheDataHome)
{
    using shell::defaultDataDirectory;
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", "/data", "/home/caixa"), "/data/com.brenvo.desktop");
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", "/data/", "/home/caixa"), "/data/com.brenvo.desktop");
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", std::nullopt, "/home/caixa"), "/home/caixa/.local/share/com.brenvo.desktop");
    // A relative data home is ignored like a missing one, and so is an empty one in the next line.
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", "relative/data", "/home/caixa"), "/home/caixa/.local/share/com.brenvo.desktop");
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", "", "/home/caixa/"), "/home/caixa/.local/share/com.brenvo.desktop");
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", "/data", std::nullopt), "/data/com.brenvo.desktop");
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", std::nullopt, std::nullopt), std::nullopt);
    // An empty home counts as no home, so there is no path to offer; a path built from it would
    // start at the root directory.
    EXPECT_EQ(defaultDataDirectory("com.brenvo.desktop", std::nullopt, ""), std::nullopt);
}

} // namespace

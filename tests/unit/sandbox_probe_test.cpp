#include "shell/core/sandbox_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using shell::SandboxProbe;

TEST(SandboxProbe, MissingProgramsMeanNoSandbox)
{
    SandboxProbe noBubblewrap({}, "/nonexistent/bwrap");
    ASSERT_TRUE(noBubblewrap.result());
    EXPECT_EQ(*noBubblewrap.result(), "/nonexistent/bwrap: No such file or directory");

    SandboxProbe noProxy({}, std::string(shell::kBubblewrap), "/nonexistent/xdg-dbus-proxy");
    ASSERT_TRUE(noProxy.result());
    EXPECT_EQ(*noProxy.result(), "/nonexistent/xdg-dbus-proxy: No such file or directory");

    // A tool that fails says nothing: the line still gives a reason.
    SandboxProbe failing({}, "/bin/false");
    ASSERT_TRUE(failing.result());
    EXPECT_EQ(*failing.result(), "no reason given");
}

// The engine's optional binds below the user's directories end bubblewrap when a directory lies below a file.
TEST(SandboxProbe, AUserDirectoryBelowAFileMeansNoSandbox)
{
    if (::access(std::string(shell::kBubblewrap).c_str(), X_OK) != 0 || SandboxProbe({}).result())
        GTEST_SKIP() << "the sandbox cannot start on this machine at all";
    char pattern[] = "/tmp/brenvo-probe-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string file = pattern;

    SandboxProbe missing({ "/nonexistent/home/.cache", "/tmp" });
    EXPECT_FALSE(missing.result()) << *missing.result();

    SandboxProbe belowFile({ "/tmp", file + "/share" });
    ASSERT_TRUE(belowFile.result());
    EXPECT_NE(belowFile.result()->find("Not a directory"), std::string::npos) << *belowFile.result();

    // The directory itself a file: the engine binds paths below it.
    SandboxProbe isFile({ file });
    ASSERT_TRUE(isFile.result());
    EXPECT_NE(isFile.result()->find(file), std::string::npos) << *isFile.result();
    ::unlink(pattern);
}

// The engine follows links on the way to a user directory: a directory reached through one is bound, one that a link
// leads below a file is not.
TEST(SandboxProbe, ADirectoryBehindALinkIsBoundWhereTheLinkLeads)
{
    if (::access(std::string(shell::kBubblewrap).c_str(), X_OK) != 0 || SandboxProbe({}).result())
        GTEST_SKIP() << "the sandbox cannot start on this machine at all";
    char pattern[] = "/tmp/brenvo-probe-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string root = pattern;
    ASSERT_EQ(::mkdir((root + "/real").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/real/cache").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((root + "/real").c_str(), (root + "/link").c_str()), 0);
    const int fd = ::open((root + "/file").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::symlink((root + "/file").c_str(), (root + "/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("/var/tmp", (root + "/to-var-tmp").c_str()), 0);

    SandboxProbe behindLink({ root + "/link/cache", root + "/link/not-yet" });
    EXPECT_FALSE(behindLink.result()) << *behindLink.result();

    SandboxProbe belowFile({ root + "/to-file/cache" });
    ASSERT_TRUE(belowFile.result());
    EXPECT_EQ(*belowFile.result(), root + "/to-file/cache: Not a directory");

    SandboxProbe intoVarTmp({ root + "/to-var-tmp" });
    ASSERT_TRUE(intoVarTmp.result());
    EXPECT_EQ(*intoVarTmp.result(), root + "/to-var-tmp: below /var/tmp, which the sandbox replaces");

    for (const char* name : { "/to-var-tmp", "/to-file", "/file", "/link", "/real/cache", "/real" })
        ::remove((root + name).c_str());
    ::rmdir(pattern);
}

// A local display is reached through its socket file only; a display on a host over TCP.
TEST(SandboxProbe, TheWebProcessReachesALocalDisplayThroughItsSocketFileOnly)
{
    const auto isSocket = [](const std::string& path) { return path == "/tmp/.X11-unix/X0" || path == "/run/x/display"; };
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        { ":0", std::nullopt },
        { ":0.0", std::nullopt },
        { "unix:0", std::nullopt },
        { "/run/x/display:0", std::nullopt },
        { ":7", "DISPLAY :7: no socket /tmp/.X11-unix/X7 to bind in (an abstract socket is out of the sandbox's reach)" },
        { "unix:7.1", "DISPLAY unix:7.1: no socket /tmp/.X11-unix/X7 to bind in (an abstract socket is out of the sandbox's reach)" },
        { "/run/y/display:0", "DISPLAY /run/y/display:0: no socket /run/y/display to bind in (an abstract socket is out of the sandbox's reach)" },
        { "localhost:10.0", std::nullopt },
        { "terminal.loja:0", std::nullopt },
        { "", std::nullopt },
        { "garbage", std::nullopt },
        { ":x", std::nullopt },
    };
    for (const auto& [display, reason] : cases)
        EXPECT_EQ(shell::unreachableDisplay(display, isSocket), reason) << display;
}

// The engine's /var/tmp is a link to /tmp, which a directory below it would have to replace: whether it exists yet
// or not (the data directory is made after the probe).
TEST(SandboxProbe, AUserDirectoryBelowVarTmpMeansNoSandbox)
{
    for (const char* directory : { "/var/tmp", "/var/tmp/", "/var/tmp/shop/home", "/var//tmp/x", "/var/tmp/../tmp/y" }) {
        SandboxProbe probe({ "/tmp", directory }, "/bin/true", "/bin/true");
        ASSERT_TRUE(probe.result()) << directory;
        EXPECT_EQ(*probe.result(), std::string(directory) + ": below /var/tmp, which the sandbox replaces");
    }
    for (const char* directory : { "/var/tmpfiles", "/var/tmp2/x", "/var/tmp/../lib/x" })
        EXPECT_FALSE(SandboxProbe({ directory }, "/bin/true", "/bin/true").result()) << directory;
}

} // namespace

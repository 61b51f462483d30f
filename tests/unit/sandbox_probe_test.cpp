#include "shell/core/sandbox_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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

/*
 * Runs against a real child process to check the search by name and the reading of its run queue
 * wait, then checks the parser on fixed texts.
 */
#include "shell/core/process_tree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProcessTree, FindsAChildByNameAndReadsItsWaitForACpu)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execlp("sleep", "sleep", "30", nullptr);
        ::_exit(127);
    }
    std::vector<pid_t> found;
    // Until execlp takes effect the child still bears the test's name, so this polls for about a
    // second, 100 times 10 ms.
    for (int i = 0; i < 100 && found.empty(); ++i) {
        found = shell::processesBelow(::getpid(), "sleep");
        if (found.empty())
            ::usleep(10000);
    }
    EXPECT_EQ(found, std::vector<pid_t> { child });
    EXPECT_TRUE(shell::processesBelow(::getpid(), "no such name").empty());
    EXPECT_TRUE(shell::runQueueWait(child).has_value());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now, so nothing is left to read.
    EXPECT_FALSE(shell::runQueueWait(child).has_value());
}

TEST(ProcessTree, TheWaitIsTheSecondFieldOfSchedstat)
{
    EXPECT_EQ(shell::parseRunQueueWait("1873551418 1054231373 2793"), 1054231373u);
    // Two fields are enough; the third is not required.
    EXPECT_EQ(shell::parseRunQueueWait("5 7"), 7u);
    EXPECT_EQ(shell::parseRunQueueWait(""), std::nullopt);
    EXPECT_EQ(shell::parseRunQueueWait("12"), std::nullopt);
    EXPECT_EQ(shell::parseRunQueueWait("12 x 3"), std::nullopt);
}

} // namespace

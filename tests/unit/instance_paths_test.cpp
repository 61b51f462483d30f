/*
 * Checks how the lock and socket paths follow from the data store, so that starts on the same
 * store meet at the same lock and different stores stay apart. It also checks the activation
 * message, whose builder and parser must agree on one strict format.
 */
#include "shell/core/instance_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(InstancePaths, OneLockPerDataStoreInTheRuntimeDirectoryElseInTheStore)
{
    const shell::InstancePaths first = shell::instancePaths("/run/user/1000", "/home/caixa/.local/share/com.brenvo.desktop", "com.brenvo.desktop");
    EXPECT_TRUE(first.lock.starts_with("/run/user/1000/com.brenvo.desktop/instance-")) << first.lock;
    EXPECT_TRUE(first.lock.ends_with(".lock"));
    // Taking off ".socket" (7 characters) and ".lock" (5) must leave the same stem, so the two
    // files stay a pair.
    EXPECT_EQ(first.socket.substr(0, first.socket.size() - 7), first.lock.substr(0, first.lock.size() - 5));
    // Another store of the same user has a lock of its own; the same store always the same one.
    EXPECT_NE(shell::instancePaths("/run/user/1000", "/srv/caixa2", "com.brenvo.desktop").lock, first.lock);
    EXPECT_EQ(shell::instancePaths("/run/user/1000", "/home/caixa/.local/share/com.brenvo.desktop", "com.brenvo.desktop").lock, first.lock);

    // A relative runtime directory such as "run" is treated like a missing one.
    for (std::optional<std::string_view> none : { std::optional<std::string_view>(), std::optional<std::string_view>("run") }) {
        const shell::InstancePaths inStore = shell::instancePaths(none, "/home/caixa/.local/share/com.brenvo.desktop", "com.brenvo.desktop");
        EXPECT_EQ(inStore.lock, "/home/caixa/.local/share/com.brenvo.desktop/instance.lock");
        EXPECT_EQ(inStore.socket, "/home/caixa/.local/share/com.brenvo.desktop/instance.socket");
    }
}

TEST(InstancePaths, TheActivationTokenComesBackOnlyAsPlainText)
{
    // The empty token is valid and comes back as an empty string, not as nullopt.
    for (const char* token : { "", "_TIME12345", "gnome-shell/Brenvo/2345-0-caixa_TIME987" })
        EXPECT_EQ(shell::activationToken(shell::activationMessage(token)), token);
    // In turn: a space in the token, no final newline, another verb, a control character, nothing
    // at all.
    for (const char* message : { "activate a b\n", "activate x", "raise x\n", "activate \x1b[2J\n", "" })
        EXPECT_EQ(shell::activationToken(message), std::nullopt) << message;
    EXPECT_EQ(shell::activationToken(shell::activationMessage(std::string(513, 'x'))), std::nullopt);
}

} // namespace

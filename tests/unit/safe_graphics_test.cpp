/*
 * Checks the choice between default and safe graphics. A saved state names the engine version that
 * failed; the choice weighs it against the user's variables and the running engine, and early
 * deaths are counted as the evidence of a failure. Texts, variables, versions and times are all
 * passed in as arguments, so the cases need no file, environment setup or waiting.
 */
#include "shell/core/safe_graphics.h"

#include <gtest/gtest.h>

namespace {

using shell::EngineVersion;
using shell::GraphicsMode;
using namespace std::chrono_literals;

using Environment = std::vector<std::pair<std::string_view, std::optional<std::string_view>>>;

TEST(SafeGraphics, TheStateFileReadsBackAndAnythingElseIsNoState)
{
    const shell::GraphicsState state { { 2, 50, 6 } };
    const auto read = shell::parseGraphicsState(shell::graphicsStateText(state));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->failedWith, state.failedWith);
    // A near miss gives no state rather than a partial one: safe=false, a missing failed-with, a
    // version of two numbers or another group is each enough.
    for (const char* text : { "", "[Graphics]\nsafe=false\nfailed-with=2.50.6\n", "[Graphics]\nsafe=true\n",
             "[Graphics]\nsafe=true\nfailed-with=2.50\n", "[Other]\nsafe=true\nfailed-with=2.50.6\n", "\x01\x02garbage" })
        EXPECT_FALSE(shell::parseGraphicsState(text)) << text;
    // Comments, CR LF line ends and spaces around keys and values do not spoil a file.
    EXPECT_TRUE(shell::parseGraphicsState("# by hand\r\n[Graphics]\r\n safe = true \r\nfailed-with= 2.48.0\r\n"));
}

TEST(SafeGraphics, TheUsersVariablesWinThenTheStateUnlessTheEngineIsNewer)
{
    // With 2.50.6 running, a failure in 2.50.6 or 2.52.0 keeps safe mode, while one in 2.50.5 or
    // 2.48.9 is outdated: the mode is the default and the state is to be cleared. A variable that
    // is set wins over this, even when its value is empty; nullopt stands for an unset one.
    const EngineVersion running { 2, 50, 6 };
    const shell::GraphicsState failedHere { running };
    const struct {
        const char* what;
        Environment environment;
        std::optional<shell::GraphicsState> state;
        GraphicsMode mode;
        bool clears;
        bool speaks;
    } cases[] = {
        { "nothing", {}, std::nullopt, GraphicsMode::Default, false, false },
        { "the state", {}, failedHere, GraphicsMode::Safe, false, true },
        { "the state of a newer engine, now gone back", {}, shell::GraphicsState { { 2, 52, 0 } }, GraphicsMode::Safe, false, true },
        { "a newer engine than the one that failed", {}, shell::GraphicsState { { 2, 50, 5 } }, GraphicsMode::Default, true, true },
        { "a newer minor version", {}, shell::GraphicsState { { 2, 48, 9 } }, GraphicsMode::Default, true, true },
        { "the user's 0", { { shell::kDmabufVariable, "0" } }, failedHere, GraphicsMode::SetByEnvironment, false, false },
        { "the user's 1", { { shell::kDmabufVariable, "1" } }, std::nullopt, GraphicsMode::SetByEnvironment, false, false },
        { "compositing off", { { "WEBKIT_DISABLE_COMPOSITING_MODE", "" } }, failedHere, GraphicsMode::SetByEnvironment, false, false },
        { "unset variables", { { shell::kDmabufVariable, std::nullopt } }, failedHere, GraphicsMode::Safe, false, true },
    };
    for (const auto& c : cases) {
        const shell::GraphicsChoice choice = shell::chooseGraphics(c.environment, c.state, running);
        EXPECT_EQ(choice.mode, c.mode) << c.what;
        EXPECT_EQ(choice.clearsState, c.clears) << c.what;
        EXPECT_EQ(!choice.stderrLine.empty(), c.speaks) << c.what;
        EXPECT_FALSE(choice.description.empty()) << c.what;
    }
    const shell::GraphicsChoice user = shell::chooseGraphics({ { shell::kDmabufVariable, "0" } }, std::nullopt, running);
    EXPECT_EQ(user.description, "set by the environment (WEBKIT_DISABLE_DMABUF_RENDERER=0)");
}

TEST(SafeGraphics, TheSecondDeathBeforeTheFirstFrameWithinAMinuteIsTheEvidence)
{
    shell::FirstFrameDeaths early;
    EXPECT_FALSE(early.onDeathBeforeFirstFrame(2s));
    EXPECT_TRUE(early.onDeathBeforeFirstFrame(5s));
    // The evidence is given once: a third early death must not report it again.
    EXPECT_FALSE(early.onDeathBeforeFirstFrame(6s)); // once

    shell::FirstFrameDeaths late;
    EXPECT_FALSE(late.onDeathBeforeFirstFrame(30s));
    // This is the second death too, but at 61 s it falls outside the minute.
    EXPECT_FALSE(late.onDeathBeforeFirstFrame(61s));
}

TEST(SafeGraphics, EngineVersionsCompareByNumber)
{
    // As text, 2.9.0 would sort after 2.10.0. The parentheses keep the macro from splitting its
    // arguments at the commas within the braces.
    EXPECT_LT((EngineVersion { 2, 9, 0 }), (EngineVersion { 2, 10, 0 }));
    EXPECT_EQ(shell::parseEngineVersion("2.50.6"), (EngineVersion { 2, 50, 6 }));
    EXPECT_FALSE(shell::parseEngineVersion("2.50"));
    EXPECT_FALSE(shell::parseEngineVersion("2.x.6"));
}

} // namespace

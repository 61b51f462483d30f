#pragma once
// Safe graphics: when the web process dies before its first frame, the GPU path (the engine's DMA-BUF renderer) is
// the usual cause, and the known remedy is to turn it off before the engine starts. Which mode a start takes, the
// small state file that remembers the choice, and when the evidence is enough.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

struct EngineVersion {
    unsigned major = 0, minor = 0, micro = 0;
    auto operator<=>(const EngineVersion&) const = default; // NOLINT(modernize-use-nullptr): a false finding on the defaulted comparison
    std::string text() const;
};

std::optional<EngineVersion> parseEngineVersion(std::string_view);

/// The variable that turns the DMA-BUF renderer off, and the ones whose presence (whatever the value) says that the
/// user or the installer chose the graphics: the program then never overrides them.
inline constexpr std::string_view kDmabufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";
inline constexpr std::array<std::string_view, 2> kGraphicsVariables { kDmabufVariable, "WEBKIT_DISABLE_COMPOSITING_MODE" };

/// The file in the data store directory that remembers safe graphics for the user.
inline constexpr std::string_view kGraphicsStateFileName = "graphics.ini";

/// What the file says: safe graphics were chosen because the web process died before its first frame with that
/// engine.
struct GraphicsState {
    EngineVersion failedWith;
};

std::optional<GraphicsState> parseGraphicsState(std::string_view text);
std::string graphicsStateText(const GraphicsState&);

enum class GraphicsMode {
    Default,
    Safe,
    SetByEnvironment,
};

/// How this start draws, and what it says about it.
struct GraphicsChoice {
    GraphicsMode mode = GraphicsMode::Default;
    bool clearsState = false; // the engine is newer than the one that failed: the file goes
    std::string stderrLine;   // one line when the program chose (empty for the default)
    std::string description;  // for the log: the mode and the variables that decide it
    bool isRestart = false;   // this start is the program's own, into safe graphics
};

/// Set by the program for the start into safe graphics that it makes itself, and taken away by that start.
inline constexpr std::string_view kRestartVariable = "BRENVO_SAFE_GRAPHICS_RESTART";

/// The choice for a start: the user's variables first, then the state file (unless the engine is newer than the one
/// that failed), else the engine's default.
GraphicsChoice chooseGraphics(const std::vector<std::pair<std::string_view, std::optional<std::string_view>>>& environment,
    const std::optional<GraphicsState>&, EngineVersion running);

/// Counts the web processes that die before their first frame in the first minute after start; the second one is
/// the evidence. Pure: the caller passes the time since start.
class FirstFrameDeaths {
public:
    static constexpr std::chrono::seconds kWindow { 60 };
    static constexpr unsigned kEvidence = 2;

    /// True once, on the death that makes the evidence.
    bool onDeathBeforeFirstFrame(std::chrono::steady_clock::duration sinceStart);

private:
    unsigned m_deaths = 0;
};

} // namespace shell

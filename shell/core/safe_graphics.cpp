/*
 * Turns the remembered graphics state into text and back, and picks the graphics mode for a start.
 * What graphicsStateText writes, parseGraphicsState can read, and chooseGraphics weighs that state
 * against the environment and the running engine's version. Nothing here touches a file or a
 * variable: the returned GraphicsChoice only says what applies, and its clearsState asks the
 * caller to remove the state. FirstFrameDeaths keeps a count of its own, apart from that choice.
 */
#include "shell/core/safe_graphics.h"

#include <charconv>

namespace shell {

namespace {

constexpr std::string_view kGroup = "[Graphics]";

// The whole text must be decimal digits that fit an unsigned: a sign, a space, a trailing letter
// ("4a"), an overflow or an empty text gives nullopt.
std::optional<unsigned> number(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string EngineVersion::text() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

std::optional<EngineVersion> parseEngineVersion(std::string_view text)
{
    const std::size_t first = text.find('.');
    const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto major = number(text.substr(0, first));
    const auto minor = number(text.substr(first + 1, second - first - 1));
    const auto micro = number(text.substr(second + 1));
    if (!major || !minor || !micro)
        return std::nullopt;
    return EngineVersion { *major, *minor, *micro };
}

std::optional<GraphicsState> parseGraphicsState(std::string_view text)
{
    bool isInGroup = false, isSafe = false;
    std::optional<EngineVersion> version;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // Without a final newline, the last line is still read above, and the empty rest ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            // Any other section header closes the group, so equal keys in other sections don't
            // count.
            isInGroup = line == kGroup;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!isInGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
        // A repeated key overrides the earlier one, even when its value is bad: a later malformed
        // failed-with leaves no version, and the whole state is then refused.
        if (key == "safe")
            isSafe = value == "true";
        else if (key == "failed-with")
            version = parseEngineVersion(value);
    }
    if (!isSafe || !version)
        return std::nullopt;
    return GraphicsState { *version };
}

std::string graphicsStateText(const GraphicsState& state)
{
    return "# Written by Brenvo: the web process died twice before its first frame with this WebKitGTK, so the\n"
           "# program starts it with the DMA-BUF renderer off. Delete this file to try the default again.\n"
        + std::string(kGroup) + "\nsafe=true\nfailed-with=" + state.failedWith.text() + "\n";
}

GraphicsChoice chooseGraphics(const std::vector<std::pair<std::string_view, std::optional<std::string_view>>>& environment,
    const std::optional<GraphicsState>& state, EngineVersion running)
{
    GraphicsChoice choice;
    std::string set;
    for (const auto& [name, value] : environment) {
        // A variable that is present but empty still counts, as "NAME=", so presence alone
        // decides.
        if (value)
            set += (set.empty() ? "" : " ") + std::string(name) + "=" + std::string(*value);
    }
    if (!set.empty()) {
        // The user's or the installer's word, whatever it says; a state file stays for when it goes.
        choice.mode = GraphicsMode::SetByEnvironment;
        choice.description = "set by the environment (" + set + ")";
        return choice;
    }
    // Compares major, then minor, then micro, as numbers: after a failure with 2.9.1, 2.10.0
    // clears the state, while 2.9.1 itself or an older engine stays in safe mode.
    if (state && running > state->failedWith) {
        choice.clearsState = true;
        choice.stderrLine = "brenvo-desktop: graphics back to the engine's default: WebKitGTK " + running.text()
            + " is newer than " + state->failedWith.text() + ", with which its web process died before its first frame";
        choice.description = "default (safe graphics cleared: WebKitGTK " + running.text() + " is newer than " + state->failedWith.text() + ")";
        return choice;
    }
    if (state) {
        choice.mode = GraphicsMode::Safe;
        choice.stderrLine = "brenvo-desktop: safe graphics (" + std::string(kDmabufVariable) + "=1): the web process died twice before its first frame with WebKitGTK "
            + state->failedWith.text();
        choice.description = "safe (" + std::string(kDmabufVariable) + "=1, chosen after two web processes died before their first frame with WebKitGTK "
            + state->failedWith.text() + ")";
        return choice;
    }
    choice.description = "default";
    return choice;
}

bool FirstFrameDeaths::onDeathBeforeFirstFrame(std::chrono::steady_clock::duration sinceStart)
{
    // A death at exactly 60 seconds is already too late; it neither adds to the count nor resets
    // it.
    if (sinceStart >= kWindow)
        return false;
    // Equality makes this true on the second counted death only; a third returns false, so the
    // caller isn't told twice.
    return ++m_deaths == kEvidence;
}

} // namespace shell

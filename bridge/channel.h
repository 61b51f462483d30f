#pragma once
// Channels: streams of values from the native side to one page callback, and the cache that holds the values
// too large to be written into a script until the page fetches them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "bridge/invoke.h"

namespace bridge {

/// Evaluates a script in one web view. Safe to call from any thread; the scripts run on the main thread in the
/// order of the calls.
using ScriptSink = std::function<void(std::string script)>;

/// A JSON text or raw bytes.
using ChannelPayload = std::variant<std::string, RawBytes>;

/// Values at or above these sizes go through the cache rather than into the script.
inline constexpr std::size_t kDirectJsonLimit = 8192;
inline constexpr std::size_t kDirectRawLimit = 1024;

/// Payloads parked for the page to fetch. Thread-safe: one lock guards the map and the identifier counter.
class ChannelDataCache {
public:
    /// Parks the payload under the next identifier (0, 1, 2, … wrapping after 2^32 - 1) and returns it.
    std::uint32_t park(ChannelPayload);
    /// Removes and returns the payload: each is fetched at most once.
    std::optional<ChannelPayload> take(std::uint32_t id);
    std::size_t size() const;

private:
    mutable std::mutex m_lock;
    std::uint32_t m_nextId = 0;
    std::unordered_map<std::uint32_t, ChannelPayload> m_payloads;
};

/// "window.__QUARN_INTERNALS__.runCallback(<id>, <argument>)": the one form in which the native side calls a page
/// callback, for invoke answers and channel messages alike. The argument is script text.
std::string runCallbackScript(std::uint32_t id, std::string_view argument);

/// The script that fetches a parked payload and hands it to the callback.
std::string callbackFetchScript(std::uint32_t dataId, std::uint32_t channelId);
/// Likewise for a page channel: the callback receives { message, index }.
std::string pageFetchScript(std::uint32_t dataId, std::uint32_t channelId, std::uint32_t index);

/// "[1,2,3]": bytes as a JSON array of numbers.
std::string bytesAsJsonArray(const RawBytes&);

/// Delivers bare values to one page callback. Any thread.
class CallbackChannel {
public:
    CallbackChannel(std::uint32_t id, std::shared_ptr<ChannelDataCache>, ScriptSink);
    /// The text must be JSON: it is written into the script as it is.
    void sendJson(std::string text) const;
    void sendRaw(RawBytes) const;

private:
    std::uint32_t m_id;
    std::shared_ptr<ChannelDataCache> m_cache;
    ScriptSink m_sink;
};

/// A channel the page opened itself: numbered messages and an end marker when the native side lets go. Any thread.
class PageChannel {
public:
    PageChannel(std::uint32_t id, std::shared_ptr<ChannelDataCache>, ScriptSink);
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    std::uint32_t id() const { return m_id; }
    /// The text must be JSON: it is written into the script as it is.
    void sendJson(std::string text);
    void sendRaw(RawBytes);
    /// Sends the end marker { end: true, index: <messages sent> }; once. Also done by the destructor.
    void release();

private:
    std::uint32_t m_id;
    std::shared_ptr<ChannelDataCache> m_cache;
    ScriptSink m_sink;
    std::atomic<std::uint32_t> m_nextIndex { 0 };
    std::atomic<bool> m_released { false };
};

/// A command argument naming a page channel: "__CHANNEL__:<decimal u32>".
std::variant<std::uint32_t, ProtocolError> parseChannelArgument(std::string_view);

/// The "Quarn-Channel-Id" header as a channel data identifier; nullopt when absent or not a decimal u32.
std::optional<std::uint32_t> channelIdFromHeaders(const std::vector<Header>&);

} // namespace bridge

/*
 * Turns native values into scripts that call a page callback. Both channel classes write a small
 * value straight into the script; a large one they park in the shared ChannelDataCache and send a
 * script that fetches it by its identifier. CallbackChannel passes the bare value, while
 * PageChannel adds an index and closes with an end marker. The cache locks its own state, and
 * PageChannel counts with atomics.
 */
#include "bridge/channel.h"

#include "bridge/protocol.h"
#include "bridge/template.h"
#include "bridge_scripts.h"

#include "base/http.h"
#include "config/permission_authority.h"

namespace bridge {

namespace {

// The fetch command's answer goes to `deliver`, a script that reads it as `response`.
std::string fetchScript(std::uint32_t dataId, std::string deliver)
{
    return fillBuiltInTemplate(scripts::channel_fetch,
        {
            rawFill("command", std::string(config::kChannelFetchCommand)),
            rawFill("header", std::string(kChannelIdHeader)),
            rawFill("data_id", std::to_string(dataId)),
            rawFill("deliver", std::move(deliver)),
        });
}

// The bytes 1 and 2 become "new Uint8Array([1,2]).buffer", so the callback receives an
// ArrayBuffer.
std::string bufferOf(const RawBytes& bytes)
{
    return "new Uint8Array(" + bytesAsJsonArray(bytes) + ").buffer";
}

} // namespace

std::uint32_t ChannelDataCache::park(ChannelPayload payload)
{
    std::lock_guard lock(m_lock);
    std::uint32_t id = m_nextId++; // unsigned: wraps at 2^32
    // After the counter wraps, an identifier may still be parked; the new payload then replaces
    // the old one.
    m_payloads.insert_or_assign(id, std::move(payload));
    return id;
}

std::optional<ChannelPayload> ChannelDataCache::take(std::uint32_t id)
{
    // Lookup and removal share one lock, so two concurrent calls cannot both get the same payload.
    std::lock_guard lock(m_lock);
    auto found = m_payloads.find(id);
    if (found == m_payloads.end())
        return std::nullopt;
    ChannelPayload payload = std::move(found->second);
    m_payloads.erase(found);
    return payload;
}

std::size_t ChannelDataCache::size() const
{
    std::lock_guard lock(m_lock);
    return m_payloads.size();
}

std::string runCallbackScript(std::uint32_t id, std::string_view argument)
{
    constexpr std::string_view kRunCallback = "window.__QUARN_INTERNALS__.runCallback(";
    std::string script;
    // The 16 spare bytes cover up to ten digits of the identifier, the comma with its space, and
    // the closing parenthesis.
    script.reserve(kRunCallback.size() + argument.size() + 16);
    script += kRunCallback;
    script += std::to_string(id);
    script += ", ";
    script += argument;
    script += ')';
    return script;
}

std::string callbackFetchScript(std::uint32_t dataId, std::uint32_t channelId)
{
    return fetchScript(dataId, runCallbackScript(channelId, "response"));
}

std::string pageFetchScript(std::uint32_t dataId, std::uint32_t channelId, std::uint32_t index)
{
    return fetchScript(dataId, runCallbackScript(channelId, "{ message: response, index: " + std::to_string(index) + " }"));
}

std::string bytesAsJsonArray(const RawBytes& bytes)
{
    std::string out;
    // A byte needs at most three digits and a comma, and the brackets add two, so the string does
    // not grow again.
    out.reserve(bytes.size() * 4 + 2);
    out += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(bytes[i]);
    }
    out += ']';
    return out;
}

CallbackChannel::CallbackChannel(std::uint32_t id, std::shared_ptr<ChannelDataCache> cache, ScriptSink sink)
    : m_id(id)
    , m_cache(std::move(cache))
    , m_sink(std::move(sink))
{
}

void CallbackChannel::sendJson(std::string text) const
{
    // A text of 8191 bytes still goes inline, one of 8192 is parked. Parking comes before the
    // script is sent, so the payload is there when the page asks for it.
    if (text.size() < kDirectJsonLimit) {
        m_sink(runCallbackScript(m_id, text));
        return;
    }
    m_sink(callbackFetchScript(m_cache->park(std::move(text)), m_id));
}

void CallbackChannel::sendRaw(RawBytes bytes) const
{
    // The limit is lower than for JSON because a byte can take four characters as script text.
    if (bytes.size() < kDirectRawLimit) {
        m_sink(runCallbackScript(m_id, bufferOf(bytes)));
        return;
    }
    m_sink(callbackFetchScript(m_cache->park(std::move(bytes)), m_id));
}

PageChannel::PageChannel(std::uint32_t id, std::shared_ptr<ChannelDataCache> cache, ScriptSink sink)
    : m_id(id)
    , m_cache(std::move(cache))
    , m_sink(std::move(sink))
{
}

PageChannel::~PageChannel()
{
    release();
}

void PageChannel::sendJson(std::string text)
{
    // The number is taken before the path is chosen, so both paths share one sequence. A fetched
    // message can reach the callback after a later inline one, and the index lets the page restore
    // the order.
    std::uint32_t index = m_nextIndex.fetch_add(1);
    if (text.size() < kDirectJsonLimit) {
        m_sink(runCallbackScript(m_id, "{ message: " + text + ", index: " + std::to_string(index) + " }"));
        return;
    }
    m_sink(pageFetchScript(m_cache->park(std::move(text)), m_id, index));
}

void PageChannel::sendRaw(RawBytes bytes)
{
    std::uint32_t index = m_nextIndex.fetch_add(1);
    if (bytes.size() < kDirectRawLimit) {
        m_sink(runCallbackScript(m_id, "{ message: " + bufferOf(bytes) + ", index: " + std::to_string(index) + " }"));
        return;
    }
    m_sink(pageFetchScript(m_cache->park(std::move(bytes)), m_id, index));
}

void PageChannel::release()
{
    // exchange returns the earlier value, so only the first caller sends the marker, even when an
    // explicit release is followed by the destructor.
    if (m_released.exchange(true))
        return;
    // After messages 0, 1 and 2 the index here is 3. Finish sending before the release, because a
    // later message would not be counted.
    m_sink(runCallbackScript(m_id, "{ end: true, index: " + std::to_string(m_nextIndex.load()) + "}"));
}

// "__CHANNEL__:7" gives 7. A wrong prefix and a bad number are reported as different errors.
std::variant<std::uint32_t, ProtocolError> parseChannelArgument(std::string_view text)
{
    constexpr std::string_view kPrefix = "__CHANNEL__:";
    if (!text.starts_with(kPrefix))
        return ProtocolError { "invalid channel string" };
    auto id = parseDecimalU32(text.substr(kPrefix.size()));
    if (!id)
        return ProtocolError { "invalid channel ID" };
    return *id;
}

std::optional<std::uint32_t> channelIdFromHeaders(const std::vector<Header>& headers)
{
    const std::string* value = findHeader(headers, kChannelIdHeader);
    if (!value || !base::isVisibleAscii(*value))
        return std::nullopt;
    return parseDecimalU32(*value);
}

} // namespace bridge

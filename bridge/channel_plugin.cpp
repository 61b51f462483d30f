/*
 * Answers the channel fetch command by taking the parked payload out of the cache and resolving
 * the request with it, as JSON or raw bytes.
 */
#include "bridge/channel_plugin.h"

namespace bridge {

ChannelPlugin::ChannelPlugin(std::shared_ptr<ChannelDataCache> cache)
    : m_cache(std::move(cache))
{
}

bool ChannelPlugin::invoke(std::string_view command, const InvokeRequest& request, InvokeResolver& resolve)
{
    // False means the command is not handled here and leaves the resolver unused; the other paths
    // resolve once and return true.
    if (command != kChannelFetch)
        return false;
    auto id = channelIdFromHeaders(request.headers);
    if (!id) {
        resolve(InvokeResponse::fail("missing channel id header"));
        return true;
    }
    auto payload = m_cache->take(*id);
    if (!payload) {
        resolve(InvokeResponse::fail("data not found"));
        return true;
    }
    if (auto* text = std::get_if<std::string>(&*payload))
        resolve(InvokeResponse::okJson(std::move(*text)));
    else
        resolve(InvokeResponse::okRaw(std::get<RawBytes>(std::move(*payload))));
    return true;
}

} // namespace bridge

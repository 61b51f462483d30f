#pragma once
// The plugin through which pages fetch parked channel payloads: the channel fetch command.

#include <memory>

#include "bridge/channel.h"
#include "bridge/plugin.h"
#include "config/permission_authority.h"

namespace bridge {

/// The plugin and command parts of the channel fetch command.
inline constexpr std::string_view kChannelPluginName = config::splitCommandName(config::kChannelFetchCommand).plugin;
inline constexpr std::string_view kChannelFetch = config::splitCommandName(config::kChannelFetchCommand).command;

class ChannelPlugin final : public Plugin {
public:
    explicit ChannelPlugin(std::shared_ptr<ChannelDataCache>);
    std::string_view name() const override { return kChannelPluginName; }
    /// The fetch only: the payload named by the "Quarn-Channel-Id" header, removed from the cache as it is answered.
    bool invoke(std::string_view command, const InvokeRequest&, InvokeResolver&) override;

private:
    std::shared_ptr<ChannelDataCache> m_cache;
};

} // namespace bridge

#pragma once
// The plugin through which pages fetch parked channel payloads: "plugin:__QUARN_CHANNEL__|fetch".

#include <memory>

#include "bridge/channel.h"
#include "bridge/plugin.h"

namespace bridge {

inline constexpr std::string_view kChannelPluginName = "__QUARN_CHANNEL__";

class ChannelPlugin final : public Plugin {
public:
    explicit ChannelPlugin(std::shared_ptr<ChannelDataCache>);
    std::string_view name() const override { return kChannelPluginName; }
    /// "fetch" only: the payload named by the "Quarn-Channel-Id" header, removed from the cache as it is answered.
    bool invoke(std::string_view command, const InvokeRequest&, InvokeResolver&) override;
    const std::shared_ptr<ChannelDataCache>& cache() const { return m_cache; }

private:
    std::shared_ptr<ChannelDataCache> m_cache;
};

} // namespace bridge

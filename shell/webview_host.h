#pragma once
// The bridge's view of the web views: lookups, script evaluation and the main-thread queue.

#include "bridge/ipc_handler.h"

namespace shell {

class WebviewHost final : public bridge::WebviewHost {
public:
    std::optional<std::string> windowOf(std::string_view webviewLabel) const override;
    void evaluateScript(std::string_view webviewLabel, const std::string& script) override;
    void postToMainThread(bridge::Task) override;
};

} // namespace shell

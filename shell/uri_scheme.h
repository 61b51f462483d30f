#pragma once
// Custom URI schemes on a web context: engine requests become scheme requests, answers go back on the main thread.

#include <vector>

#include "shell/web_context.h"
#include "shell/web_view.h"

namespace shell {

/// Registers each scheme not yet on the context: secure with the security manager, then its handler. Main thread.
void registerCustomSchemes(WebContextEntry&, const std::vector<CustomScheme>&);

} // namespace shell

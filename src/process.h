#pragma once

namespace app {

/// Descriptors 0 to 2 opened on /dev/null when closed; SIGPIPE ignored so that a closed pipe is an error, not death.
void prepareProcess();

} // namespace app

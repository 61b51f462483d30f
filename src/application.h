#pragma once

namespace app {

/// The whole run: start-up, the main loop and the exit status. Start-up failures abort.
int run(int argc, char** argv);

} // namespace app

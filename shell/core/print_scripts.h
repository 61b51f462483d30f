#pragma once
// The scripts that let the program tell the top page's print requests from a frame's.

#include <string>
#include <string_view>

namespace shell {

/// The program's own script world, where the announcement is heard, and its message handler there.
inline constexpr const char* kPrintScriptWorld = "brenvo-print";
inline constexpr const char* kPrintAnnouncementHandler = "brenvoPrint";

/// For the top frame's page world: print() announces itself before it asks the engine.
std::string printRequestScript();
/// For the top frame in the program's script world: each announcement goes to the handler with the document's origin.
std::string printAnnouncementScript();

} // namespace shell

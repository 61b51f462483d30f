#pragma once
// The scripts that let the program tell the top page's print requests from a frame's.

#include <string>
#include <string_view>

namespace shell {

/// The program's own script world, where the announcement is heard.
inline constexpr const char* kPrintScriptWorld = "brenvo-print";

/// For the top frame's page world: print() announces itself before it asks the engine.
std::string printRequestScript();
/// For the top frame in the program's script world: each announcement becomes a prompt whose message is the token
/// and whose default text is the document's origin.
std::string printAnnouncementScript(std::string_view token);

} // namespace shell

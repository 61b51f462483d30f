#pragma once
// What support needs to know about this till: the versions, the session and the screens, logged at start.

#include <string>
#include <string_view>

namespace shell {

/// The versions of the program and of the libraries it runs on, as one line: "Brenvo 1.0.0, GTK 3.24.38, ...".
std::string versionsLine();

/// The session that the window runs in: GDK's backend, and the session type and desktop that the session names.
std::string sessionLine();

/// Logs the start of the program with its versions, the session and the graphics mode. After GTK is ready.
void logStart(std::string_view graphicsMode);

} // namespace shell

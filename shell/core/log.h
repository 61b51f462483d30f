#pragma once
// The program's log for support: each event with its time, to the system journal through GLib's structured logging
// and to brenvo.log in the program's directory under the user's state home.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class LogLevel { Info,
    Warning,
    Error };

/// Opens the log file: "brenvo.log" in the directory named after the identifier in the user state home
/// ($XDG_STATE_HOME, else ~/.local/state). Before this, and wherever the file cannot be written, events go to the
/// journal alone. Call once, early in start-up, on the main thread.
void startLog(std::string_view identifier);

/// One event to the journal and the log file. The event is a short name ("web-process-ended"); the message says what
/// happened and why. Neither may carry anything secret (the invoke key, a cookie, form data, a query string): an
/// address goes through logUrl() first. Any thread.
void logEvent(LogLevel, std::string_view event, std::string_view message);

/// The address without the parts that may carry a secret: user name, password, query and fragment (a "data:" URL
/// keeps only its scheme). Text that is no URL gives "(endereço inválido)".
std::string logUrl(std::string_view url);

/// The log file in use, when there is one.
std::optional<std::string> logFilePath();

/// The last count lines of the log file (this run's and earlier runs'); none without a file.
std::vector<std::string> lastLogLines(std::size_t count);

} // namespace shell

#pragma once
// The diagnostic report that Ctrl+Shift+D writes for support: what the till runs on and the end of the log.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

struct DiagnosticFacts {
    std::string when;       // local time, as the log writes it
    std::string versions;   // the program's and the libraries'
    std::string glRenderer; // the GL driver the window's process gets
    std::string session;
    std::vector<std::string> screens; // one line each
    std::string graphicsMode;
    std::vector<std::pair<std::string, std::optional<std::string>>> graphicsVariables; // unset: nullopt
    std::string webMemoryLimit;
    std::string page; // the address shown, without what may carry a secret
    std::optional<std::string> logFile;
    std::vector<std::string> logLines;
};

/// The report's text. Every value in it is one the program already shows or logs: nothing of the invoke key,
/// cookies, form data or query strings.
std::string diagnosticReportText(const DiagnosticFacts&);

/// "brenvo-diagnostico-<date>-<time>.txt" for a local date and time given as "YYYY-MM-DD" and "HHMMSS".
std::string diagnosticReportName(std::string_view date, std::string_view time);

/// The environment variables that change how the engine draws, in the order the report lists them.
const std::vector<std::string_view>& graphicsEnvironmentNames();

} // namespace shell

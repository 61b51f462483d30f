#pragma once
// Reading a desktop entry's Exec= line and turning it into the argument vector of the program to start.
// Pure: no system calls, so that every case can be tested on strings.

#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace launcher {

/// A command longer than this is refused rather than cut: a cut command is a different command.
inline constexpr std::size_t kMaxExecLength = 64 * 1024;

struct ExecNotFound { };
struct ExecTooLong { };
using ExecLine = std::variant<std::string, ExecNotFound, ExecTooLong>;

/// The text after "Exec=" of the first line that begins with it, up to the line's newline or carriage return.
/// Reads the whole line whatever its length, but keeps at most kMaxExecLength characters in memory.
ExecLine readExecLine(std::istream& entry);

/// Words of the command: split at spaces outside double quotes. A double quote toggles the quoted state and is not
/// part of the word; `""` is an empty word. `isFieldCode` marks words that began with `%` or with `"%`.
struct ExecWord {
    std::string text;
    bool isFieldCode = false;
};
std::vector<ExecWord> splitExecLine(std::string_view command);

/// The program's argument vector, and the warnings to print for field codes that were dropped.
struct Expansion {
    std::vector<std::string> argv;
    std::vector<std::string> warnings;
};

/// argv[0] is the first word. %f and %u take the next launcher argument, %F and %U all that are left; %c, %i and %k
/// are dropped as unsupported, any other code as invalid. Launcher arguments that no code took are appended.
Expansion expandExec(std::span<const ExecWord> words, std::span<const std::string> arguments);

/// True when the file name's part after its last dot is "desktop".
bool isDesktopEntryName(std::string_view fileName);

} // namespace launcher

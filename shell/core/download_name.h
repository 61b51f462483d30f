#pragma once
// Choosing where a download goes: the directory, a file name made safe, and the " (n)" candidates.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The first usable directory of: the XDG download directory, the home directory, the current directory.
/// isUsable tells whether a directory exists and can be written to.
std::string downloadDirectory(std::optional<std::string_view> userDownloadDir, std::optional<std::string_view> home,
    std::string_view currentDir, const std::function<bool(const std::string&)>& isUsable);

/// The server's suggested name reduced to a plain file name: only its last path component, without control
/// characters and without leading dots or surrounding spaces, at most 200 bytes; "download" when nothing is left.
/// The name comes from the remote server, so it must never name a path outside the download directory.
std::string cleanSuggestedName(std::string_view suggested);

struct NameParts {
    std::string stem;
    std::string extension; // with its dot; empty when the name has none
    bool operator==(const NameParts&) const = default;
};

/// Splits a cleaned name at its first "."; a "data:" URL whose media subtype starts the name gets the stem "Unknown".
NameParts splitDownloadName(std::string_view name, std::string_view url);

/// Candidate n: n = 0 is "stem.ext", n >= 1 is "stem (n).ext".
std::string candidateName(const NameParts&, unsigned n);

/// The full destination path: the first candidate that isTaken refuses, in the given directory.
std::string chooseDownloadPath(std::string_view directory, std::string_view suggested, std::string_view url,
    const std::function<bool(const std::string&)>& isTaken);

} // namespace shell

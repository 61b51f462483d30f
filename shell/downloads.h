#pragma once
// Downloads land in the user's download directory under a fresh name; an existing file is never replaced.

#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace shell {

/// Answers every download that the context starts. Main thread.
void watchDownloads(WebKitWebContext*);

struct SavedFile {
    std::optional<std::string> path; // where it went
    std::string error;               // why not, when it did not
};

/// A file of the program's own into the download directory, by the downloads' rules: that directory (else the home
/// directory, else the current one), and never in place of a file that is there (" (n)" names instead). Private to
/// the user (0600). Main thread.
SavedFile saveIntoDownloads(std::string_view name, std::string_view contents);

} // namespace shell

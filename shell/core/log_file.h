#pragma once
// The program's own log file: appended line by line, private to the user, kept small by turning over into two older
// files, and read back from its end for a diagnostic report.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// The user state home: XDG_STATE_HOME when it is set and absolute, else HOME/.local/state; nullopt without either.
std::optional<std::string> userStateHome(std::optional<std::string_view> xdgStateHome, std::optional<std::string_view> home);

/// One log file and its older files ("<path>.1", "<path>.2"). Each stays under the size limit: a line that would
/// take the file past it first moves the file to ".1" (and ".1" to ".2", dropping the oldest). Several processes may
/// write the same file: lines are appended whole, and a writer whose file was moved away by another opens the new
/// one. Any thread.
class LogFile {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t(1024) * 1024;

    explicit LogFile(std::string path, std::size_t limit = kDefaultLimit);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& path() const { return m_path; }

    /// Appends the line (a newline is added); false when the file cannot be written. A file that is a symbolic link
    /// is never written through; the directory is made (0700) when missing and the file is 0600.
    bool append(std::string_view line);

    /// The last count lines of the log, the older file's first when the current one has fewer.
    std::vector<std::string> lastLines(std::size_t count) const;

private:
    bool openLocked();
    void rotateLocked();

    const std::string m_path;
    const std::size_t m_limit;
    mutable std::mutex m_mutex;
    int m_fd = -1;
};

/// The last count lines of the text (a final line without a newline counts).
std::vector<std::string> lastLinesOf(std::string_view text, std::size_t count);

} // namespace shell

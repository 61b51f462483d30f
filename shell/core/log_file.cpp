/*
 * Appends lines to a file of limited size and reads its tail back. An append takes the mutex,
 * checks that the open descriptor still belongs to the file at the path, turns the files over if
 * the line would not fit, then writes once. The descriptor stays open between appends and is -1
 * whenever there is none. The methods ending in Locked rely on the caller holding the mutex.
 * Reading goes by path, not through the descriptor, under the same mutex.
 */
#include "shell/core/log_file.h"

#include "base/path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

std::string olderFile(const std::string& path, int generation)
{
    return path + "." + std::to_string(generation);
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool makeDirectories(const std::string& directory)
{
    if (::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT || directory == "/")
        return false;
    // ENOENT means a parent is missing: the parents are made first, then this directory is tried
    // again. EEXIST counts as success, so another process may make it in between.
    return makeDirectories(directoryOf(directory)) && (::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST);
}

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::optional<std::string> userStateHome(std::optional<std::string_view> xdgStateHome, std::optional<std::string_view> home)
{
    if (xdgStateHome && xdgStateHome->starts_with('/'))
        return std::string(*xdgStateHome);
    if (home && !home->empty())
        return base::joinPath(*home, ".local/state");
    return std::nullopt;
}

LogFile::LogFile(std::string path, std::size_t limit)
    : m_path(std::move(path))
    , m_limit(limit)
{
}

LogFile::~LogFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LogFile::openLocked()
{
    // Another process that shares the file may have moved it to ".1": follow the name, not the old file.
    if (m_fd >= 0) {
        // Device and inode together identify a file. When the path now names another one, or
        // nothing, the descriptor is dropped and the path opened afresh.
        struct stat open, named;
        if (::fstat(m_fd, &open) == 0 && ::stat(m_path.c_str(), &named) == 0 && open.st_ino == named.st_ino && open.st_dev == named.st_dev)
            return true;
        ::close(m_fd);
        m_fd = -1;
    }
    if (!makeDirectories(directoryOf(m_path)))
        return false;
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return false;
    struct stat info;
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The log names the till's addresses and its failures: the user's alone, also when made earlier with another mode.
    if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0600)
        ::fchmod(m_fd, 0600);
    return true;
}

void LogFile::rotateLocked()
{
    // Oldest first: a rename replaces its target, so moving the current file first would overwrite
    // ".1" before it reached ".2".
    std::rename(olderFile(m_path, 1).c_str(), olderFile(m_path, 2).c_str());
    std::rename(m_path.c_str(), olderFile(m_path, 1).c_str());
    ::close(m_fd);
    m_fd = -1;
}

bool LogFile::append(std::string_view line)
{
    // Cut so that the longest line, with its newline, is one byte under the limit and fits an
    // empty file.
    std::string text(line.substr(0, m_limit - 2));
    text += '\n';
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return false;
    struct stat info;
    // With a limit of 100 and 60 bytes in the file, a line of 38 characters makes 99 and stays;
    // one of 39 makes 100 and turns the files over.
    if (::fstat(m_fd, &info) == 0 && info.st_size > 0 && std::size_t(info.st_size) + text.size() >= m_limit) {
        rotateLocked();
        if (!openLocked())
            return false;
    }
    // One write per line: with O_APPEND, lines of several writers never interleave.
    return ::write(m_fd, text.data(), text.size()) == ssize_t(text.size());
}

std::vector<std::string> LogFile::lastLines(std::size_t count) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> lines = lastLinesOf(readFile(m_path).value_or(""), count);
    if (lines.size() < count) {
        std::vector<std::string> older = lastLinesOf(readFile(olderFile(m_path, 1)).value_or(""), count - lines.size());
        older.insert(older.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        lines = std::move(older);
    }
    return lines;
}

std::vector<std::string> lastLinesOf(std::string_view text, std::size_t count)
{
    // Collected from the end and reversed on return: for lines a, b, c and a count of 2 this
    // gathers c, b and returns b, c.
    std::vector<std::string> lines;
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    while (!text.empty() && lines.size() < count) {
        const std::size_t newline = text.rfind('\n');
        if (newline == std::string_view::npos) {
            lines.emplace_back(text);
            break;
        }
        lines.emplace_back(text.substr(newline + 1));
        text = text.substr(0, newline);
    }
    return { lines.rbegin(), lines.rend() };
}

} // namespace shell

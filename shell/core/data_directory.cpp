/*
 * Picks the directory of the web data store, creates it and narrows its permissions.
 * resolveDataDirectory drives the rest: it takes the configured path or derives one through the
 * two path helpers, which work only on their arguments, then makes the directory and passes it to
 * makeDataDirectoryPrivate. That last step reports no failure, so the path is returned even when a
 * mode could not be changed.
 */
#include "shell/core/data_directory.h"

#include "base/path.h"

#include <glib.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

std::optional<std::string_view> environment(const char* name)
{
    // The view points into the process environment, so use it before the variable can change. A
    // variable set to nothing gives an empty view, not nullopt.
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

} // namespace

std::optional<std::string> userDataHome(std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    if (xdgDataHome && xdgDataHome->starts_with('/'))
        return std::string(*xdgDataHome);
    if (home && !home->empty())
        return base::joinPath(*home, ".local/share");
    return std::nullopt;
}

std::optional<std::string> defaultDataDirectory(std::string_view identifier, std::optional<std::string_view> xdgDataHome,
    std::optional<std::string_view> home)
{
    auto dataHome = userDataHome(xdgDataHome, home);
    if (!dataHome)
        return std::nullopt;
    return base::joinPath(*dataHome, identifier);
}

void makeDataDirectoryPrivate(const std::string& directory)
{
    // The store holds the till's login cookies. Work on the opened directory, so that the checks and the changes
    // are about the same file whatever happens to the path meanwhile.
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    struct stat info;
    if (::fstat(dir, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(dir);
        return;
    }
    // The mask includes the setuid, setgid and sticky bits, so 02700 is also reset to 0700.
    if ((info.st_mode & 07777) != 0700)
        ::fchmod(dir, 0700);
    // Without O_EXCL an existing jar is opened as it is. O_NOFOLLOW makes a symbolic link fail,
    // and O_NONBLOCK keeps a FIFO of that name from blocking the open.
    const int jar = ::openat(dir, "cookies", O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (jar >= 0) {
        if (::fstat(jar, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0600)
            ::fchmod(jar, 0600);
        ::close(jar);
    }
    ::close(dir);
}

std::optional<std::string> resolveDataDirectory(const std::optional<std::string>& configured, const std::string& identifier)
{
    std::optional<std::string> directory = configured;
    if (!directory) {
        const char* home = g_get_home_dir();
        directory = defaultDataDirectory(identifier, environment("XDG_DATA_HOME"), home ? std::optional<std::string_view>(home) : std::nullopt);
    }
    if (!directory)
        return std::nullopt;
    // The directory holds the login cookies of the till: private to the user, whoever made it.
    if (g_mkdir_with_parents(directory->c_str(), 0700) != 0)
        return std::nullopt;
    // stat follows links, so a symbolic link to a directory is accepted.
    struct stat info;
    if (::stat(directory->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    makeDataDirectoryPrivate(*directory);
    return directory;
}

} // namespace shell

#include "shell/core/data_directory.h"

#include "base/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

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
    if ((info.st_mode & 07777) != 0700)
        ::fchmod(dir, 0700);
    const int jar = ::openat(dir, "cookies", O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (jar >= 0) {
        if (::fstat(jar, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0600)
            ::fchmod(jar, 0600);
        ::close(jar);
    }
    ::close(dir);
}

} // namespace shell

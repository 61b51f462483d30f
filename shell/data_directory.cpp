#include "shell/data_directory.h"

namespace shell {

namespace {

std::string joinPath(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path != "/")
        path += '/';
    path += name;
    return path;
}

} // namespace

std::optional<std::string> userDataHome(std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    if (xdgDataHome && xdgDataHome->starts_with('/'))
        return std::string(*xdgDataHome);
    if (home && !home->empty())
        return joinPath(*home, ".local/share");
    return std::nullopt;
}

std::optional<std::string> defaultDataDirectory(std::string_view identifier, std::optional<std::string_view> xdgDataHome,
    std::optional<std::string_view> home)
{
    auto dataHome = userDataHome(xdgDataHome, home);
    if (!dataHome)
        return std::nullopt;
    return joinPath(*dataHome, identifier);
}

} // namespace shell

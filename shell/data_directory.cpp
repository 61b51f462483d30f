/*
 * Works out the data path by text alone from the two environment values it is given.
 */
#include "shell/data_directory.h"

#include "base/path.h"

namespace shell {

std::optional<std::string> userDataHome(std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    // An empty value fails this test as well, so it falls back to HOME just as an unset one does.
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

} // namespace shell

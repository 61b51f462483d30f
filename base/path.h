#pragma once
#include <string>
#include <string_view>

namespace base {

/// The name inside the directory: the directory without its trailing slashes, one "/", the name.
std::string joinPath(std::string_view directory, std::string_view name);

} // namespace base

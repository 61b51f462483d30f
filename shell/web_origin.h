#pragma once
// The little URL reading the shell needs before it hands a URL to the engine.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The lower-cased scheme when the text starts like an absolute URL ("scheme:..."); nullopt otherwise.
std::optional<std::string> urlScheme(std::string_view url);

/// "scheme://host[:port]" of a web view's URL (a default port left out), or "null" when the URL has no host
/// (data:, about:, unparsable).
std::string windowOrigin(std::string_view url);

} // namespace shell

#pragma once
// What the shell reads from a URL before it hands the URL to the engine.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The lower-cased scheme when the text is an absolute URL; nullopt when it does not parse.
std::optional<std::string> urlScheme(std::string_view url);

/// "scheme://host[:port]" of a web view's URL (a default port left out), or "null" when the URL has no host
/// (data:, about:, unparsable).
std::string windowOrigin(std::string_view url);

} // namespace shell

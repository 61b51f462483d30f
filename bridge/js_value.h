#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bridge {

/// JSON text of a value; invalid UTF-8 in strings becomes U+FFFD instead of failing.
std::string toJsonText(const nlohmann::json&);

/// The text put before every backslash and single quote, so that it can sit inside a single-quoted JS literal.
std::string escapeForSingleQuotes(std::string_view);

/// A script expression yielding the value: JSON.parse('<escaped JSON text>').
std::string jsValue(const nlohmann::json&);

} // namespace bridge

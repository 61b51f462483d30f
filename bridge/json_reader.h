#pragma once
// Reading JSON from pages: never throws, bounded nesting, and errors that say where they happened.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace bridge {

/// Deeper documents are refused rather than built: a page must not be able to exhaust the stack or the heap with
/// a body like "[[[[…".
inline constexpr std::size_t kJsonNestingLimit = 128;

struct JsonError {
    std::string message; // the problem, then " at line L column C"
};

/// Keys and indices from the document root down to a value; the root has an empty path.
using JsonPath = std::vector<std::string>;

/// Optional observers of the members at the top of a document, for readers of fixed-shape messages.
/// They run as the text is read, so errors come out in text order; an error text stops reading and is
/// reported at the current position.
struct JsonHooks {
    std::size_t depth = 0; // hooks see paths of at most this many elements
    /// A key has just been read inside the object at `path`.
    std::function<std::optional<std::string>(const JsonPath& path, const std::string& key)> onKey;
    /// The value at `path` is complete.
    std::function<std::optional<std::string>(const JsonPath& path, const nlohmann::json& value)> onValue;
};

/// Parses exactly one JSON value (surrounding whitespace allowed), nested at most `nestingLimit` deep.
std::variant<nlohmann::json, JsonError> readJson(std::string_view text, const JsonHooks& = {}, std::size_t nestingLimit = kJsonNestingLimit);

/// " at line L column C" for the 1-based byte position in the text (lines start after each "\n").
std::string jsonPositionSuffix(std::string_view text, std::size_t position);

} // namespace bridge

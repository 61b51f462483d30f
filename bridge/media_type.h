#pragma once
// Media types ("type/subtype; name=value") as sent in Content-Type headers.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridge {

struct MediaType {
    std::string type;                                            // lower case
    std::string subtype;                                         // lower case
    std::vector<std::pair<std::string, std::string>> parameters; // names lower case, values as sent, in order

    /// "type/subtype", without parameters.
    std::string essence() const { return type + "/" + subtype; }
    /// "type/subtype" followed by "; name=value" for each parameter (values quoted when they need it).
    std::string toString() const;
};

/// nullopt when the text is not a media type.
std::optional<MediaType> parseMediaType(std::string_view);

} // namespace bridge

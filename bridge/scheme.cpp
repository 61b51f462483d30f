/*
 * Scans the headers in order and returns a pointer into the caller's vector, or nullptr when none
 * matches.
 */
#include "bridge/scheme.h"

#include <strings.h>

namespace bridge {

const std::string* findHeader(const std::vector<Header>& headers, std::string_view name)
{
    for (const Header& header : headers) {
        // Sizes are compared first because strncasecmp over name.size() characters would also
        // accept a longer header with that prefix.
        if (header.name.size() == name.size() && ::strncasecmp(header.name.data(), name.data(), name.size()) == 0)
            return &header.value;
    }
    return nullptr;
}

} // namespace bridge

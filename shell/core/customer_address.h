#pragma once
// Where the customer display may go: a page of the hosted app, and nothing that leaves its origin.
//
// The address comes from the installer's settings file and every navigation of the customer's page passes the
// origin check below: a customer standing at the till must not be able to take the screen to another site, and a
// line of the settings file must not be able to point a bridge-less but logged-in view at one either.

#include <string>
#include <string_view>
#include <variant>

namespace shell {

struct RefusedAddress {
    std::string reason; // why, for the settings file's problem line
};

/// The URL of the customer page for the `customer-display` value: a path on the hosted app's origin ("/cliente",
/// with a query or fragment if wanted) or an absolute URL on that origin. Refused: other origins and schemes
/// (javascript:, data:), network-path references ("//host"), backslashes, dot segments and percent-encoded slashes,
/// backslashes or dots that a server could turn into any of those, user names, and control characters or spaces.
std::variant<std::string, RefusedAddress> customerDisplayUrl(std::string_view value, std::string_view appUrl);

/// Whether a navigation of the customer's page to `url` stays on `origin` ("scheme://host[:port]"). A frame's
/// about:blank and about:srcdoc take the origin of the page that made them and stay too.
bool staysOnOrigin(std::string_view url, std::string_view origin);

} // namespace shell

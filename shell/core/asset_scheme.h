#pragma once
// The "quarn" scheme: the embedded front-end files, served decompressed with their headers.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bridge/scheme.h"
#include "config/app_config.h"
#include "config/embedded_assets.h"

namespace shell {

/// The asset path a request names: what follows "quarn://localhost" up to "?" or "#", without one trailing and one
/// leading "/", percent-decoded; "index.html" when empty. A URI elsewhere names the empty path.
std::string assetPath(std::string_view uri);

/// The content type of a served file: its signature first (not for ".svg"), else its extension.
std::string assetContentType(std::string_view name, std::span<const std::uint8_t> bytes);

/// The answer to one "quarn" request; every failure is a 500 answer with a plain-text body.
bridge::SchemeResponse serveAsset(const bridge::SchemeRequest&, std::string_view windowOrigin, const config::SecuritySettings&,
    std::span<const config::EmbeddedAsset>);

} // namespace shell

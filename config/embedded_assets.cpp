/*
 * Exposes a one-entry table as a span; the table is static, so the span outlives the call.
 */
#include "config/embedded_assets.h"

#include "index_html.h"

#include <array>

namespace config {

std::span<const EmbeddedAsset> embeddedAssets()
{
    static const std::array<EmbeddedAsset, 1> assets { {
        { "/index.html", kIndexHtml, kIndexHtml_size },
    } };
    return assets;
}

} // namespace config

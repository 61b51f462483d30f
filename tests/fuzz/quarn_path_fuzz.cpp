// The "quarn" scheme's path rule and its answer: any URI gives a path that is valid UTF-8 and never empty, and
// serving it gives a 200 with the loading page (unknown paths fall back to it) or a 500 with a text body.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/url.h"
#include "config/app_config.h"
#include "config/embedded_assets.h"
#include "shell/core/asset_scheme.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string uri = (size && data[0] % 2) ? "quarn://localhost" + std::string(text.substr(1)) : std::string(text);
    std::string path = shell::assetPath(uri);
    if (path.empty() || path != base::toValidUtf8(path))
        std::abort();

    bridge::SchemeRequest request;
    request.uri = uri;
    bridge::SchemeResponse response = shell::serveAsset(request, "https://app.brenvo.com.br", {}, config::embeddedAssets());
    if (response.status != 200 && response.status != 500)
        std::abort();
    if (!bridge::findHeader(response.headers, "Access-Control-Allow-Origin"))
        std::abort();
    return 0;
}

#pragma once
// The front-end files compiled into the program, stored Brotli-compressed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace config {

struct EmbeddedAsset {
    std::string_view path;                    // with its leading "/"
    std::span<const std::uint8_t> compressed; // Brotli stream
    std::size_t size;                         // uncompressed length
};

std::span<const EmbeddedAsset> embeddedAssets();

} // namespace config

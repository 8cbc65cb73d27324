// Writes one-frame GIF files in memory with giflib's encoder: a palette of up to 256 colours,
// optionally one transparent index (then the file is GIF89a). Used for the sample pages and the
// logo; it does not quantize colours or dither.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct GifColour {
    std::uint8_t red, green, blue;
};

// indices holds width * height palette indices, row after row. The palette is padded with black
// to the next power of two that GIF needs. Throws std::runtime_error with giflib's reason.
std::vector<std::uint8_t> EncodeGif(int width, int height, std::span<const std::uint8_t> indices,
                                    std::span<const GifColour> palette, int transparentIndex = -1);

// Writes 8-bit grey or palette PNG files in memory with libpng, with the pixel density recorded
// so that a page prints at its size. No alpha, no interlace; it does not quantize.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct PngGreyPalette {
    std::span<const std::uint8_t> levels;  // palette entry i is the grey levels[i]
};

// rows holds height rows of width bytes each (grey levels, or palette indices when a palette is
// given). Throws std::runtime_error with libpng's reason.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rows, int pixelsPerMetre,
                                    const PngGreyPalette* palette = nullptr);

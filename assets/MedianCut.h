// Reduces an image's colours to a palette by median cut: the colour box with the widest spread is
// split at its median, until there are enough boxes; each box's average becomes one palette entry.
// Deterministic for a given image; it does not dither.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct Rgb {
    std::uint8_t red, green, blue;
};

struct IndexedImage {
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;  // one per input pixel
};

// Maps each pixel to at most maxColours (1..256) entries.
IndexedImage MedianCut(std::span<const Rgb> pixels, int maxColours);

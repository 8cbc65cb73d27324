// The decoder libraries called directly, the way a viewer that needs nothing else would: the revealed
// bytes in memory decoded into a plain buffer in the file's own layout (grey and palette one byte a
// pixel, colour JPEG three). The yardstick the program's own reading is measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct TBareResult {
    int width = 0;
    int height = 0;
    int channels = 0;       // bytes a pixel in the file's own layout
    std::uint64_t sum = 0;  // of a few pixels, so the decode cannot be optimised away
    std::size_t PixelBytes() const { return std::size_t(width) * std::size_t(height) * std::size_t(channels); }
};

// PNG, GIF or JPEG by the signature. Throws std::runtime_error when the library refuses the bytes.
TBareResult BareDecode(std::span<const std::uint8_t> bytes);
// "PNG", "GIF" or "JPEG" by the signature, "" for none of them.
std::string SignatureFormat(std::span<const std::uint8_t> bytes);

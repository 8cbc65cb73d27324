// The pixels a reader hands to the PNG encoder: interleaved samples of 8 or 16 bits (16-bit ones
// big-endian, as PNG stores them), grey or RGB, with or without alpha. Made as the reader decodes,
// then made as small as it can be without losing anything: alpha that is opaque everywhere goes, and
// a picture whose every pixel is grey becomes grey.
#pragma once

#include "platform/formats/Orientation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TConvertedPixels {
    int Width = 0;
    int Height = 0;
    int Channels = 3;                   // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    int BitDepth = 8;                   // 8 or 16
    std::vector<std::uint8_t> Samples;  // Height rows of Width * Channels samples, no padding

    std::size_t BytesPerSample() const { return BitDepth == 16 ? 2 : 1; }
    std::size_t BytesPerPixel() const { return BytesPerSample() * static_cast<std::size_t>(Channels); }
    std::size_t BytesPerRow() const { return BytesPerPixel() * static_cast<std::size_t>(Width); }
    bool HasAlpha() const { return Channels == 2 || Channels == 4; }
};

// Drops alpha that is opaque in every pixel, and colour where every pixel is grey; nothing a PNG
// shows changes.
void Simplify(TConvertedPixels& pixels);

// Turns and mirrors the pixels so that they stand as orientation says they are meant to.
void MakeUpright(TConvertedPixels& pixels, TOrientation orientation);

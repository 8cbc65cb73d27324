// TUprightRows: takes a picture's rows as its decoder makes them, in the order the file stores them,
// and puts every pixel where it belongs in the upright picture (Orientation.h) in the same pass, so
// the turn costs no second pass over the pixels and no second picture. A mirror or a half turn
// decodes straight into the picture's rows, each mirrored in place while it is still in the cache; a
// quarter turn decodes kStripRows rows at a time into a strip and writes them into the columns.
#pragma once

#include "platform/formats/Orientation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TUprightRows {
public:
    static constexpr int kStripRows = 16;

    // What the turn takes besides the picture: the strip of a quarter turn, nothing otherwise.
    static std::size_t ExtraBytes(int storedWidth, int bytesPerPixel, TOrientation orientation);

    // upright: the first byte of a picture of the upright size (sides swapped for a quarter turn),
    // bytesPerLine apart, of bytesPerPixel (1, 3 or 4) a pixel. Allocates the strip.
    TUprightRows(std::uint8_t* upright, std::size_t bytesPerLine, int storedWidth, int storedHeight, int bytesPerPixel,
                 TOrientation orientation);

    // Where the decoder writes stored row y, storedWidth pixels. Up to kStripRows rows that follow each
    // other have their places at once, until RowsDecoded is told of them.
    std::uint8_t* Row(int storedY) noexcept;
    // The count rows (at most kStripRows) from stored row first on are written where Row said.
    void RowsDecoded(int first, int count) noexcept;
    // For a decoder that makes rows of pixels spaced apart (the passes of an interlaced PNG): count
    // pixels of stored row y, at x = firstX, firstX + stepX and so on.
    void PutSpaced(const std::uint8_t* pixels, int count, int storedY, int firstX, int stepX) noexcept;

private:
    std::uint8_t* upright_;
    std::size_t bytesPerLine_;
    int width_;  // stored
    int height_;
    int bytesPerPixel_;
    TOrientation orientation_;
    std::vector<std::uint8_t> strip_;  // kStripRows stored rows, for a quarter turn
};

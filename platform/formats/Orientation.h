// How a picture is meant to stand: the EXIF Orientation tag (IFD0, tag 0x0112) that phones and
// cameras write instead of turning the pixels, read through libexif from a JPEG's APP1 "Exif" segment
// or a PNG's eXIf chunk. Damaged or odd EXIF is never an error: the picture then stands as stored.
// It says nothing of how to turn the pixels (UprightRows.h does that).
#pragma once

#include <cstdint>
#include <span>

// The EXIF values 1 to 8, each named after what makes the stored pixels stand upright.
enum class TOrientation : std::uint8_t {
    AsStored = 1,
    MirrorLeftRight = 2,
    TurnHalf = 3,
    MirrorTopBottom = 4,
    Transpose = 5,  // mirrored along the diagonal from the top-left corner
    TurnClockwise = 6,
    Transverse = 7,  // mirrored along the diagonal from the top-right corner
    TurnAnticlockwise = 8,
};

// Whether the upright picture's width is the stored height (a quarter turn, with or without a mirror).
bool SwapsSides(TOrientation orientation);

// From the EXIF data of a TIFF structure ("II*\0" or "MM\0*" onwards, as a PNG eXIf chunk holds it).
TOrientation ExifOrientation(std::span<const std::uint8_t> tiff);

// From a JPEG file: the first APP1 segment that starts "Exif\0\0" before the first scan counts; a
// later one never overrides it, damaged or not.
TOrientation JpegOrientation(std::span<const std::uint8_t> jpeg);

// Where a PNG's eXIf chunk sits before the first IDAT, checked against its CRC as libpng checks it;
// empty when there is none.
std::span<const std::uint8_t> PngExifChunk(std::span<const std::uint8_t> png);

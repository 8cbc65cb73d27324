// Pictures as phones and cameras store them: EXIF blocks written entry by entry in either byte order,
// put into a JPEG as an APP1 segment or into a PNG as an eXIf chunk, and a picture drawn upright then
// stored turned for each of the eight orientations (by Qt's own transforms, not the reader's code).
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

using TExifBytes = std::vector<std::uint8_t>;

// One IFD entry. A value of at most four bytes sits in the entry itself; a longer one is placed after
// the IFD and the entry holds its offset, unless offset is given (then value is not written at all).
struct TExifEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 3;  // 3 SHORT, 4 LONG, 2 ASCII, 7 UNDEFINED
    std::uint32_t count = 1;
    TExifBytes value;          // in the block's byte order
    std::int64_t offset = -1;  // >= 0: written as the value's offset, whatever value holds
};

// A TIFF structure ("MM\0*" or "II*\0", IFD0 at offset 8) holding entries, then nextIfd as the offset
// of the IFD after IFD0 (0 for none).
TExifBytes TiffOf(bool bigEndian, const std::vector<TExifEntry>& entries, std::uint32_t nextIfd = 0);
// A SHORT value in the block's byte order.
TExifBytes ShortValue(std::uint16_t value, bool bigEndian);
// What a phone writes: IFD0 with Make ("Frimble", an offset to its text), Orientation and an
// XResolution rational (another offset), in the given byte order.
TExifBytes PhoneExif(int orientation, bool bigEndian);

// The APP1 segment: 0xFF 0xE1, its length, "Exif\0\0" and the TIFF structure.
TExifBytes ExifSegment(const TExifBytes& tiff);
// The JPEG with segment put right after its start marker.
TExifBytes WithSegment(TExifBytes jpeg, const TExifBytes& segment);
// The PNG with an eXIf chunk (its CRC correct) holding tiff right after IHDR.
TExifBytes WithExifChunk(TExifBytes png, const TExifBytes& tiff);

// White in a light grey frame, with a black block a quarter of the shorter side in its top-left
// corner: where the picture's top-left corner is, and which side is long, show at a glance.
QImage MarkedUpright(int width, int height);
// The pixels a camera stores for a picture that stands as upright once orientation (1 to 8) is applied.
QImage StoredFor(const QImage& upright, int orientation);
// upright stored as orientation asks, as a JPEG (Qt's writer, quality 100) with PhoneExif in it.
TExifBytes OrientedJpeg(const QImage& upright, int orientation, bool bigEndian);
// The same as a PNG with an eXIf chunk.
TExifBytes OrientedPng(const QImage& upright, int orientation, bool bigEndian);

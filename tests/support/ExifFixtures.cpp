/*
 * Builds byte-exact EXIF fixtures. Put16 and Put32 write integers in either byte order, and TiffOf
 * uses them to lay out a TIFF header, one IFD and its out-of-line values. ExifSegment with
 * WithSegment, or WithExifChunk, wraps that block into a JPEG or PNG that Qt encoded. StoredFor
 * uses Qt transforms to give an upright picture the pixels a camera would store for an
 * orientation. OrientedJpeg and OrientedPng join that picture to PhoneExif, so a reader's upright
 * result can be compared with MarkedUpright.
 */
#include "ExifFixtures.h"

#include <QBuffer>
#include <QTransform>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Only the low 16 bits are written, high byte first when bigEndian: 0x1234 gives 12 34, otherwise
// 34 12.
void Put16(TExifBytes& out, std::uint32_t value, bool bigEndian)
{
    if (bigEndian) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    } else {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
}

// Built from two halves in the block's order: 0x00010002 gives 00 01 00 02 big-endian and 02 00 01
// 00 little-endian.
void Put32(TExifBytes& out, std::uint32_t value, bool bigEndian)
{
    if (bigEndian) {
        Put16(out, value >> 16, true);
        Put16(out, value & 0xFFFF, true);
    } else {
        Put16(out, value & 0xFFFF, false);
        Put16(out, value >> 16, false);
    }
}

void PutBig32(TExifBytes& out, std::uint32_t value) { Put32(out, value, true); }

// Qt's writer encodes at quality 100 into memory; a failed save throws, so a test never gets an
// empty fixture.
TExifBytes Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, 100))
        throw std::runtime_error(std::string("cannot write a ") + format + " picture");
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TExifBytes ShortValue(std::uint16_t value, bool bigEndian)
{
    TExifBytes out;
    Put16(out, value, bigEndian);
    return out;
}

TExifBytes TiffOf(bool bigEndian, const std::vector<TExifEntry>& entries, std::uint32_t nextIfd)
{
    // The byte-order mark is followed by 42, which is written in that same order.
    TExifBytes out = bigEndian ? TExifBytes{'M', 'M', 0, 42} : TExifBytes{'I', 'I', 42, 0};
    // IFD0 starts at offset 8, right after this eight-byte header.
    Put32(out, 8, bigEndian);
    Put16(out, static_cast<std::uint32_t>(entries.size()), bigEndian);
    // Values longer than four bytes follow the IFD and its next-IFD offset, in entry order.
    std::uint32_t dataAt = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    // dataAt counts the 8 header bytes, 2 for the entry count, 12 per entry and 4 for the next-IFD
    // offset, so with three entries the first long value lands at 50.
    TExifBytes data;
    for (const TExifEntry& entry : entries) {
        Put16(out, entry.tag, bigEndian);
        Put16(out, entry.type, bigEndian);
        Put32(out, entry.count, bigEndian);
        // A given offset wins even if it points outside the block, and value is then ignored.
        if (entry.offset >= 0) {
            Put32(out, static_cast<std::uint32_t>(entry.offset), bigEndian);
        } else if (entry.value.size() <= 4) {
            // Short values are copied as given and padded with zeros to the four-byte field, so
            // the caller must already have written them in the block's order.
            TExifBytes inPlace = entry.value;
            inPlace.resize(4, 0);
            out.insert(out.end(), inPlace.begin(), inPlace.end());
        } else {
            // The offset is dataAt plus the bytes gathered so far, which keeps values in entry
            // order.
            Put32(out, dataAt + static_cast<std::uint32_t>(data.size()), bigEndian);
            data.insert(data.end(), entry.value.begin(), entry.value.end());
            if (data.size() % 2 != 0)
                data.push_back(0);  // values start on a word boundary
        }
    }
    // The next-IFD offset goes after the entries and before the gathered data, as dataAt assumes.
    Put32(out, nextIfd, bigEndian);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Make's eight bytes and the 72/1 rational are both longer than four bytes, so they go out of
// line, at 50 and 58 for these three entries.
TExifBytes PhoneExif(int orientation, bool bigEndian)
{
    TExifBytes resolution;
    Put32(resolution, 72, bigEndian);
    Put32(resolution, 1, bigEndian);
    return TiffOf(bigEndian, {
                                 {0x010F, 2, 8, {'F', 'r', 'i', 'm', 'b', 'l', 'e', 0}},
                                 {0x0112, 3, 1, ShortValue(static_cast<std::uint16_t>(orientation), bigEndian)},
                                 {0x011A, 5, 1, resolution},
                             });
}

TExifBytes ExifSegment(const TExifBytes& tiff)
{
    TExifBytes out = {0xFF, 0xE1};
    // The length counts its own 2 bytes, the six-byte "Exif\0\0" and the TIFF block, but not the
    // FF E1 marker.
    Put16(out, static_cast<std::uint32_t>(2 + 6 + tiff.size()), true);
    out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

TExifBytes WithSegment(TExifBytes jpeg, const TExifBytes& segment)
{
    // The segment goes in after the first two bytes, the JPEG start marker, so jpeg must begin
    // with it.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

TExifBytes WithExifChunk(TExifBytes png, const TExifBytes& tiff)
{
    TExifBytes chunk;
    // A PNG chunk holds its data length, its type, the data and a CRC; the CRC starts at
    // chunk.data() + 4, so it covers "eXIf" and tiff but not the length.
    PutBig32(chunk, static_cast<std::uint32_t>(tiff.size()));
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    PutBig32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(tiff.size() + 4))));
    // 8 signature bytes, IHDR's length and type (8), its 13 data bytes and its 4-byte CRC make 33,
    // so the chunk goes right after IHDR.
    constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;
    png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return png;
}

QImage MarkedUpright(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A light frame shows the picture's outline on a white page; it is lighter than any "dark" test.
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, 0, qRgb(170, 170, 170));
        image.setPixel(x, height - 1, qRgb(170, 170, 170));
    }
    for (int y = 0; y < height; ++y) {
        image.setPixel(0, y, qRgb(170, 170, 170));
        image.setPixel(width - 1, y, qRgb(170, 170, 170));
    }
    // The mark is a quarter of the shorter side: 40 x 30 gives 7 pixels. It is drawn after the
    // frame, so it covers the frame's top-left corner.
    const int mark = std::min(width, height) / 4;
    for (int y = 0; y < mark; ++y)
        for (int x = 0; x < mark; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QImage StoredFor(const QImage& upright, int orientation)
{
    // The inverse of what each orientation asks of the viewer; Qt's rotate() turns clockwise on screen.
    const auto turned = [&](int degrees) { return upright.transformed(QTransform().rotate(degrees)); };
    // Orientation 1 and any value outside 2 to 8 fall to the default and return the picture
    // unchanged.
    switch (orientation) {
        case 2:
            // A left-right mirror is its own inverse.
            return upright.mirrored(true, false);
        case 3:
            return turned(180);
        case 4:
            return upright.mirrored(false, true);
        case 5:  // its own inverse: a clockwise quarter turn, then mirrored left to right
            return turned(90).mirrored(true, false);
        case 6:  // shown turned clockwise, so stored turned anticlockwise
            // turned(270) is three clockwise quarter turns, which is one quarter turn
            // anticlockwise.
            return turned(270);
        case 7:  // its own inverse: a clockwise quarter turn, then mirrored top to bottom
            return turned(90).mirrored(false, true);
        case 8:
            return turned(90);
        default:
            return upright;
    }
}

TExifBytes OrientedJpeg(const QImage& upright, int orientation, bool bigEndian)
{
    return WithSegment(Encoded(StoredFor(upright, orientation), "JPEG"),
                       ExifSegment(PhoneExif(orientation, bigEndian)));
}

TExifBytes OrientedPng(const QImage& upright, int orientation, bool bigEndian)
{
    return WithExifChunk(Encoded(StoredFor(upright, orientation), "PNG"), PhoneExif(orientation, bigEndian));
}

#include "platform/formats/DecodedSize.h"

#include "platform/formats/JpegSegments.h"
#include "platform/formats/Orientation.h"
#include "platform/formats/PictureLimits.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t BigEndian32(Bytes b, std::size_t at)
{
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::uint32_t BigEndian16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} << 8 | b[at + 1]; }

std::uint32_t LittleEndian16(Bytes b, std::size_t at) { return std::uint32_t{b[at + 1]} << 8 | b[at]; }

bool StartsWith(Bytes b, std::initializer_list<std::uint8_t> prefix)
{
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

// Whether the four bytes at at (within b) are the chunk type named.
bool ChunkIs(Bytes b, std::size_t at, const char* type) { return std::memcmp(b.data() + at, type, 4) == 0; }

// The reader keeps a picture at its upright size, which pads its rows by the other side for a quarter turn.
std::optional<std::uint64_t> Sized(std::uint64_t width, std::uint64_t height, QImage::Format layout,
                                   TOrientation orientation = TOrientation::AsStored)
{
    if (width == 0 || height == 0)
        return std::nullopt;
    if (SwapsSides(orientation))
        std::swap(width, height);
    return PictureBytes(width, height, layout);
}

// The signature, IHDR, then the chunks up to the first IDAT: a tRNS among them changes the layout.
std::optional<std::uint64_t> PngBytes(Bytes b)
{
    constexpr std::size_t kHeaderEnd = 8 + 8 + 13 + 4;
    if (b.size() < kHeaderEnd || BigEndian32(b, 8) != 13 || !ChunkIs(b, 12, "IHDR"))
        return std::nullopt;
    const std::uint32_t width = BigEndian32(b, 16);
    const std::uint32_t height = BigEndian32(b, 20);
    const std::uint8_t depth = b[24];
    const std::uint8_t colourType = b[25];
    bool transparency = false;
    for (std::size_t at = kHeaderEnd; at + 8 <= b.size();) {
        const std::uint64_t length = BigEndian32(b, at);
        if (ChunkIs(b, at + 4, "tRNS"))
            transparency = true;
        if (ChunkIs(b, at + 4, "IDAT"))
            break;
        at += 12 + length;
    }
    const std::span<const std::uint8_t> exif = PngExifChunk(b);
    const TOrientation orientation = exif.empty() ? TOrientation::AsStored : ExifOrientation(exif);
    switch (colourType) {
        case 3:  // palette
            return Sized(width, height, QImage::Format_Indexed8, orientation);
        case 0:  // grey, through a grey ramp when one value is transparent; four bytes at 16 bits with a key
            return Sized(width, height, transparency && depth == 16 ? QImage::Format_ARGB32 : QImage::Format_Grayscale8,
                         orientation);
        case 2:  // RGB; a transparent colour key makes it RGB with alpha
            return Sized(width, height, transparency ? QImage::Format_ARGB32 : QImage::Format_RGB888, orientation);
        case 4:  // grey with alpha
        case 6:  // RGB with alpha
            return Sized(width, height, QImage::Format_ARGB32, orientation);
        default:
            return std::nullopt;
    }
}

// The logical screen, enlarged by the first image where it reaches past it; indexed whatever else.
std::optional<std::uint64_t> GifBytes(Bytes b)
{
    if (b.size() < 13)
        return std::nullopt;
    const std::uint32_t screenWidth = LittleEndian16(b, 6);
    const std::uint32_t screenHeight = LittleEndian16(b, 8);
    std::size_t at = 13;
    if ((b[10] & 0x80) != 0)
        at += std::size_t{3} << ((b[10] & 7) + 1);  // the global colour table
    while (at < b.size()) {
        if (b[at] == 0x2C) {  // image descriptor
            if (at + 9 > b.size())
                return std::nullopt;
            const std::uint32_t right = LittleEndian16(b, at + 1) + LittleEndian16(b, at + 5);
            const std::uint32_t bottom = LittleEndian16(b, at + 3) + LittleEndian16(b, at + 7);
            return Sized(std::max(screenWidth, right), std::max(screenHeight, bottom), QImage::Format_Indexed8);
        }
        if (b[at] != 0x21 || at + 2 > b.size())  // anything but an extension before the image
            return std::nullopt;
        at += 2;  // introducer and label, then data sub-blocks up to an empty one
        while (at < b.size() && b[at] != 0)
            at += std::size_t{b[at]} + 1;
        ++at;
    }
    return std::nullopt;
}

// The frame header (SOFn) and the first scan's header (SOS): one byte a pixel for one component, three
// for colour, except that colour in one scan holding every component may come out grey.
std::optional<std::uint64_t> JpegBytes(Bytes b)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t components = 0;
    bool progressive = false;
    std::optional<std::uint64_t> bytes;
    ForEachJpegSegment(b, [&](std::uint8_t marker, std::size_t at, std::uint32_t) {
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 10 <= b.size()) {
            height = BigEndian16(b, at + 5);
            width = BigEndian16(b, at + 7);
            components = b[at + 9];
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        }
        if (marker != 0xDA)
            return true;
        // the first scan
        if (components == 0 || at + 5 > b.size())
            return false;
        const bool oneScan = !progressive && b[at + 4] == components;
        const TOrientation orientation = JpegOrientation(b);
        if (components == 1 || (components == 3 && oneScan))
            bytes = Sized(width, height, QImage::Format_Grayscale8, orientation);
        else if (components == 3 || components == 4)  // CMYK and YCCK are turned into RGB
            bytes = Sized(width, height, QImage::Format_RGB888, orientation);
        return false;
    });
    return bytes;
}

}  // namespace

std::optional<std::uint64_t> DecodedPictureBytes(std::span<const std::uint8_t> bytes)
{
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return PngBytes(bytes);
    if (StartsWith(bytes, {'G', 'I', 'F', '8'}))
        return GifBytes(bytes);
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return JpegBytes(bytes);
    return std::nullopt;
}

// The EXIF is parsed by libexif, as GNOME's viewer and nsxiv parse it. libexif checks every count and
// offset against the block it is given and stops at loops of IFDs; whatever it cannot make sense of
// it leaves out, and a missing or odd tag leaves the picture as stored. It keeps at most one entry a
// known tag and IFD, each within the block, so a block of at most 64 KiB costs a few megabytes at
// worst, freed before any pixel is allocated.
#include "platform/formats/Orientation.h"

#include "platform/formats/JpegSegments.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 6> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};

// What a JPEG APP1 segment can hold; a PNG eXIf chunk is read no further than this.
constexpr std::size_t kMaxExifBytes = 65533;

std::uint32_t BigEndian32(Bytes b, std::size_t at)
{
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

bool StartsWithExifHeader(Bytes b)
{
    return b.size() >= kExifHeader.size() && std::ranges::equal(b.first(6), kExifHeader);
}

// Owns what libexif made of one block.
struct TExifData {
    ExifData* data;
    ~TExifData()
    {
        if (data != nullptr)
            exif_data_unref(data);
    }
};

// block: "Exif\0\0" and the TIFF structure after it, as libexif reads it.
TOrientation FromExifBlock(Bytes block)
{
    block = block.first(std::min(block.size(), kMaxExifBytes));
    const TExifData exif{exif_data_new()};
    if (exif.data == nullptr)
        return TOrientation::AsStored;
    // libexif would otherwise add the tags the standard asks for, and change the ones it finds odd.
    exif_data_unset_option(exif.data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.data, block.data(), static_cast<unsigned int>(block.size()));
    const ExifEntry* entry = exif_content_get_entry(exif.data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || entry->data == nullptr ||
        entry->size < 2)
        return TOrientation::AsStored;
    const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(exif.data));
    if (value < 1 || value > 8)
        return TOrientation::AsStored;
    return static_cast<TOrientation>(value);
}

}  // namespace

bool SwapsSides(TOrientation orientation) { return static_cast<int>(orientation) >= 5; }

TOrientation ExifOrientation(Bytes tiff)
{
    tiff = tiff.first(std::min(tiff.size(), kMaxExifBytes - kExifHeader.size()));
    std::vector<std::uint8_t> block(kExifHeader.begin(), kExifHeader.end());
    block.insert(block.end(), tiff.begin(), tiff.end());
    return FromExifBlock(block);
}

TOrientation JpegOrientation(Bytes jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return TOrientation::AsStored;
    TOrientation orientation = TOrientation::AsStored;
    ForEachJpegSegment(jpeg, [&](std::uint8_t marker, std::size_t at, std::uint32_t length) {
        if (marker == 0xDA || marker == 0xD9)  // the first scan, or the end: no EXIF after this
            return false;
        if (length < 2)
            return false;
        if (marker == 0xE1) {
            // A segment cut short by the end of the file is read as far as it goes.
            const Bytes payload = jpeg.subspan(at + 4, std::min<std::size_t>(length - 2, jpeg.size() - at - 4));
            if (StartsWithExifHeader(payload)) {
                orientation = FromExifBlock(payload);
                return false;
            }
        }
        return true;
    });
    return orientation;
}

Bytes PngExifChunk(Bytes png)
{
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = BigEndian32(png, at);
        if (length > png.size() - at - 12)
            return {};
        const Bytes type = png.subspan(at + 4, 4);
        if (std::memcmp(type.data(), "IDAT", 4) == 0 || std::memcmp(type.data(), "IEND", 4) == 0)
            return {};
        if (std::memcmp(type.data(), "eXIf", 4) == 0) {
            // One with a bad CRC is passed over, as libpng passes over it.
            const auto crc = static_cast<std::uint32_t>(crc32(0, type.data(), length + 4));
            if (crc == BigEndian32(png, at + 8 + length))
                return png.subspan(at + 8, length);
        }
        at += 12 + std::size_t{length};
    }
    return {};
}

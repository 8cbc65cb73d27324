/*
 * Reads the pages a PWG raster file holds into sheet size, resolution and grey pixels. ReadPwgFile
 * loads the whole file and checks its four-byte sync word. ReadPageAt decodes one page header at a
 * byte cursor, rejects layouts it cannot read, unpacks the run-length coded lines into a grey
 * raster and leaves the cursor just past that page. ReadPwgPage decodes the first page after the
 * sync word. PwgPageCount decodes page after page until the cursor reaches the file's end.
 */
#include "PwgRaster.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

// Field offsets in the 1796-byte page header; every number in it is a big-endian 32-bit integer.
constexpr std::size_t kHeaderSize = 1796;
constexpr std::size_t kResolution = 276;
constexpr std::size_t kPageSize = 352;
constexpr std::size_t kWidth = 372;
constexpr std::size_t kHeight = 376;
constexpr std::size_t kBitsPerColor = 384;
constexpr std::size_t kBitsPerPixel = 388;
constexpr std::size_t kBytesPerLine = 392;
constexpr std::size_t kColorSpace = 400;
constexpr int kSGray = 18;
constexpr int kSRgb = 19;

// Joins the four bytes at offset, most significant first: bytes 00 00 01 2C give 300.
int Field(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<int>((std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
                            (std::uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3]);
}

// Gives the grey of pixel x in one unpacked line. 1-bit lines pack eight pixels a byte, leftmost
// in bit 7, so x = 10 tests byte 1 with mask 0x20. RGB is weighted 299, 587 and 114 per thousand:
// (255, 0, 0) gives 76245 / 1000 = 76.
std::uint8_t GreyOf(const std::uint8_t* pixel, int bitsPerPixel, int x)
{
    if (bitsPerPixel == 1)
        return (pixel[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255;  // 1-bit grey: a set bit is black
    if (bitsPerPixel == 8)
        return pixel[x];
    const std::uint8_t* rgb = pixel + 3 * static_cast<std::size_t>(x);
    return static_cast<std::uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000);
}

}  // namespace

namespace {

// Reads the page whose header starts at at, and moves at past its pixels.
TPwgPage ReadPageAt(const std::string& path, const std::vector<std::uint8_t>& bytes, std::size_t& at)
{
    if (bytes.size() < at + kHeaderSize)
        throw std::runtime_error(path + ": the PWG page header ends early");
    const std::vector<std::uint8_t> header(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize));
    TPwgPage page;
    page.DpiX = Field(header, kResolution);
    page.DpiY = Field(header, kResolution + 4);
    page.WidthPt = Field(header, kPageSize);
    page.HeightPt = Field(header, kPageSize + 4);
    const int width = Field(header, kWidth);
    const int height = Field(header, kHeight);
    const int bitsPerPixel = Field(header, kBitsPerPixel);
    const int bytesPerLine = Field(header, kBytesPerLine);
    const int colorSpace = Field(header, kColorSpace);
    // At 8 bits a colour only 8-bit grey or 24-bit RGB is taken; at any other depth only 1 bit a
    // pixel is taken, whatever the colour space.
    const bool readable = Field(header, kBitsPerColor) == 8 ? (colorSpace == kSGray && bitsPerPixel == 8) ||
                                                                  (colorSpace == kSRgb && bitsPerPixel == 24)
                                                            : bitsPerPixel == 1;
    if (!readable || width <= 0 || height <= 0)
        throw std::runtime_error(path + ": a PWG page of colour space " + std::to_string(colorSpace) + " at " +
                                 std::to_string(bitsPerPixel) + " bits a pixel is not read here");
    at += kHeaderSize;

    // Each line group: a repeat count, then runs of one pixel repeated or of literal pixels; 128 ends
    // the line in white.
    const std::size_t pixelBytes = bitsPerPixel == 1 ? 1 : static_cast<std::size_t>(bitsPerPixel / 8);
    // In 1-bit lines a set bit is black, so white is 0x00 there.
    const std::uint8_t white = bitsPerPixel == 1 ? 0x00 : 0xff;
    page.Grey = {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
    // Every read goes through this, advancing the shared cursor, so a truncated page raises
    // instead of reading past the bytes.
    const auto next = [&]() -> std::uint8_t {
        if (at >= bytes.size())
            throw std::runtime_error(path + ": the PWG page ends early");
        return bytes[at++];
    };
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine));
    for (int y = 0; y < height;) {
        // The stored count is one less than the number of rows: 0 means the line is used once.
        const int repeat = next() + 1;
        std::size_t filled = 0;
        while (filled < line.size()) {
            const std::uint8_t control = next();
            if (control == 128) {
                std::fill(line.begin() + static_cast<std::ptrdiff_t>(filled), line.end(), white);
                filled = line.size();
            } else if (control < 128) {
                std::vector<std::uint8_t> pixel(pixelBytes);
                for (std::uint8_t& b : pixel)
                    b = next();
                for (int i = 0; i <= control && filled < line.size(); ++i)
                    for (std::uint8_t b : pixel)
                        line[filled++] = b;
            } else {
                // Literal pixels, 257 - control of them: 255 gives 2 and 129 gives 128, each
                // pixelBytes bytes long.
                for (std::size_t i = 0; i < (257 - control) * pixelBytes && filled < line.size(); ++i)
                    line[filled++] = next();
            }
        }
        // Copies the line into repeat rows; repeats past the page's last row are dropped.
        for (int r = 0; r < repeat && y < height; ++r, ++y)
            for (int x = 0; x < width; ++x)
                page.Grey.Grey[static_cast<std::size_t>(y) * width + x] = GreyOf(line.data(), bitsPerPixel, x);
    }
    return page;
}

std::vector<std::uint8_t> ReadPwgFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // A file that cannot be opened yields no bytes and so gets the same error. The file must hold
    // at least the sync word and one header.
    if (bytes.size() < 4 + kHeaderSize || std::string(bytes.begin(), bytes.begin() + 4) != "RaS2")
        throw std::runtime_error(path + ": not a PWG raster file");
    return bytes;
}

}  // namespace

TPwgPage ReadPwgPage(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadPwgFile(path);
    // Page headers start after the four-byte sync word.
    std::size_t at = 4;
    return ReadPageAt(path, bytes, at);
}

int PwgPageCount(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadPwgFile(path);
    int pages = 0;
    // Each page must be fully decoded to learn where the next begins. Trailing bytes too short for
    // a header raise.
    for (std::size_t at = 4; at < bytes.size(); ++pages)
        ReadPageAt(path, bytes, at);
    return pages;
}

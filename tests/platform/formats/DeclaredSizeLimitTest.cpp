// Every reader refuses a file that declares a picture over the size limit before it allocates the
// pixels: a small file must not make the program take gigabytes. The files carry real pixel data after
// the header, so a reader that allocated and started decoding would show in the peak memory.
#include "ReaderTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/GifImage.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A zlib stream of count zero bytes in one fixed-Huffman block: a literal 0, then copies of 258 bytes
// from one back (13 bits each), then literal zeros for the rest. count is at least 1.
TBytes ZlibZeros(std::size_t count)
{
    TBytes out = {0x78, 0x01};
    std::uint32_t accumulator = 0;
    int filled = 0;
    const auto put = [&](std::uint32_t bits, int width) {  // least significant bit first
        accumulator |= bits << filled;
        filled += width;
        while (filled >= 8) {
            out.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator >>= 8;
            filled -= 8;
        }
    };
    const auto putCode = [&](std::uint32_t code, int width) {  // Huffman codes go most significant first
        for (int i = width - 1; i >= 0; --i)
            put((code >> i) & 1u, 1);
    };
    put(1, 1);         // last block
    put(1, 2);         // fixed codes
    putCode(0x30, 8);  // literal 0
    std::size_t left = count - 1;
    for (; left >= 258; left -= 258) {
        putCode(0xc5, 8);  // length 258
        putCode(0, 5);     // distance 1
    }
    for (; left > 0; --left)
        putCode(0x30, 8);
    putCode(0, 7);  // end of block
    if (filled > 0)
        put(0, 8 - filled);
    const std::uint32_t adler = (static_cast<std::uint32_t>(count % 65521) << 16) | 1u;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

// Decoded, the data would fill 96 MB of rows: far more than the bound below.
constexpr std::size_t kPayloadBytes = std::size_t{96} << 20;

TBytes GreyPng(std::uint32_t width, std::uint32_t height)
{
    const std::size_t rowBytes = std::size_t{width} + 1;
    const std::size_t rows = std::min<std::size_t>(height, kPayloadBytes / rowBytes + 1);
    return PngFile({PngChunk("IHDR", PngHeaderData(width, height, 8, 0)), PngChunk("IDAT", ZlibZeros(rows * rowBytes)),
                    PngChunk("IEND", {})});
}

TBytes GifWithScreen(int screenWidth, int screenHeight, int frameWidth, int frameHeight)
{
    TGifFrame frame{0, 0, frameWidth, frameHeight,
                    std::vector<std::uint8_t>(std::size_t(frameWidth) * std::size_t(frameHeight), 1)};
    return GifOf(screenWidth, screenHeight, {{0, 0, 0}, {255, 255, 255}}, {frame});
}

// A small grey JPEG whose frame header is made to declare width x height (at most 65535 a side,
// the format's own limit); libjpeg fills the rows the data does not reach.
TBytes GreyJpeg(unsigned width, unsigned height)
{
    TJpegBlockPicture picture;
    picture.columns = 4;
    picture.rows = 4;
    picture.blocks.assign(16, {128});
    TBytes file = DcOnlyJpeg(picture);
    const std::size_t frame = FindJpegMarker(file, 0xc0);
    file[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    file[frame + 6] = static_cast<std::uint8_t>(height);
    file[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    file[frame + 8] = static_cast<std::uint8_t>(width);
    return file;
}

struct TLimitCase {
    const char* name;
    std::function<std::unique_ptr<TGraphic>()> reader;
    std::function<TBytes()> file;
};

void PrintTo(const TLimitCase& c, std::ostream* out) { *out << c.name; }

template <typename Reader>
std::unique_ptr<TGraphic> Make()
{
    return std::make_unique<Reader>();
}

class DeclaredSize : public ::testing::TestWithParam<TLimitCase> {};

TEST_P(DeclaredSize, OverTheLimitRaisesBeforeAllocatingPixels)
{
    const TLimitCase& c = GetParam();
    const TBytes file = c.file();
    ASSERT_LT(file.size(), std::size_t{1} << 20);
    std::unique_ptr<TGraphic> picture = c.reader();

    const long before = PeakMemoryKb();
    try {
        picture->LoadFromBytes(file);
        ADD_FAILURE() << "an oversized picture was accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("picture too large"), std::string::npos) << e.what();
    }
    EXPECT_LT(PeakMemoryKb() - before, 64 * 1024) << "kilobytes";
    EXPECT_TRUE(picture->Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DeclaredSize,
    ::testing::Values(
        TLimitCase{"png_100000_square", Make<TPngImage>, [] { return GreyPng(100000, 100000); }},
        TLimitCase{"png_side_over_32767", Make<TPngImage>, [] { return GreyPng(32768, 16); }},
        TLimitCase{"png_pixels_over_2_28", Make<TPngImage>, [] { return GreyPng(20000, 20000); }},
        // GIF and JPEG sizes are 16-bit fields: 65535 (JPEG 65500) is the most either can declare.
        TLimitCase{"gif_65535_square_screen", Make<TGifImage>, [] { return GifWithScreen(65535, 65535, 500, 500); }},
        TLimitCase{"gif_side_over_32767", Make<TGifImage>, [] { return GifWithScreen(32768, 16, 32768, 16); }},
        TLimitCase{"gif_pixels_over_2_28", Make<TGifImage>, [] { return GifWithScreen(20000, 20000, 20000, 20); }},
        TLimitCase{"gif_frame_past_small_screen", Make<TGifImage>, [] { return GifWithScreen(16, 16, 40000, 16); }},
        TLimitCase{"jpeg_65500_square", Make<TJpegImage>, [] { return GreyJpeg(65500, 65500); }},
        TLimitCase{"jpeg_side_over_32767", Make<TJpegImage>, [] { return GreyJpeg(32768, 16); }},
        TLimitCase{"jpeg_pixels_over_2_28", Make<TJpegImage>, [] { return GreyJpeg(20000, 20000); }}),
    [](const auto& entry) { return std::string(entry.param.name); });

// Just inside the limit the same readers decode: the check is the limit, not a fear of wide files.
TEST(DeclaredSize, PictureAtTheSideLimitDecodes)
{
    TJpegBlockPicture jpeg;
    jpeg.columns = 4096;
    jpeg.width = 32767;
    jpeg.blocks.assign(4096, {200});
    const TGifFrame gifFrame{0, 0, 32767, 2, std::vector<std::uint8_t>(std::size_t{2} * 32767, 1)};
    struct TCase {
        const char* name;
        std::unique_ptr<TGraphic> reader;
        TBytes file;
        int height;
    };
    TCase cases[] = {
        {"PNG", Make<TPngImage>(),
         PngFile({PngChunk("IHDR", PngHeaderData(32767, 2, 8, 0)), PngChunk("IDAT", ZlibZeros(std::size_t{2} * 32768)),
                  PngChunk("IEND", {})}),
         2},
        {"GIF", Make<TGifImage>(), GifOf(32767, 2, {{0, 0, 0}, {255, 255, 255}}, {gifFrame}), 2},
        {"JPEG", Make<TJpegImage>(), DcOnlyJpeg(jpeg), 8},
    };
    for (TCase& c : cases) {
        ASSERT_NO_THROW(c.reader->LoadFromBytes(c.file)) << c.name;
        EXPECT_EQ(c.reader->Width(), 32767) << c.name;
        EXPECT_EQ(c.reader->Height(), c.height) << c.name;
    }
}

}  // namespace

// Small files that ask for much: a picture within the pixel limits whose decode would take more
// memory than a decode may have, and data after a PNG's image end that would cost seconds to
// inflate. Each file is made here from a few bytes; the readers must refuse the first kind before
// allocating and show the second without reading what follows the image.
#include "ReaderTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <string>

namespace {

struct THostileCase {
    const char* name;
    std::function<TBytes()> make;
    bool tooLargeToDecode;  // refused for what the decode would take, before any pixel is decoded
};

void PrintTo(const THostileCase& c, std::ostream* out) { *out << c.name; }

// A PNG that declares the size and layout but carries one row of data: enough to reach the point
// where the reader allocates, and to fail for want of data right after.
TBytes PngDeclaring(std::uint32_t width, std::uint32_t height, int colourType)
{
    const TBytes oneRow(1 + std::size_t{width} * 4, 0);
    return PngFile({PngChunk("IHDR", PngHeaderData(width, height, 8, colourType)),
                    PngChunk("IDAT", ZlibCompressed(oneRow)), PngChunk("IEND", {})});
}

// A small progressive JPEG from ImageMagick (grey, or colour with half-size colour) whose frame
// header is then made to declare width x height. Nothing is decoded by the time it is refused.
TBytes ProgressiveJpegDeclaring(int width, int height, bool colour)
{
    QTemporaryDir folder;
    const QString jpeg = folder.path() + "/small.jpg";
    RunConvert({"-size", "16x16", colour ? "gradient:red-blue" : "gradient:", "-interlace", "JPEG", "-sampling-factor",
                "2x2", "-quality", "80", jpeg});
    TBytes file = ReadFile(jpeg.toStdString());
    const std::size_t frame = FindJpegMarker(file, 0xc2);
    EXPECT_NE(frame, kNotFound) << "not progressive";
    EXPECT_EQ(file[frame + 9], colour ? 3 : 1) << "components";
    file[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    file[frame + 6] = static_cast<std::uint8_t>(height);
    file[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    file[frame + 8] = static_cast<std::uint8_t>(width);
    return file;
}

std::vector<THostileCase> HostileCases()
{
    return {
        // 1 GiB of pixels from a file of a few hundred bytes.
        {"png_rgba_16384", [] { return PngDeclaring(16384, 16384, 6); }, true},
        {"png_rgba_12000", [] { return PngDeclaring(12000, 12000, 6); }, true},
        // An A3 page at 600 dpi with transparency: 279 MB, as much as a real page takes.
        {"png_rgba_a3_600dpi", [] { return PngDeclaring(7016, 9933, 6); }, false},
        {"png_grey_16384", [] { return PngDeclaring(16384, 16384, 0); }, false},
        // 768 MB of pixels and 805 MB of coefficients.
        {"jpeg_progressive_colour_16384", [] { return ProgressiveJpegDeclaring(16384, 16384, true); }, true},
        {"jpeg_progressive_grey_16384", [] { return ProgressiveJpegDeclaring(16384, 16384, false); }, true},
        // The same page as a progressive JPEG: 209 MB of pixels and as much again of coefficients.
        {"jpeg_progressive_colour_a3_600dpi", [] { return ProgressiveJpegDeclaring(7016, 9933, true); }, false},
    };
}

class HostileFile : public ::testing::TestWithParam<THostileCase> {};

TEST_P(HostileFile, IsRefusedForItsMemoryOnlyWhenItNeedsMoreThanARealPage)
{
    const TBytes file = GetParam().make();
    const bool png = file.size() > 1 && file[1] == 'P';
    std::string message;
    try {
        if (png) {
            TPngImage picture;
            picture.LoadFromBytes(file);
        } else {
            TJpegImage picture;
            picture.LoadFromBytes(file);
        }
        ADD_FAILURE() << "a file with one row of data decoded";
    } catch (const EInvalidGraphic& e) {
        message = e.what();
    }
    const bool refusedForMemory = message.find("picture too large to decode") != std::string::npos;
    EXPECT_EQ(refusedForMemory, GetParam().tooLargeToDecode) << message;
    if (GetParam().tooLargeToDecode) {
        const char* start = png ? "PNG: picture too large to decode: " : "JPEG: picture too large to decode: ";
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Written, HostileFile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& entry) { return std::string(entry.param.name); });

// The rows of a grey picture of one value, filter bytes included, in the order the file stores them:
// top to bottom, or pass by pass for Adam7.
TBytes GreyRows(std::uint32_t width, std::uint32_t height, bool interlaced, std::uint8_t value)
{
    TBytes rows;
    const auto addRows = [&](std::uint32_t passWidth, std::uint32_t passHeight) {
        if (passWidth == 0)
            return;
        for (std::uint32_t y = 0; y < passHeight; ++y) {
            rows.push_back(0);
            rows.insert(rows.end(), passWidth, value);
        }
    };
    if (!interlaced) {
        addRows(width, height);
        return rows;
    }
    static constexpr std::uint32_t kStartX[] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr std::uint32_t kStartY[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr std::uint32_t kStepX[] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr std::uint32_t kStepY[] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = 0; pass < 7; ++pass) {
        const std::uint32_t passWidth =
            width > kStartX[pass] ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : 0;
        const std::uint32_t passHeight =
            height > kStartY[pass] ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : 0;
        addRows(passWidth, passHeight);
    }
    return rows;
}

// One zlib stream cut in two: the picture's rows, flushed, and then `zeros` more zero bytes, which
// the picture does not need. Returns both parts of the compressed stream.
std::pair<TBytes, TBytes> RowsThenZeros(const TBytes& rows, std::size_t zeros)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    const auto run = [&](const TBytes& input, int flush) {
        TBytes out(deflateBound(&stream, static_cast<uLong>(input.size())) + 64);
        stream.next_in = const_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_NE(deflate(&stream, flush), Z_STREAM_ERROR);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    TBytes first = run(rows, Z_FULL_FLUSH);
    TBytes second = run(TBytes(zeros, 0), Z_FINISH);
    deflateEnd(&stream);
    return {first, second};
}

struct TTailCase {
    const char* name;
    bool interlaced;
    bool cutShort;  // the file ends inside the chunk after the image instead of going on to IEND
};

void PrintTo(const TTailCase& c, std::ostream* out) { *out << c.name; }

class DataAfterTheImage : public ::testing::TestWithParam<TTailCase> {};

// The chunk after the one the image ends in holds the rest of the stream, 4 MB of zeros, under a
// wrong CRC: inflating it (libpng's way when it reads to the end of the stream) costs time and fails
// on the CRC; the reader must neither inflate nor check it, yet still notice a file that stops short.
TEST_P(DataAfterTheImage, IsNotReadButTheFileMustReachItsEnd)
{
    constexpr std::uint32_t kSide = 100;
    const auto [image, rest] = RowsThenZeros(GreyRows(kSide, kSide, GetParam().interlaced, 0x5a), 4u << 20);
    TBytes tail = PngChunk("IDAT", rest);
    tail.back() ^= 0xff;  // CRC
    TBytes file = PngFile(
        {PngChunk("IHDR", PngHeaderData(kSide, kSide, 8, 0, GetParam().interlaced ? 1 : 0)), PngChunk("IDAT", image)});
    file.insert(file.end(), tail.begin(), tail.end());
    if (GetParam().cutShort) {
        file.resize(file.size() - tail.size() / 2);
    } else {
        const TBytes end = PngChunk("IEND", {});
        file.insert(file.end(), end.begin(), end.end());
    }

    TPngImage picture;
    if (GetParam().cutShort) {
        try {
            picture.LoadFromBytes(file);
            ADD_FAILURE() << "a file cut short was accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(std::string(e.what()), "PNG: cannot read the pixels: unexpected end of file");
        }
        return;
    }
    ASSERT_NO_THROW(picture.LoadFromBytes(file));
    ASSERT_EQ(picture.Width(), static_cast<int>(kSide));
    ASSERT_EQ(picture.Height(), static_cast<int>(kSide));
    const QImage pixels = picture.Pixels().convertToFormat(QImage::Format_Grayscale8);
    int wrong = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            wrong += pixels.constScanLine(y)[x] != 0x5a;
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Written, DataAfterTheImage,
                         ::testing::Values(TTailCase{"Sequential", false, false}, TTailCase{"Interlaced", true, false},
                                           TTailCase{"SequentialCutShort", false, true},
                                           TTailCase{"InterlacedCutShort", true, true}),
                         [](const auto& entry) { return std::string(entry.param.name); });

}  // namespace

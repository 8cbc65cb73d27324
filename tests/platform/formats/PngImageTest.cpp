// The PNG reader against ImageMagick on PngSuite, on libpng's crashers, on small pictures written
// here sample by sample (each colour type and depth, odd widths so that row padding shows), and on
// damaged files, which must raise and leave the previous picture in place.
#include "DamagedFiles.h"
#include "ReaderTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/PngImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

// ---- PngSuite against ImageMagick -----------------------------------------------------------------

std::vector<std::string> PngSuiteFiles()
{
    // Both folders' lists are joined into one, top-level files first, so the interlaced variants
    // run as ordinary instances of the same test.
    std::vector<std::string> files = FilesIn(CorpusFile("png/pngsuite"), ".png");
    const std::vector<std::string> interlaced = FilesIn(CorpusFile("png/pngsuite/interlaced"), ".png");
    files.insert(files.end(), interlaced.begin(), interlaced.end());
    return files;
}

// libpng's own test pictures: every colour type and depth with gamma, sRGB and tRNS variants.
std::vector<std::string> LibpngTestFiles()
{
    // Files from the png-3 subfolder are appended after the top-level ones; the crashers and
    // badpal folders are gathered by their own suites below.
    std::vector<std::string> files = FilesIn(CorpusFile("png/testpngs"), ".png");
    const std::vector<std::string> more = FilesIn(CorpusFile("png/testpngs/png-3"), ".png");
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// Byte 24 is IHDR's bit depth: 8 signature bytes, then the 4-byte length, 4-byte type, 4-byte
// width and 4-byte height. Input of 24 bytes or fewer gives 0, which selects an exact match.
int BitDepthOf(const TBytes& png) { return png.size() > 24 ? png[24] : 0; }

void ExpectSameAsImageMagick(const std::string& path)
{
    // The failing ASSERTs below return from this helper only, so a decode failure skips the
    // ImageMagick run and the pixel comparison.
    const TBytes bytes = ReadFile(path);
    TPngImage picture;
    ASSERT_NO_THROW(picture.LoadFromBytes(bytes));
    const TBytes ours = RgbaBytes(picture.Pixels());
    const TBytes reference = ImageMagickRgba(path);
    // Sizes are checked first, so LargestDifference only ever compares buffers of equal length.
    ASSERT_EQ(ours.size(), reference.size()) << "sizes differ: " << picture.Width() << " x " << picture.Height();
    // 16-bit samples: both sides round to 8 bits, libpng as (v * 255 + 32895) >> 16 and ImageMagick
    // as v / 257 to nearest, which part ways by one on a few values. Lower depths must match exactly.
    const int tolerance = BitDepthOf(bytes) == 16 ? 1 : 0;
    EXPECT_LE(LargestDifference(ours, reference), tolerance);
}

class PngSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuite, DecodesAsImageMagickDoesOrRefusesBrokenFiles)
{
    // Files whose names start with x must raise EInvalidGraphic; any other exception type, or
    // none, fails the test.
    const std::string& path = GetParam();
    // PngSuite names its deliberately broken files x*.png.
    if (std::filesystem::path(path).filename().string().front() == 'x') {
        TPngImage picture;
        EXPECT_THROW(picture.LoadFromBytes(ReadFile(path)), EInvalidGraphic);
        return;
    }
    ExpectSameAsImageMagick(path);
}

// The lambda names each instance after its file path, so a failure report points straight at the
// offending picture.
INSTANTIATE_TEST_SUITE_P(Corpus, PngSuite, ::testing::ValuesIn(PngSuiteFiles()),
                         [](const auto& entry) { return TestNameOf(entry.param); });

class LibpngTestPictures : public ::testing::TestWithParam<std::string> {};

TEST_P(LibpngTestPictures, DecodeAsImageMagickDoes) { ExpectSameAsImageMagick(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Corpus, LibpngTestPictures, ::testing::ValuesIn(LibpngTestFiles()),
                         [](const auto& entry) { return TestNameOf(entry.param); });

// Palettes shorter than the indices the pixels use: ImageMagick refuses these, libpng reports them
// as a benign error. They are shown, the stray indices as opaque black, within the picture's table.
class ShortPalettes : public ::testing::TestWithParam<std::string> {};

TEST_P(ShortPalettes, DecodeWithTheMissingEntriesBlack)
{
    const TBytes bytes = ReadFile(GetParam());
    TPngImage picture;
    ASSERT_NO_THROW(picture.LoadFromBytes(bytes));
    // The reader must keep these files indexed instead of expanding them, or the palette table
    // could not be checked.
    const QImage& pixels = picture.Pixels();
    ASSERT_EQ(pixels.format(), QImage::Format_Indexed8);
    // FindPngChunk returns the offset of the chunk's 4-byte length field, the same offset
    // ChunkLength and FixCrc take.
    const std::size_t plte = FindPngChunk(bytes, "PLTE");
    ASSERT_NE(plte, kNotFound);
    // Only the low two length bytes are read, since a palette is at most 256 entries (768 bytes);
    // a 48-byte PLTE gives 16 entries.
    const int entries = int((std::uint32_t{bytes[plte + 2]} << 8 | bytes[plte + 3]) / 3);
    bool strayIndexSeen = false;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const int index = pixels.pixelIndex(x, y);
            // Every index must fall inside the colour table, so the reader has to grow the table
            // to cover stray indices instead of leaving them undefined.
            ASSERT_LT(index, pixels.colorCount());
            if (index >= entries) {
                strayIndexSeen = true;
                // qRgb sets alpha to 255, so this demands opaque black, not transparent black.
                ASSERT_EQ(pixels.color(index), qRgb(0, 0, 0));
            }
        }
    // Without this the test would pass vacuously on a fixture whose indices all fall within the
    // palette.
    EXPECT_TRUE(strayIndexSeen) << "the fixture no longer shows the fault";
}

INSTANTIATE_TEST_SUITE_P(Corpus, ShortPalettes, ::testing::ValuesIn(FilesIn(CorpusFile("png/testpngs/badpal"), ".png")),
                         [](const auto& entry) { return TestNameOf(entry.param); });

// ---- crashers ---------------------------------------------------------------------------------------

class PngCrashers : public ::testing::TestWithParam<std::string> {};

TEST_P(PngCrashers, DecodeOrRaiseWithoutHarm)
{
    const TBytes bytes = ReadFile(GetParam());
    TPngImage picture;
    // Either outcome is accepted, but a decode must give a non-empty picture, and a refusal must
    // come as EInvalidGraphic.
    try {
        picture.LoadFromBytes(bytes);
        EXPECT_FALSE(picture.Empty());
    } catch (const EInvalidGraphic& e) {
        // rfind with start position 0 can match only at the front, so this checks that the message
        // begins with "PNG: ".
        EXPECT_EQ(std::string(e.what()).rfind("PNG: ", 0), 0u) << e.what();
        // A refused load must leave nothing behind, not a partly filled picture.
        EXPECT_TRUE(picture.Empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, PngCrashers, ::testing::ValuesIn(FilesIn(CorpusFile("png/testpngs/crashers"), ".png")),
                         [](const auto& entry) { return TestNameOf(entry.param); });

// ---- pictures written sample by sample --------------------------------------------------------------

using TSample = std::function<unsigned(int x, int y, int channel)>;

struct TPngRecipe {
    int width;
    int height;
    int bitDepth;
    int colourType;
    // Values must fit in bitDepth bits: AppendRows ORs them in without masking, so a larger value
    // would spill into the neighbouring samples.
    TSample sample;                 // each channel's sample at the file's bit depth
    // Written verbatim, in this order, between IHDR and the single IDAT.
    std::vector<TBytes> ancillary;  // chunks between IHDR and IDAT (PLTE, tRNS ...)
    // When set, PngOf writes the samples in Adam7 pass order and marks IHDR as interlaced.
    bool interlaced = false;
};

int ChannelsOf(int colourType)
{
    // PNG colour types 2 (RGB), 4 (grey+alpha) and 6 (RGBA) carry 3, 2 and 4 samples; grey (0),
    // palette (3) and undefined types such as 5 fall through to 1.
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// The rows of one (sub-)picture, each after a filter byte 0, samples packed most significant first.
void AppendRows(TBytes& out, const TPngRecipe& recipe, int x0, int y0, int dx, int dy)
{
    // Called once per Adam7 pass, or once with steps of 1 for a plain picture; x0 and y0 pick the
    // pass's first column and row, dx and dy its strides.
    const int channels = ChannelsOf(recipe.colourType);
    for (int y = y0; y < recipe.height; y += dy) {
        // A pass whose first column lies beyond the width has no columns, so it writes no rows and
        // not even filter bytes; x0 is fixed, so returning ends the pass.
        if (x0 >= recipe.width)
            return;
        out.push_back(0);
        // Bit packing restarts on each row, because every PNG row begins on a byte boundary.
        unsigned accumulator = 0;
        int filled = 0;
        for (int x = x0; x < recipe.width; x += dx) {
            for (int c = 0; c < channels; ++c) {
                const unsigned value = recipe.sample(x, y, c);
                // 16-bit samples are written big-endian, high byte first, and never pass through
                // the accumulator.
                if (recipe.bitDepth == 16) {
                    out.push_back(static_cast<std::uint8_t>(value >> 8));
                    out.push_back(static_cast<std::uint8_t>(value));
                    continue;
                }
                // Samples fill from the most significant end; at depth 2, samples 1, 3, 0, 2 give
                // 01 11 00 10, the byte 0x72.
                accumulator = (accumulator << recipe.bitDepth) | value;
                filled += recipe.bitDepth;
                if (filled == 8) {
                    out.push_back(static_cast<std::uint8_t>(accumulator));
                    accumulator = 0;
                    filled = 0;
                }
            }
        }
        // A part-filled last byte has its bits moved to the top; 13 one-bit samples leave 5 bits,
        // shifted left by 3.
        if (filled > 0)
            out.push_back(static_cast<std::uint8_t>(accumulator << (8 - filled)));
    }
}

TBytes PngOf(const TPngRecipe& recipe)
{
    TBytes raw;
    if (recipe.interlaced) {
        // Adam7: seven passes, each a sub-picture of every dx-th column and dy-th row.
        static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        // Each entry holds first column, first row, column step and row step, in pass order.
        for (const auto& pass : kPasses)
            AppendRows(raw, recipe, pass[0], pass[1], pass[2], pass[3]);
    } else {
        AppendRows(raw, recipe, 0, 0, 1, 1);
    }
    // Every layout gets IHDR first, then the recipe's chunks, then all image data compressed into
    // one IDAT, then an empty IEND.
    std::vector<TBytes> chunks = {PngChunk(
        "IHDR", PngHeaderData(static_cast<std::uint32_t>(recipe.width), static_cast<std::uint32_t>(recipe.height),
                              recipe.bitDepth, recipe.colourType, recipe.interlaced ? 1 : 0))};
    chunks.insert(chunks.end(), recipe.ancillary.begin(), recipe.ancillary.end());
    chunks.push_back(PngChunk("IDAT", ZlibCompressed(raw)));
    chunks.push_back(PngChunk("IEND", {}));
    return PngFile(chunks);
}

struct TRgba {
    int r, g, b, a;
};

struct TLayoutCase {
    const char* name;
    TPngRecipe recipe;
    QImage::Format format;                        // the layout the reader must keep
    std::function<TRgba(int x, int y)> expected;  // what the pixel must look like
};

void PrintTo(const TLayoutCase& c, std::ostream* out) { *out << c.name; }

// The three factors make neighbouring pixels and channels differ; x=1, y=2, channel 0 gives
// 37+182=219, which is below 256 and kept as is.
unsigned Wave(int x, int y, int channel, unsigned maxValue)
{
    return static_cast<unsigned>(x * 37 + y * 91 + channel * 53) % (maxValue + 1);
}

TBytes Palette(int count)
{
    // Three bytes per entry, the same formula PaletteColour uses, so an expected colour can be
    // computed from the index alone.
    TBytes data;
    for (int i = 0; i < count; ++i)
        data.insert(data.end(), {static_cast<std::uint8_t>(i * 60 % 256), static_cast<std::uint8_t>(255 - i * 20),
                                 static_cast<std::uint8_t>(i * 7 + 3)});
    return data;
}

// Index 3 gives 180, 195, 24; alpha is 255 unless a tRNS entry overrides it.
TRgba PaletteColour(unsigned i) { return {int(i) * 60 % 256, 255 - int(i) * 20, int(i) * 7 + 3, 255}; }

// Rounds v*255/65535 to nearest: 0x1234 (4660) gives 1221067/65535, which is 18; 65535 gives 255.
int Scale16(unsigned v) { return static_cast<int>((v * 255u + 32767u) / 65535u); }

std::vector<TLayoutCase> LayoutCases()
{
    const auto grey8 = [](int x, int y, int) { return Wave(x, y, 0, 255); };
    const auto rgb8 = [](int x, int y, int c) { return Wave(x, y, c, 255); };
    return {
        {"grey-8-odd-width",
         {5, 3, 8, 0, grey8, {}},
         QImage::Format_Grayscale8,
         [](int x, int y) {
             const int v = int(Wave(x, y, 0, 255));
             return TRgba{v, v, v, 255};
         }},
        {"grey-1-odd-width",
         {13, 4, 1, 0, [](int x, int y, int) { return Wave(x, y, 0, 1); }, {}},
         QImage::Format_Grayscale8,
         [](int x, int y) {
             const int v = int(Wave(x, y, 0, 1)) * 255;
             return TRgba{v, v, v, 255};
         }},
        {"grey-4-with-transparent-value",
         {7, 3, 4, 0, [](int x, int y, int) { return Wave(x, y, 0, 15); }, {PngChunk("tRNS", {0, 5})}},
         QImage::Format_Indexed8,
         [](int x, int y) {
             const unsigned v = Wave(x, y, 0, 15);
             // Multiplying by 17 spreads the 4-bit range over 8 bits (15*17=255); only grey value
             // 5, the tRNS key, is transparent.
             return TRgba{int(v) * 17, int(v) * 17, int(v) * 17, v == 5 ? 0 : 255};
         }},
        {"grey-16-with-transparent-value",
         {6,
          2,
          16,
          0,
          [](int x, int y, int) { return x == 1 ? 0x1234u : Wave(x, y, 0, 65535) * 97; },
          {PngChunk("tRNS", {0x12, 0x34})}},
         QImage::Format_ARGB32,
         [](int x, int y) {
             const unsigned v = x == 1 ? 0x1234u : Wave(x, y, 0, 65535) * 97;
             return TRgba{Scale16(v), Scale16(v), Scale16(v), x == 1 ? 0 : 255};
         }},
        {"palette-2-odd-width",
         {9, 3, 2, 3, [](int x, int y, int) { return Wave(x, y, 0, 3); }, {PngChunk("PLTE", Palette(4))}},
         QImage::Format_Indexed8,
         [](int x, int y) { return PaletteColour(Wave(x, y, 0, 3)); }},
        {"palette-8-with-alpha",
         {5,
          5,
          8,
          3,
          [](int x, int y, int) { return Wave(x, y, 0, 9); },
          {PngChunk("PLTE", Palette(10)), PngChunk("tRNS", {0, 128, 255, 7})}},
         QImage::Format_Indexed8,
         [](int x, int y) {
             const unsigned i = Wave(x, y, 0, 9);
             TRgba c = PaletteColour(i);
             // tRNS lists alpha for the first four palette entries only; entries 4 to 9 stay
             // opaque.
             const int alpha[] = {0, 128, 255, 7};
             if (i < 4)
                 c.a = alpha[i];
             return c;
         }},
        {"rgb-8-odd-width",
         {5, 3, 8, 2, rgb8, {}},
         QImage::Format_RGB888,
         [](int x, int y) {
             return TRgba{int(Wave(x, y, 0, 255)), int(Wave(x, y, 1, 255)), int(Wave(x, y, 2, 255)), 255};
         }},
        {"rgb-16-rounded-to-8",
         {3, 2, 16, 2, [](int x, int y, int c) { return Wave(x, y, c, 255) * 257 + 128; }, {}},
         QImage::Format_RGB888,
         [](int x, int y) {
             return TRgba{int(Wave(x, y, 0, 255)), int(Wave(x, y, 1, 255)), int(Wave(x, y, 2, 255)), 255};
         }},
        {"rgb-8-with-transparent-colour",
         {3,
          3,
          8,
          2,
          [](int x, int y, int c) { return x == y ? 10u + c : Wave(x, y, c, 200) + 20; },
          {PngChunk("tRNS", {0, 10, 0, 11, 0, 12})}},
         QImage::Format_ARGB32,
         [](int x, int y) {
             if (x == y)
                 return TRgba{10, 11, 12, 0};
             return TRgba{int(Wave(x, y, 0, 200)) + 20, int(Wave(x, y, 1, 200)) + 20, int(Wave(x, y, 2, 200)) + 20,
                          255};
         }},
        {"grey-alpha-8",
         {5, 2, 8, 4, [](int x, int y, int c) { return Wave(x, y, c, 255); }, {}},
         QImage::Format_ARGB32,
         [](int x, int y) {
             const int v = int(Wave(x, y, 0, 255));
             return TRgba{v, v, v, int(Wave(x, y, 1, 255))};
         }},
        {"rgba-8-odd-width",
         {3, 3, 8, 6, [](int x, int y, int c) { return Wave(x, y, c, 255); }, {}},
         QImage::Format_ARGB32,
         [](int x, int y) {
             return TRgba{int(Wave(x, y, 0, 255)), int(Wave(x, y, 1, 255)), int(Wave(x, y, 2, 255)),
                          int(Wave(x, y, 3, 255))};
         }},
        {"rgb-8-interlaced-odd-size",
         {11, 9, 8, 2, rgb8, {}, true},
         QImage::Format_RGB888,
         [](int x, int y) {
             return TRgba{int(Wave(x, y, 0, 255)), int(Wave(x, y, 1, 255)), int(Wave(x, y, 2, 255)), 255};
         }},
        {"palette-4-interlaced",
         {10, 10, 4, 3, [](int x, int y, int) { return Wave(x, y, 0, 11); }, {PngChunk("PLTE", Palette(12))}, true},
         QImage::Format_Indexed8,
         [](int x, int y) { return PaletteColour(Wave(x, y, 0, 11)); }},
        {"grey-8-one-pixel",
         {1, 1, 8, 0, [](int, int, int) { return 200u; }, {}},
         QImage::Format_Grayscale8,
         [](int, int) {
             return TRgba{200, 200, 200, 255};
         }},
    };
}

class PngLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(PngLayout, KeepsTheFilesLayoutAndEveryPixel)
{
    const TLayoutCase& c = GetParam();
    TPngImage picture;
    // Not wrapped in an assertion: a throw still fails the test, through gtest's own exception
    // handling.
    picture.LoadFromBytes(PngOf(c.recipe));
    ASSERT_EQ(picture.Width(), c.recipe.width);
    ASSERT_EQ(picture.Height(), c.recipe.height);
    EXPECT_EQ(picture.Pixels().format(), c.format);
    // RGBA8888 stores r, g, b, a in byte order whatever the source layout, so one comparison
    // serves every format.
    const QImage rgba = picture.Pixels().convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < c.recipe.height; ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < c.recipe.width; ++x) {
            const TRgba want = c.expected(x, y);
            const uchar* got = row + (std::ptrdiff_t{4} * x);
            ASSERT_EQ((std::vector<int>{got[0], got[1], got[2], got[3]}),
                      (std::vector<int>{want.r, want.g, want.b, want.a}))
                << "pixel " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Written, PngLayout, ::testing::ValuesIn(LayoutCases()), [](const auto& entry) {
    std::string name = entry.param.name;
    // gtest names may hold only letters, digits and underscores, so the dashes are replaced.
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// ---- damaged files ----------------------------------------------------------------------------------

TBytes GoodPng()
{
    // A 40 x 30 8-bit RGB picture, large enough that its IDAT has data to cut and corrupt.
    return PngOf({40, 30, 8, 2, [](int x, int y, int c) { return Wave(x, y, c, 255); }, {}});
}

std::uint32_t ChunkLength(const TBytes& file, std::size_t chunk)
{
    // Chunk lengths are 4-byte big-endian values at the chunk's offset.
    return (std::uint32_t{file[chunk]} << 24) | (std::uint32_t{file[chunk + 1]} << 16) |
           (std::uint32_t{file[chunk + 2]} << 8) | file[chunk + 3];
}

// Gives a chunk back its right CRC after its data was changed.
void FixCrc(TBytes& file, std::size_t chunk)
{
    const std::size_t length = ChunkLength(file, chunk);
    // The CRC covers the type and data, length+4 bytes from chunk+4, and is stored big-endian
    // right after the data.
    const std::uint32_t crc = Crc32(file.data() + chunk + 4, length + 4);
    for (int i = 0; i < 4; ++i)
        file[chunk + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

std::vector<TDamagedFile> PngDamagedFiles()
{
    return {
        {"empty-file", [] { return TBytes{}; }},
        {"bad-signature",
         [] {
             TBytes f = GoodPng();
             f[1] = 'Q';
             return f;
         }},
        {"signature-only",
         [] {
             TBytes f = GoodPng();
             f.resize(8);
             return f;
         }},
        {"truncated-ihdr",
         [] {
             TBytes f = GoodPng();
             // 20 bytes stop inside IHDR: 8 for the signature and 8 for length and type leave only
             // the width field.
             f.resize(20);
             return f;
         }},
        {"truncated-idat",
         [] {
             TBytes f = GoodPng();
             const std::size_t idat = FindPngChunk(f, "IDAT");
             // Keeps the length, type and half of the data, so inflating runs out of input.
             f.resize(idat + 8 + ChunkLength(f, idat) / 2);
             return f;
         }},
        {"missing-iend",
         [] {
             TBytes f = GoodPng();
             // IEND is exactly 12 bytes (length, type, no data, CRC), so this removes it and
             // nothing else.
             f.resize(f.size() - 12);
             return f;
         }},
        {"crc-error-idat",
         [] {  // the data inflates as before; only its checksum disagrees
             TBytes f = GoodPng();
             const std::size_t idat = FindPngChunk(f, "IDAT");
             f[idat + 8 + ChunkLength(f, idat)] ^= 0x40;
             return f;
         }},
        {"crc-error-ihdr",
         [] {
             TBytes f = GoodPng();
             // Offset 19 is the last byte of IHDR's width, so the width becomes 41 while the CRC
             // still describes 40.
             f[8 + 8 + 3] ^= 1;
             return f;
         }},
        {"broken-zlib-header",
         [] {
             TBytes f = GoodPng();
             const std::size_t idat = FindPngChunk(f, "IDAT");
             // Zeroes the zlib stream's first byte; the CRC is then recomputed, so only the zlib
             // layer is at fault.
             f[idat + 8] = 0x00;
             FixCrc(f, idat);
             return f;
         }},
        {"corrupt-deflate-data",
         [] {
             TBytes f = GoodPng();
             const std::size_t idat = FindPngChunk(f, "IDAT");
             // Every third byte from data offset 10 is overwritten, sparing the 4 closing bytes;
             // the CRC is then recomputed.
             for (std::size_t i = 10; i < ChunkLength(f, idat) - 4; i += 3)
                 f[idat + 8 + i] = 0xff;
             FixCrc(f, idat);
             return f;
         }},
        {"too-little-image-data",
         [] {
             // Each row is one filter byte plus 40 RGB pixels, 121 bytes; the header promises 30
             // rows.
             TBytes raw(std::size_t{20} * (1 + 40 * 3), 0);  // 20 of the 30 rows
             return PngFile({PngChunk("IHDR", PngHeaderData(40, 30, 8, 2)), PngChunk("IDAT", ZlibCompressed(raw)),
                             PngChunk("IEND", {})});
         }},
        {"no-idat",
         [] {
             return PngFile({PngChunk("IHDR", PngHeaderData(40, 30, 8, 2)), PngChunk("IEND", {})});
         }},
        {"zero-width",
         [] {
             // One filter byte per row for 30 rows, since a zero-width row has no samples.
             TBytes raw(30, 0);
             return PngFile({PngChunk("IHDR", PngHeaderData(0, 30, 8, 0)), PngChunk("IDAT", ZlibCompressed(raw)),
                             PngChunk("IEND", {})});
         }},
        {"bad-colour-type",
         [] {
             // 41 bytes per row, one filter byte plus 40 one-byte samples, since ChannelsOf counts
             // 1 channel for the undefined type 5.
             TBytes raw(std::size_t{30} * 41, 0);
             return PngFile({PngChunk("IHDR", PngHeaderData(40, 30, 8, 5)), PngChunk("IDAT", ZlibCompressed(raw)),
                             PngChunk("IEND", {})});
         }},
        {"palette-without-plte",
         [] {
             // Colour type 3 with no PLTE anywhere in the file.
             TBytes raw(std::size_t{30} * 41, 0);
             return PngFile({PngChunk("IHDR", PngHeaderData(40, 30, 8, 3)), PngChunk("IDAT", ZlibCompressed(raw)),
                             PngChunk("IEND", {})});
         }},
    };
}

// Faults in what the picture does not depend on are reported by libpng as warnings: no refusal.
TEST(PngWarnings, DoNotStopTheDecode)
{
    const TSample sample = [](int x, int y, int c) { return Wave(x, y, c, 255); };
    const TBytes clean = PngOf({6, 4, 8, 2, sample, {}});

    TBytes text = PngChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'});
    // Flips the last byte of the tEXt chunk, the low byte of its CRC, leaving the keyword and text
    // intact.
    text[text.size() - 1] ^= 0xff;  // CRC error in an ancillary chunk
    const TBytes badAncillaryCrc = PngOf({6, 4, 8, 2, sample, {text}});
    // The lowercase first letter marks the chunk ancillary, so a reader may skip it.
    const TBytes unknownChunk = PngOf({6, 4, 8, 2, sample, {PngChunk("frMb", {1, 2, 3})}});
    // A gamma of zero cannot be applied, so it must be dropped rather than allowed to change the
    // pixels.
    TBytes badGamma = PngOf({6, 4, 8, 2, sample, {PngChunk("gAMA", {0, 0, 0, 0})}});

    TPngImage reference;
    reference.LoadFromBytes(clean);
    for (const TBytes& file : {badAncillaryCrc, unknownChunk, badGamma}) {
        TPngImage picture;
        ASSERT_NO_THROW(picture.LoadFromBytes(file));
        // QImage equality compares size, format and pixels, so each warning file must decode to
        // exactly the clean picture.
        EXPECT_TRUE(picture.Pixels() == reference.Pixels());
    }
}

}  // namespace

TDamagedFormat DamagedPngs()
{
    // Hands the shared damaged-file tests the format name, the message prefix every refusal must
    // carry, a small 7 x 5 grey picture to load first, and the damaged variants of the larger 40 x
    // 30 one.
    return {"png", "PNG: ",
            [] {
                return PngOf({7, 5, 8, 0, [](int x, int y, int) { return Wave(x, y, 0, 255); }, {}});
            },
            PngDamagedFiles()};
}

// The JPEG reader on libjpeg-turbo's test pictures (baseline, arithmetic-coded, 12-bit), on
// progressive and YCCK files made by ImageMagick, on JPEGs written here block by block (grey, RGB,
// CMYK with and without Adobe's inversion), and on damaged files, which raise and keep the previous
// picture.
#include "DamagedFiles.h"
#include "ReaderTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <functional>

namespace {

std::string Corpus(const char* name) { return CorpusFile(std::string("jpeg/") + name); }

// A progressive JPEG (SOF2) that ImageMagick makes from a colour picture drawn here; its path in folder.
std::string ProgressiveJpeg(const QTemporaryDir& folder)
{
    QImage source(61, 45, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    const QString png = folder.path() + "/drawn.png";
    const QString jpeg = folder.path() + "/progressive.jpg";
    EXPECT_TRUE(source.save(png, "PNG"));
    RunConvert({png, "-interlace", "JPEG", "-quality", "90", jpeg});
    return jpeg.toStdString();
}

QImage Decoded(const TBytes& bytes)
{
    TJpegImage picture;
    picture.LoadFromBytes(bytes);
    return picture.Pixels();
}

TEST(JpegCorpus, BaselineMatchesTheReferenceDecode)
{
    // The reference is a grey rendering of the decoded picture: Rec. 709 luma of its RGB samples.
    TPngImage reference;
    reference.LoadFromBytes(ReadFile(Corpus("testorig.png")));
    ASSERT_EQ(reference.Pixels().format(), QImage::Format_Grayscale8);
    const QImage ours = Decoded(ReadFile(Corpus("testorig.jpg")));
    ASSERT_EQ(ours.format(), QImage::Format_RGB888);
    ASSERT_EQ(ours.size(), reference.Pixels().size());

    // The same luma of our RGB matches it up to the rounding of both conversions; a colour shift,
    // a row out of place or a wrong upsampling would be many steps off.
    int largest = 0;
    long total = 0;
    for (int y = 0; y < ours.height(); ++y) {
        const uchar* rgb = ours.constScanLine(y);
        const uchar* grey = reference.Pixels().constScanLine(y);
        for (int x = 0; x < ours.width(); ++x, rgb += 3) {
            const int luma = (2126 * rgb[0] + 7152 * rgb[1] + 722 * rgb[2] + 5000) / 10000;
            const int difference = std::abs(luma - int{grey[x]});
            largest = std::max(largest, difference);
            total += difference;
        }
    }
    EXPECT_LE(largest, 2);
    EXPECT_LT(double(total) / (ours.width() * ours.height()), 0.25);
}

class JpegCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegCorpus, DecodesAsImageMagickDoes)
{
    const std::string path = Corpus(GetParam());
    const QImage ours = Decoded(ReadFile(path));
    EXPECT_EQ(ours.size(), QSize(227, 149));
    EXPECT_LE(LargestDifference(RgbaBytes(ours), ImageMagickRgba(path)), 1);
}

INSTANTIATE_TEST_SUITE_P(Corpus, JpegCorpus, ::testing::Values("testorig.jpg", "testimgint.jpg", "testimgari.jpg"),
                         [](const auto& entry) { return TestNameOf(entry.param); });

TEST(JpegFromImageMagick, ProgressiveDecodesAsImageMagickDoes)
{
    QTemporaryDir folder;
    const std::string path = ProgressiveJpeg(folder);
    const TBytes bytes = ReadFile(path);
    ASSERT_NE(FindJpegMarker(bytes, 0xc2), kNotFound) << "not progressive";
    const QImage ours = Decoded(bytes);
    EXPECT_EQ(ours.size(), QSize(61, 45));
    EXPECT_EQ(ours.format(), QImage::Format_RGB888);
    EXPECT_LE(LargestDifference(RgbaBytes(ours), ImageMagickRgba(path)), 1);
}

TEST(JpegCorpus, TwelveBitSamplesAreRefusedClearly)
{
    TJpegImage picture;
    try {
        picture.LoadFromBytes(ReadFile(Corpus("monkey12.jpg")));
        ADD_FAILURE() << "a 12-bit JPEG was accepted";
    } catch (const EInvalidGraphic& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("JPEG: ", 0), 0u) << message;
        EXPECT_NE(message.find("precision 12"), std::string::npos) << message;
    }
    EXPECT_TRUE(picture.Empty());
}

// ---- written block by block -------------------------------------------------------------------------

struct TBlockCase {
    const char* name;
    TJpegBlockPicture picture;
    QImage::Format format;
    std::vector<QRgb> expected;  // the colour of each block, in the same order
};

void PrintTo(const TBlockCase& c, std::ostream* out) { *out << c.name; }

// Ink amounts 0..255 of cyan, magenta, yellow and black; stored as they are, or inverted as
// Adobe's applications write them (and say so with their marker).
std::vector<int> Ink(int c, int m, int y, int k, bool inverted)
{
    if (inverted)
        return {255 - c, 255 - m, 255 - y, 255 - k};
    return {c, m, y, k};
}

TJpegBlockPicture CmykPicture(bool adobe)
{
    TJpegBlockPicture p;
    p.columns = 3;
    p.rows = 2;
    p.components = 4;
    p.adobeTransform = adobe ? 0 : -1;
    p.width = 21;  // the last column of blocks is cut: rows are not a multiple of four bytes
    p.blocks = {Ink(0, 0, 0, 0, adobe),   Ink(255, 0, 0, 0, adobe), Ink(0, 255, 255, 0, adobe),
                Ink(0, 0, 0, 255, adobe), Ink(0, 0, 0, 128, adobe), Ink(0, 128, 255, 0, adobe)};
    return p;
}

const std::vector<QRgb> kCmykColours = {qRgb(255, 255, 255), qRgb(0, 255, 255),   qRgb(255, 0, 0),
                                        qRgb(0, 0, 0),       qRgb(127, 127, 127), qRgb(255, 127, 0)};

std::vector<TBlockCase> BlockCases()
{
    TJpegBlockPicture grey;
    grey.columns = 2;
    grey.rows = 2;
    grey.width = 13;
    grey.height = 11;
    grey.blocks = {{0}, {255}, {77}, {200}};

    TJpegBlockPicture rgb;
    rgb.columns = 3;
    rgb.rows = 1;
    rgb.components = 3;
    rgb.adobeTransform = 0;  // samples are R, G, B themselves
    rgb.width = 19;
    rgb.blocks = {{255, 0, 0}, {10, 200, 30}, {40, 50, 250}};

    return {
        {"grey",
         grey,
         QImage::Format_Grayscale8,
         {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(77, 77, 77), qRgb(200, 200, 200)}},
        {"rgb", rgb, QImage::Format_RGB888, {qRgb(255, 0, 0), qRgb(10, 200, 30), qRgb(40, 50, 250)}},
        {"cmyk_adobe_inverted", CmykPicture(true), QImage::Format_RGB888, kCmykColours},
        {"cmyk_plain", CmykPicture(false), QImage::Format_RGB888, kCmykColours},
    };
}

class JpegBlocks : public ::testing::TestWithParam<TBlockCase> {};

TEST_P(JpegBlocks, EveryPixelHasItsBlocksColour)
{
    const TBlockCase& c = GetParam();
    const QImage image = Decoded(DcOnlyJpeg(c.picture));
    const int width = c.picture.width > 0 ? c.picture.width : c.picture.columns * 8;
    const int height = c.picture.height > 0 ? c.picture.height : c.picture.rows * 8;
    ASSERT_EQ(image.size(), QSize(width, height));
    EXPECT_EQ(image.format(), c.format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb want =
                c.expected[(static_cast<std::size_t>(y / 8) * static_cast<std::size_t>(c.picture.columns)) +
                           static_cast<std::size_t>(x / 8)];
            const QRgb got = image.pixel(x, y);
            ASSERT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                          std::abs(qBlue(got) - qBlue(want)),
                      2)
                << "pixel " << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Written, JpegBlocks, ::testing::ValuesIn(BlockCases()),
                         [](const auto& entry) { return std::string(entry.param.name); });

// ---- CMYK as ImageMagick writes it (YCCK, with Adobe's marker) ---------------------------------------

TEST(JpegFromImageMagick, CmykPatchesShowTheirColours)
{
    const std::vector<QRgb> patches = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(0, 0, 255),    qRgb(255, 255, 255),
                                       qRgb(0, 0, 0),   qRgb(255, 160, 0), qRgb(120, 60, 200), qRgb(128, 128, 128)};
    QImage source(16 * int(patches.size()), 16, QImage::Format_RGB32);
    for (std::size_t i = 0; i < patches.size(); ++i) {
        QPainter painter(&source);
        painter.fillRect(int(i) * 16, 0, 16, 16, QColor::fromRgb(patches[i]));
    }
    QTemporaryDir folder;
    const QString png = folder.path() + "/patches.png";
    const QString jpeg = folder.path() + "/patches-cmyk.jpg";
    ASSERT_TRUE(source.save(png, "PNG"));
    RunConvert({png, "-colorspace", "CMYK", "-quality", "95", jpeg});
    const TBytes bytes = ReadFile(jpeg.toStdString());

    // The fixture must be what it claims: four components, and Adobe's marker saying YCCK.
    const std::size_t frame = FindJpegMarker(bytes, 0xc0);
    ASSERT_NE(frame, kNotFound);
    ASSERT_EQ(bytes[frame + 9], 4);
    const std::size_t adobe = FindJpegMarker(bytes, 0xee);
    ASSERT_NE(adobe, kNotFound);
    ASSERT_EQ(bytes[adobe + 15], 2) << "Adobe transform";

    const QImage image = Decoded(bytes);
    ASSERT_EQ(image.size(), source.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const QRgb got = image.pixel(int(i) * 16 + 8, 8);
        const QRgb want = patches[i];
        EXPECT_LE(std::abs(qRed(got) - qRed(want)), 8) << "patch " << i;
        EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), 8) << "patch " << i;
        EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 8) << "patch " << i;
    }
}

// ---- damaged files ----------------------------------------------------------------------------------

TBytes Cut(TBytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Offset of the first entropy-coded byte of the first scan.
std::size_t ScanData(const TBytes& file)
{
    const std::size_t scan = FindJpegMarker(file, 0xda);
    return scan + 2 + ((std::size_t{file[scan + 2]} << 8) | file[scan + 3]);
}

std::vector<TDamagedFile> JpegDamagedFiles()
{
    const auto original = [] { return ReadFile(Corpus("testorig.jpg")); };
    return {
        {"empty-file", [] { return TBytes{}; }},
        {"bad-signature",
         [=] {
             TBytes f = original();
             f[1] = 0xd9;
             return f;
         }},
        {"soi-only",
         [] {
             return TBytes{0xff, 0xd8, 0xff};
         }},
        {"missing-end-marker",
         [=] {
             const TBytes f = original();
             return Cut(f, f.size() - 2);
         }},
        {"truncated-header",
         [=] {
             const TBytes f = original();
             return Cut(f, FindJpegMarker(f, 0xda));
         }},
        {"truncated-scan-data",
         [=] {
             const TBytes f = original();
             return Cut(f, ScanData(f) + (f.size() - ScanData(f)) / 2);
         }},
        {"truncated-progressive",
         [] {
             QTemporaryDir folder;
             const TBytes f = ReadFile(ProgressiveJpeg(folder));
             return Cut(f, f.size() * 3 / 5);
         }},
        {"truncated-arithmetic",
         [] {
             const TBytes f = ReadFile(Corpus("testimgari.jpg"));
             return Cut(f, f.size() * 3 / 5);
         }},
        {"end-marker-inside-scan-data",
         [=] {
             TBytes f = original();
             const std::size_t middle = ScanData(f) + (f.size() - ScanData(f)) / 3;
             f[middle] = 0xff;
             f[middle + 1] = 0xd9;
             return f;
         }},
        {"zero-width",
         [=] {
             TBytes f = original();
             const std::size_t frame = FindJpegMarker(f, 0xc0);
             f[frame + 7] = 0;
             f[frame + 8] = 0;
             return f;
         }},
        {"two-components",
         [] {
             TJpegBlockPicture p;
             p.components = 2;
             p.blocks = {{10, 20}};
             return DcOnlyJpeg(p);
         }},
        {"undefined-huffman-table",
         [=] {
             TBytes f = original();
             const std::size_t scan = FindJpegMarker(f, 0xda);
             f[scan + 6] = 0x33;  // first component's tables: 3 and 3, never defined
             return f;
         }},
    };
}

// The end of one scan's entropy-coded data: the next marker that is not a restart marker.
std::size_t ScanEnd(const TBytes& file, std::size_t from)
{
    for (std::size_t i = from; i + 1 < file.size(); ++i)
        if (file[i] == 0xff && file[i + 1] != 0 && (file[i + 1] < 0xd0 || file[i + 1] > 0xd7))
            return i;
    return file.size();
}

int ScanCount(const TBytes& file)
{
    int scans = 0;
    for (std::size_t i = 0; i + 1 < file.size(); ++i)
        scans += file[i] == 0xff && file[i + 1] == 0xda;  // entropy data stuffs every 0xff with a 0x00
    return scans;
}

// The progressive file with its first scan repeated until it has `scans` in all.
TBytes WithScans(int scans)
{
    QTemporaryDir folder;
    TBytes file = ReadFile(ProgressiveJpeg(folder));
    EXPECT_NE(FindJpegMarker(file, 0xc2), kNotFound) << "not progressive";
    const std::size_t scan = FindJpegMarker(file, 0xda);
    const TBytes firstScan(file.begin() + static_cast<std::ptrdiff_t>(scan),
                           file.begin() + static_cast<std::ptrdiff_t>(ScanEnd(file, ScanData(file))));
    TBytes repeated;
    for (int i = ScanCount(file); i < scans; ++i)
        repeated.insert(repeated.end(), firstScan.begin(), firstScan.end());
    file.insert(file.end() - 2, repeated.begin(), repeated.end());
    EXPECT_EQ(ScanCount(file), scans);
    return file;
}

// A progressive file that repeats its first scan over and over: each repetition is a pass over the
// whole picture, so a few hundred kilobytes could keep the decoder busy for minutes.
TEST(JpegScans, EndlessProgressionIsCutShort)
{
    for (const int scans : {101, 1200}) {
        TJpegImage picture;
        try {
            picture.LoadFromBytes(WithScans(scans));
            ADD_FAILURE() << scans << " scans were decoded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find("more than 100 scans"), std::string::npos) << e.what();
        }
    }
}

TEST(JpegScans, HundredScansStillShow)
{
    TJpegImage picture;
    ASSERT_NO_THROW(picture.LoadFromBytes(WithScans(100)));
    EXPECT_EQ(picture.Width(), 61);
    EXPECT_EQ(picture.Height(), 45);
}

}  // namespace

TDamagedFormat DamagedJpegs()
{
    return {"jpg", "JPEG: ",
            [] {
                TJpegBlockPicture small;
                small.blocks = {{90}};
                return DcOnlyJpeg(small);
            },
            JpegDamagedFiles()};
}

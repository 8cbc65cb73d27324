// Pictures stored turned, with the EXIF Orientation that makes them stand: each of the eight values
// in both byte orders, in every layout the JPEG and PNG readers keep, decodes to the stored picture
// turned by Qt's own transforms, pixel for pixel; the header reading sizes it the same. Damaged or odd
// EXIF never refuses a picture: it stands as stored.
#include "ExifFixtures.h"
#include "ReaderTestSupport.h"

#include "platform/formats/Picture.h"
#include "platform/formats/DecodedSize.h"
#include "platform/formats/Orientation.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>

#include <functional>

namespace {

// The orientation that undoes n: a quarter turn the other way, every other its own inverse.
int Inverse(int n) { return n == 6 ? 8 : n == 8 ? 6 : n; }

// A picture where every pixel differs from its neighbours and no two rows or columns are alike. The
// sources are 37 x 70: a whole strip of the turn and a part one, whole blocks of sixteen and a rest.
QImage Drawn(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba((x * 37 + y * 11) % 256, (x * 5 + y * 41) % 256, (x * y * 3) % 256, 255 - x - y));
    if (format == QImage::Format_Grayscale8) {
        QImage grey(width, height, format);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                grey.scanLine(y)[x] = static_cast<uchar>((x * 37 + y * 11) % 256);
        return grey;
    }
    if (format == QImage::Format_Indexed8)
        return image.convertToFormat(QImage::Format_RGB32).convertToFormat(format, Qt::ThresholdDither);
    return image.convertToFormat(format);
}

TBytes Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 95));
    return {bytes.begin(), bytes.end()};
}

TBytes ImageMagickInterlaced(const QImage& image, const char* type)
{
    QTemporaryDir folder;
    const QString in = folder.filePath("in.png");
    const QString out = folder.filePath("out.png");
    EXPECT_TRUE(image.save(in, "PNG"));
    RunConvert({in, "-interlace", "PNG", "-define", QString("png:color-type=") + type, out});
    return ReadFile(out.toStdString());
}

// A neutral picture stored as colour: its JPEG decodes as grey, by way of the grey trial.
QImage NeutralColour(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = (x * 37 + y * 11) % 256;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

TBytes CmykJpeg()
{
    TJpegBlockPicture picture;
    picture.columns = 5;
    picture.rows = 3;
    picture.components = 4;
    picture.adobeTransform = 0;
    for (int i = 0; i < 15; ++i)
        picture.blocks.push_back({i * 17 % 256, 255 - i * 9, (i * 61) % 256, 200 + i});
    picture.width = 37;  // the last column of blocks cut short
    return DcOnlyJpeg(picture);
}

struct TSource {
    const char* name;
    bool jpeg;
    std::function<TBytes()> make;  // without EXIF
    QImage::Format layout;         // what the reader keeps
    bool sizeExact;                // the header reading knows the layout for sure
};

const std::vector<TSource>& Sources()
{
    static const std::vector<TSource> sources = {
        {"GreyJpeg", true, [] { return Encoded(Drawn(37, 70, QImage::Format_Grayscale8), "JPEG"); },
         QImage::Format_Grayscale8, true},
        {"ColourJpeg", true, [] { return Encoded(Drawn(37, 70, QImage::Format_RGB32), "JPEG"); }, QImage::Format_RGB888,
         false},
        {"NeutralColourJpeg", true, [] { return Encoded(NeutralColour(37, 70), "JPEG"); }, QImage::Format_Grayscale8,
         true},
        {"CmykJpeg", true, CmykJpeg, QImage::Format_RGB888, true},
        {"GreyPng", false, [] { return Encoded(Drawn(37, 70, QImage::Format_Grayscale8), "PNG"); },
         QImage::Format_Grayscale8, true},
        {"PalettePng", false, [] { return Encoded(Drawn(37, 70, QImage::Format_Indexed8), "PNG"); },
         QImage::Format_Indexed8, true},
        {"RgbPng", false, [] { return Encoded(Drawn(37, 70, QImage::Format_RGB888), "PNG"); }, QImage::Format_RGB888,
         true},
        {"AlphaPng", false, [] { return Encoded(Drawn(37, 70, QImage::Format_ARGB32), "PNG"); }, QImage::Format_ARGB32,
         true},
        {"InterlacedGreyPng", false,
         [] { return ImageMagickInterlaced(Drawn(37, 70, QImage::Format_Grayscale8), "0"); }, QImage::Format_Grayscale8,
         true},
        {"InterlacedAlphaPng", false, [] { return ImageMagickInterlaced(Drawn(37, 70, QImage::Format_ARGB32), "6"); },
         QImage::Format_ARGB32, true},
    };
    return sources;
}

QImage Decoded(const TBytes& bytes, bool jpeg)
{
    TPicture picture;
    picture.LoadFromBytes(bytes, jpeg ? "jpg" : "png");
    return picture.Graphic()->Pixels();
}

TBytes WithExif(const TBytes& file, bool jpeg, const TBytes& tiff)
{
    return jpeg ? WithSegment(file, ExifSegment(tiff)) : WithExifChunk(file, tiff);
}

struct TTurnCase {
    int source;
    int orientation;
    bool bigEndian;
};

class StandsUpright : public ::testing::TestWithParam<TTurnCase> {};

TEST_P(StandsUpright, AsTheStoredPictureTurnedByQt)
{
    const TTurnCase& c = GetParam();
    const TSource& source = Sources()[static_cast<std::size_t>(c.source)];
    const TBytes plain = source.make();
    const QImage stored = Decoded(plain, source.jpeg);
    ASSERT_EQ(stored.format(), source.layout);

    const TBytes tagged = WithExif(plain, source.jpeg, PhoneExif(c.orientation, c.bigEndian));
    const QImage upright = Decoded(tagged, source.jpeg);
    EXPECT_EQ(upright.format(), source.layout);
    const QImage expected = StoredFor(stored, Inverse(c.orientation));
    ASSERT_EQ(upright.size(), expected.size());
    EXPECT_EQ(RgbaBytes(upright), RgbaBytes(expected));

    // The read-ahead reckons the picture at the size it is kept at: rows padded by the upright width.
    const std::optional<std::uint64_t> reckoned = DecodedPictureBytes(tagged);
    ASSERT_TRUE(reckoned.has_value());
    if (source.sizeExact) {
        EXPECT_EQ(*reckoned, static_cast<std::uint64_t>(upright.sizeInBytes()));
    }
}

std::vector<TTurnCase> TurnCases()
{
    std::vector<TTurnCase> cases;
    for (int s = 0; s < static_cast<int>(Sources().size()); ++s)
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (bool bigEndian : {true, false})
                cases.push_back({s, orientation, bigEndian});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EightOrientations, StandsUpright, ::testing::ValuesIn(TurnCases()),
                         [](const ::testing::TestParamInfo<TTurnCase>& row) {
                             return std::string(Sources()[static_cast<std::size_t>(row.param.source)].name) + "_" +
                                    std::to_string(row.param.orientation) +
                                    (row.param.bigEndian ? "_BigEndian" : "_LittleEndian");
                         });

// A picture far wider than high, stored so by a phone held upright: its natural size is portrait.
TEST(Orientation, PhoneHeldUprightGivesAPortraitPicture)
{
    for (bool bigEndian : {true, false}) {
        const TBytes file = OrientedJpeg(MarkedUpright(300, 600), 6, bigEndian);
        TPicture picture;
        picture.LoadFromBytes(file, "jpg");
        EXPECT_EQ(picture.Width(), 300);
        EXPECT_EQ(picture.Height(), 600);
        const QImage& pixels = picture.Graphic()->Pixels();
        EXPECT_LT(qGray(pixels.pixel(10, 10)), 40) << "the marked corner is not at the top left";
        EXPECT_GT(qGray(pixels.pixel(290, 10)), 215);
        EXPECT_GT(qGray(pixels.pixel(10, 590)), 215);
    }
}

// ---- Damaged and odd EXIF: never refused, standing as stored unless the tag itself is sound.

TExifBytes Short(std::uint16_t v, bool be) { return ShortValue(v, be); }

struct TOddCase {
    const char* name;
    std::function<TBytes(const TBytes& plain, bool jpeg, bool bigEndian)> make;
    int shownAs;  // the orientation the picture must stand in
};

TBytes Tagged(const TBytes& plain, bool jpeg, const TExifBytes& tiff) { return WithExif(plain, jpeg, tiff); }

TExifBytes Cut(TExifBytes bytes, std::size_t size)
{
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

// A JPEG's APP1 segment holding text other than EXIF (XMP writes its own APP1).
TBytes XmpSegment()
{
    const std::string payload = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x/>";
    const std::string segment = std::string("\xFF\xE1") + '\0' + static_cast<char>(payload.size() + 2) + payload;
    return TBytes(segment.begin(), segment.end());
}

const std::vector<TOddCase>& OddCases()
{
    static const std::vector<TOddCase> cases = {
        {"CutInsideTheOrientationEntry",
         [](const TBytes& p, bool j, bool be) { return Tagged(p, j, Cut(PhoneExif(6, be), 8 + 2 + 12 + 6)); }, 1},
        {"CutBeforeTheFirstIfd",
         [](const TBytes& p, bool j, bool be) { return Tagged(p, j, Cut(PhoneExif(6, be), 9)); }, 1},
        {"HeaderAlone", [](const TBytes& p, bool j, bool) { return Tagged(p, j, {}); }, 1},
        {"FirstIfdOutsideTheBlock",
         [](const TBytes& p, bool j, bool be) {
             TExifBytes tiff = PhoneExif(6, be);
             tiff[4] = tiff[5] = tiff[6] = tiff[7] = 0x7F;
             return Tagged(p, j, tiff);
         },
         1},
        {"OrientationValueOutsideTheBlock",
         [](const TBytes& p, bool j, bool be) {
             return Tagged(p, j, TiffOf(be, {{0x0112, 3, 3, {}, 0x7FFFFFF0}}));
         },
         1},
        // Another entry's value lies outside; the orientation's own entry is sound and counts.
        {"OtherValueOutsideTheBlock",
         [](const TBytes& p, bool j, bool be) {
             return Tagged(p, j, TiffOf(be, {{0x010F, 2, 40, {}, 60000}, {0x0112, 3, 1, Short(6, be)}}));
         },
         6},
        {"IfdLoopsToItself",
         [](const TBytes& p, bool j, bool be) {
             return Tagged(p, j, TiffOf(be, {{0x8769, 4, 1, {}, 8}, {0x0112, 3, 1, Short(8, be)}}, 8));
         },
         8},
        {"OrientationZero", [](const TBytes& p, bool j, bool be) { return Tagged(p, j, PhoneExif(0, be)); }, 1},
        {"OrientationNine", [](const TBytes& p, bool j, bool be) { return Tagged(p, j, PhoneExif(9, be)); }, 1},
        {"OrientationAllOnes", [](const TBytes& p, bool j, bool be) { return Tagged(p, j, PhoneExif(0xFFFF, be)); }, 1},
        {"OrientationAsLong",
         [](const TBytes& p, bool j, bool be) {
             TExifBytes six = Short(6, be);
             six.insert(be ? six.begin() : six.end(), {0, 0});
             return Tagged(p, j, TiffOf(be, {{0x0112, 4, 1, six}}));
         },
         1},
        {"HugeCount",
         [](const TBytes& p, bool j, bool be) {
             return Tagged(p, j, TiffOf(be, {{0x0112, 3, 0xFFFFFFFF, Short(6, be)}}));
         },
         1},
        {"HugeCountElsewhere",
         [](const TBytes& p, bool j, bool be) {
             return Tagged(p, j, TiffOf(be, {{0x010F, 2, 0x80000000, {}, 26}, {0x0112, 3, 1, Short(3, be)}}));
         },
         3},
        {"UnknownByteOrder",
         [](const TBytes& p, bool j, bool be) {
             TExifBytes tiff = PhoneExif(6, be);
             tiff[0] = tiff[1] = 'X';
             return Tagged(p, j, tiff);
         },
         1},
    };
    return cases;
}

struct TOddRun {
    int odd;
    bool jpeg;
    bool bigEndian;
};

class OddExif : public ::testing::TestWithParam<TOddRun> {};

TEST_P(OddExif, NeverRefusesThePicture)
{
    const TOddRun& run = GetParam();
    const TOddCase& c = OddCases()[static_cast<std::size_t>(run.odd)];
    const TBytes plain = run.jpeg ? Encoded(Drawn(37, 22, QImage::Format_Grayscale8), "JPEG")
                                  : Encoded(Drawn(37, 22, QImage::Format_Grayscale8), "PNG");
    const QImage stored = Decoded(plain, run.jpeg);
    const TBytes file = c.make(plain, run.jpeg, run.bigEndian);
    QImage shown;
    ASSERT_NO_THROW(shown = Decoded(file, run.jpeg));
    EXPECT_EQ(RgbaBytes(shown), RgbaBytes(StoredFor(stored, Inverse(c.shownAs))));
    const std::optional<std::uint64_t> reckoned = DecodedPictureBytes(file);
    ASSERT_TRUE(reckoned.has_value());
    EXPECT_EQ(*reckoned, static_cast<std::uint64_t>(shown.sizeInBytes()));
}

std::vector<TOddRun> OddRuns()
{
    std::vector<TOddRun> runs;
    for (int i = 0; i < static_cast<int>(OddCases().size()); ++i)
        for (bool jpeg : {true, false})
            for (bool bigEndian : {true, false})
                runs.push_back({i, jpeg, bigEndian});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Cases, OddExif, ::testing::ValuesIn(OddRuns()),
                         [](const ::testing::TestParamInfo<TOddRun>& row) {
                             return std::string(OddCases()[static_cast<std::size_t>(row.param.odd)].name) +
                                    (row.param.jpeg ? "_Jpeg" : "_Png") +
                                    (row.param.bigEndian ? "_BigEndian" : "_LittleEndian");
                         });

// Of two APP1 segments the first that holds EXIF counts; a second never overrides it, and other
// APP1 segments (XMP) before it are passed over.
TEST(Orientation, FirstExifSegmentCounts)
{
    const TBytes plain = Encoded(Drawn(37, 22, QImage::Format_Grayscale8), "JPEG");
    const QImage stored = Decoded(plain, true);
    struct TCase {
        const char* name;
        std::vector<TBytes> segments;  // in file order
        int shownAs;
    };
    const std::vector<TCase> cases = {
        {"TwoExifSegments", {ExifSegment(PhoneExif(6, true)), ExifSegment(PhoneExif(3, false))}, 6},
        {"XmpFirst", {XmpSegment(), ExifSegment(PhoneExif(8, false))}, 8},
        {"DamagedExifFirst", {ExifSegment(Cut(PhoneExif(6, true), 12)), ExifSegment(PhoneExif(6, true))}, 1},
    };
    for (const TCase& c : cases) {
        TBytes file = plain;
        for (auto it = c.segments.rbegin(); it != c.segments.rend(); ++it)
            file = WithSegment(file, *it);
        QImage shown;
        ASSERT_NO_THROW(shown = Decoded(file, true)) << c.name;
        EXPECT_EQ(RgbaBytes(shown), RgbaBytes(StoredFor(stored, Inverse(c.shownAs)))) << c.name;
    }
}

// An eXIf chunk with a bad CRC is passed over, as libpng passes over it; one after the image data
// is never read (the reader stops at the end of the image).
TEST(Orientation, PngExifWithABadCrcOrAfterTheImageStandsAsStored)
{
    const TBytes plain = Encoded(Drawn(37, 22, QImage::Format_Grayscale8), "PNG");
    const QImage stored = Decoded(plain, false);

    TBytes badCrc = WithExifChunk(plain, PhoneExif(6, true));
    const std::size_t chunk = FindPngChunk(badCrc, "eXIf");
    ASSERT_NE(chunk, kNotFound);
    badCrc[chunk + 8 + PhoneExif(6, true).size()] ^= 0x55;

    TBytes late = plain;
    const TBytes tiff = PhoneExif(6, false);
    const std::size_t end = FindPngChunk(late, "IEND");
    ASSERT_NE(end, kNotFound);
    const TBytes exifChunk = PngChunk("eXIf", tiff);
    late.insert(late.begin() + static_cast<std::ptrdiff_t>(end), exifChunk.begin(), exifChunk.end());

    for (const TBytes& file : {badCrc, late}) {
        QImage shown;
        ASSERT_NO_THROW(shown = Decoded(file, false));
        EXPECT_EQ(RgbaBytes(shown), RgbaBytes(stored));
        EXPECT_EQ(DecodedPictureBytes(file), DecodedPictureBytes(plain));
    }
}

}  // namespace

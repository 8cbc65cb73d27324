// Enlarging a picture smoothly in bands for the printer: the bands together are the whole enlargement,
// so the printed page shows no seam, and an edge becomes a ramp rather than a step of blocks. Telling a
// grey picture in any layout, and its rows as the printer gets them, laid over white.
#include "platform/printing/PictureEnlarge.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

QImage Grey(int width, int height, const std::vector<int>& levels)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(levels[static_cast<std::size_t>(y) * width + x]);
    return image;
}

// Rows of the enlargement, band by band, glued back together.
QImage InBands(const QImage& source, QSize target, int bandRows, QImage::Format format)
{
    QImage whole(target, format);
    for (int row = 0; row < target.height(); row += bandRows) {
        const int rows = std::min(bandRows, target.height() - row);
        const QImage band = EnlargeBand(source, target, row, rows);
        EXPECT_EQ(band.size(), QSize(target.width(), rows));
        for (int y = 0; y < rows; ++y)
            std::copy_n(band.constScanLine(y), band.bytesPerLine(), whole.scanLine(row + y));
    }
    return whole;
}

TEST(PictureEnlarge, InterpolatesBetweenPixelCentresAndHoldsTheEdges)
{
    // Two pixels, black and white, doubled: the outer halves keep their pixel, the inner ones blend.
    const QImage band = EnlargeBand(Grey(2, 1, {0, 255}), QSize(4, 1), 0, 1);
    ASSERT_EQ(band.format(), QImage::Format_Grayscale8);
    const uchar* row = band.constScanLine(0);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 64);
    EXPECT_EQ(row[2], 191);
    EXPECT_EQ(row[3], 255);
}

struct BandCase {
    const char* name;
    QImage::Format format;
    QSize target;
    int bandRows;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class EnlargesInBands : public ::testing::TestWithParam<BandCase> {};

// However the rows are cut into bands, the bands are the rows of the whole enlargement.
TEST_P(EnlargesInBands, LikeTheWhole)
{
    const BandCase& c = GetParam();
    QImage drawn(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            drawn.setPixelColor(x, y, QColor((x * 37 + y * 91) % 256, (x * 53) % 256, (y * 71) % 256));
    const QImage source = drawn.convertToFormat(c.format);
    const QImage whole = EnlargeBand(source, c.target, 0, c.target.height());
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.format(), c.format == QImage::Format_Grayscale8 ? c.format : QImage::Format_RGB32);
    EXPECT_EQ(InBands(source, c.target, c.bandRows, whole.format()), whole);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnlargesInBands,
                         ::testing::Values(BandCase{"GreyRowByRow", QImage::Format_Grayscale8, {23, 17}, 1},
                                           BandCase{"GreyUnevenBands", QImage::Format_Grayscale8, {50, 37}, 6},
                                           BandCase{"ColourUnevenBands", QImage::Format_RGB32, {29, 41}, 7},
                                           BandCase{"PaletteBecomesColour", QImage::Format_Indexed8, {14, 10}, 3}),
                         [](const ::testing::TestParamInfo<BandCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// A black-to-white edge enlarged twentyfold is a ramp: every step between neighbours is small.
TEST(PictureEnlarge, AnEdgeBecomesARampNotABlock)
{
    const QImage band = EnlargeBand(Grey(4, 1, {0, 0, 255, 255}), QSize(80, 1), 0, 1);
    const uchar* row = band.constScanLine(0);
    for (int x = 1; x < 80; ++x)
        EXPECT_LE(std::abs(row[x] - row[x - 1]), 255 / 15) << "at " << x;
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[79], 255);
}

TEST(PictureEnlarge, RefusesWhatItCannotDo)
{
    const QImage source = Grey(4, 4, std::vector<int>(16, 128));
    EXPECT_TRUE(EnlargeBand(source, QSize(3, 8), 0, 8).isNull());  // a side would shrink
    EXPECT_TRUE(EnlargeBand(source, QSize(8, 8), 6, 4).isNull());  // the band runs past the end
    EXPECT_TRUE(EnlargeBand(QImage(), QSize(8, 8), 0, 8).isNull());
}

// Four grey entries that are not Qt's grey ramp, with the pixels given.
QImage GreyIndexed(int width, int height, const std::vector<int>& indices, QList<QRgb> palette = {})
{
    if (palette.isEmpty())
        palette = {qRgb(10, 10, 10), qRgb(90, 90, 90), qRgb(170, 170, 170), qRgb(250, 250, 250)};
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(palette);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(indices[static_cast<std::size_t>(y) * width + x]);
    return image;
}

// A palette of greys is enlarged as grey, each level exactly its entry's.
TEST(PictureEnlarge, APaletteOfGreysIsEnlargedAsGrey)
{
    const std::vector<int> indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 3, 0, 2};
    const QImage band = EnlargeBand(GreyIndexed(4, 3, indices), QSize(13, 7), 0, 7);
    ASSERT_EQ(band.format(), QImage::Format_Grayscale8);
    std::vector<int> levels;
    for (const int i : indices)
        levels.push_back(10 + 80 * i);
    EXPECT_EQ(band, EnlargeBand(Grey(4, 3, levels), QSize(13, 7), 0, 7));
}

struct GreyCase {
    const char* name;
    std::function<QImage()> picture;
    bool grey;
};

void PrintTo(const GreyCase& c, std::ostream* os) { *os << c.name; }

class TellsGrey : public ::testing::TestWithParam<GreyCase> {};

TEST_P(TellsGrey, FromEveryPixel) { EXPECT_EQ(AllPixelsGrey(GetParam().picture()), GetParam().grey); }

// A picture of 5 x 4 in one layout, every pixel the colour given but the one at (3, 2).
QImage Filled(QImage::Format format, QRgb colour, QRgb odd)
{
    QImage image(5, 4, format);
    image.fill(colour);
    image.setPixel(3, 2, odd);
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TellsGrey,
    ::testing::Values(
        GreyCase{"GreyLevels",
                 [] {
                     return Grey(3, 2, {0, 40, 80, 120, 200, 255});
                 },
                 true},
        GreyCase{"PaletteOfGreysNotARamp",
                 [] {
                     return GreyIndexed(3, 2, {0, 1, 2, 3, 2, 1});
                 },
                 true},
        GreyCase{
            "UnusedColourInThePalette",
            [] {
                return GreyIndexed(3, 2, {0, 1, 0, 1, 0, 1}, {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0)});
            },
            true},
        GreyCase{
            "UsedColourInThePalette",
            [] {
                return GreyIndexed(3, 2, {0, 1, 0, 1, 0, 2}, {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0)});
            },
            false},
        GreyCase{"IndexOutsideThePalette",
                 [] {
                     return GreyIndexed(3, 2, {0, 1, 2, 3, 200, 1});
                 },
                 true},
        GreyCase{"RgbGrey", [] { return Filled(QImage::Format_RGB888, qRgb(7, 7, 7), qRgb(99, 99, 99)); }, true},
        GreyCase{"RgbOneLevelOff", [] { return Filled(QImage::Format_RGB888, qRgb(7, 7, 7), qRgb(99, 99, 100)); },
                 false},
        GreyCase{"Rgb32Grey", [] { return Filled(QImage::Format_RGB32, qRgb(7, 7, 7), qRgb(0, 0, 0)); }, true},
        GreyCase{"Rgb32Colour", [] { return Filled(QImage::Format_RGB32, qRgb(7, 7, 7), qRgb(0, 1, 0)); }, false},
        GreyCase{"TransparentGrey",
                 [] { return Filled(QImage::Format_ARGB32, qRgba(60, 60, 60, 30), qRgba(0, 0, 0, 0)); }, true},
        GreyCase{"TransparentColour",
                 [] { return Filled(QImage::Format_ARGB32, qRgba(60, 60, 60, 30), qRgba(0, 0, 200, 90)); }, false},
        GreyCase{"OtherLayoutGrey", [] { return Filled(QImage::Format_RGB16, qRgb(255, 255, 255), qRgb(0, 0, 0)); },
                 true},
        GreyCase{"OtherLayoutColour", [] { return Filled(QImage::Format_RGB16, qRgb(255, 255, 255), qRgb(255, 0, 0)); },
                 false}),
    [](const ::testing::TestParamInfo<GreyCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct RowsCase {
    const char* name;
    std::function<QImage()> picture;  // 5 x 4, the pixel at (3, 2) odd
    QRgb everywhere;                  // as printed on white
    QRgb odd;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class CopiesRowsForPrint : public ::testing::TestWithParam<RowsCase> {};

// Rows 1 to 3 of the picture come out as opaque RGB words, as they show on white paper.
TEST_P(CopiesRowsForPrint, AsOnWhitePaper)
{
    const RowsCase& c = GetParam();
    QImage band(5, 3, QImage::Format_RGB32);
    band.fill(0u);
    CopyRowsForPrint(c.picture(), 1, band);
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            EXPECT_EQ(reinterpret_cast<const QRgb*>(band.constScanLine(y))[x], x == 3 && y == 1 ? c.odd : c.everywhere)
                << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CopiesRowsForPrint,
    ::testing::Values(
        RowsCase{"Grey",
                 [] {
                     QImage image = Grey(5, 4, std::vector<int>(20, 77));
                     image.scanLine(2)[3] = 200;
                     return image;
                 },
                 0xFF4D4D4D, 0xFFC8C8C8},
        RowsCase{"Palette",
                 [] {
                     std::vector<int> indices(20, 1);
                     indices[2 * 5 + 3] = 2;
                     return GreyIndexed(5, 4, indices, {qRgb(0, 0, 0), qRgb(10, 20, 30), qRgba(255, 0, 0, 51)});
                 },
                 0xFF0A141E, 0xFFFFCCCC},
        RowsCase{"PaletteIndexOutside",
                 [] {
                     std::vector<int> indices(20, 0);
                     indices[2 * 5 + 3] = 9;
                     return GreyIndexed(5, 4, indices, {qRgb(10, 20, 30)});
                 },
                 0xFF0A141E, 0xFF000000},
        RowsCase{"Rgb", [] { return Filled(QImage::Format_RGB888, qRgb(10, 20, 30), qRgb(200, 100, 0)); }, 0xFF0A141E,
                 0xFFC86400},
        RowsCase{"Rgb32",
                 [] {
                     QImage image = Filled(QImage::Format_RGB32, qRgb(10, 20, 30), qRgb(200, 100, 0));
                     reinterpret_cast<QRgb*>(image.scanLine(1))[0] &= 0x00FFFFFF;  // the unused byte is not alpha
                     reinterpret_cast<QRgb*>(image.scanLine(2))[0] &= 0x00FFFFFF;
                     reinterpret_cast<QRgb*>(image.scanLine(3))[0] &= 0x00FFFFFF;
                     return image;
                 },
                 0xFF0A141E, 0xFFC86400},
        // A fifth of red over white is (255, 204, 204); none of it is white.
        RowsCase{"StraightAlpha",
                 [] { return Filled(QImage::Format_ARGB32, qRgba(10, 20, 30, 0), qRgba(255, 0, 0, 51)); }, 0xFFFFFFFF,
                 0xFFFFCCCC},
        RowsCase{"PremultipliedAlpha",
                 [] {
                     QImage image(5, 4, QImage::Format_ARGB32_Premultiplied);
                     image.fill(qRgba(10, 20, 30, 255));
                     reinterpret_cast<QRgb*>(image.scanLine(2))[3] = qRgba(51, 0, 0, 51);
                     return image;
                 },
                 0xFF0A141E, 0xFFFFCCCC},
        RowsCase{"OtherLayout", [] { return Filled(QImage::Format_RGB16, qRgb(255, 255, 255), qRgb(0, 0, 0)); },
                 0xFFFFFFFF, 0xFF000000}),
    [](const ::testing::TestParamInfo<RowsCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Rows beyond the picture, a band of another width or layout: the band is left as it was.
TEST(CopyRowsForPrint, WritesNothingWhereTheBandDoesNotFit)
{
    const QImage picture = Grey(5, 4, std::vector<int>(20, 77));
    for (const auto& [width, rows, firstRow, format] :
         {std::tuple{5, 3, 2, QImage::Format_RGB32}, std::tuple{4, 2, 0, QImage::Format_RGB32},
          std::tuple{5, 2, -1, QImage::Format_RGB32}, std::tuple{5, 2, 0, QImage::Format_ARGB32}}) {
        QImage band(width, rows, format);
        band.fill(0x12345678u);
        const QImage before = band.copy();
        CopyRowsForPrint(picture, firstRow, band);
        EXPECT_EQ(band, before) << width << " x " << rows << " from row " << firstRow;
    }
}

}  // namespace

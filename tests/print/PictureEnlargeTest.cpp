// Enlarging a picture smoothly in bands for the printer: the bands together are the whole enlargement,
// so the printed page shows no seam, and an edge becomes a ramp rather than a step of blocks.
#include "platform/PictureEnlarge.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

}  // namespace

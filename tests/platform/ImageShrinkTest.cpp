// A stretched picture control drawn smaller than its picture: whatever the picture's own layout
// (grey, a palette with or without transparency, RGB, RGB with alpha), each pixel on screen is the
// average of the part of the picture it covers, edge pixels counted by their share, so flat areas
// keep their exact colour and an edge between pixels blends.
#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/Image.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class TTestForm : public TForm {
public:
    TTestForm() { SetClientSize(400, 300); }
};

std::vector<std::uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// Rings and stripes: sharp edges in every direction, so a reduction that misplaces or misweighs
// source pixels shows.
int Pattern(int x, int y)
{
    const int dx = x - 37, dy = y - 23;
    const bool ring = ((dx * dx + dy * dy) / 97) % 2 == 0;
    const bool stripe = (x / 3 + y / 5) % 4 == 0;
    return ring ? (stripe ? 0 : 255) : (stripe ? 170 : 40);
}

QImage Grey(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(Pattern(x, y));
    return image;
}

QImage Palette(int w, int h, bool transparent)
{
    QImage image(w, h, QImage::Format_Indexed8);
    image.setColorTable({qRgb(200, 30, 30), qRgb(20, 160, 40), transparent ? qRgba(0, 0, 0, 0) : qRgb(10, 10, 250),
                         qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(Pattern(x, y) / 64);
    return image;
}

QImage Colour(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = Pattern(x, y);
            image.setPixelColor(x, y, QColor(v, 255 - v, (x * 7) % 256, format == QImage::Format_ARGB32 ? (y * 5) % 256 : 255));
        }
    return image;
}

struct TShrinkCase {
    const char* name;
    std::function<QImage()> picture;  // what the PNG file holds
    int width, height;                // the control's size
};

void PrintTo(const TShrinkCase& c, std::ostream* os) { *os << c.name; }

class StretchedSmaller : public ::testing::TestWithParam<TShrinkCase> {};

TEST_P(StretchedSmaller, EachPixelIsTheAverageOfTheAreaItCovers)
{
    const TShrinkCase& c = GetParam();
    TTestForm form;
    form.SetColor(clWhite);
    TImage image(&form);
    image.SetBounds(0, 0, c.width, c.height);
    image.SetStretch(true);
    image.Picture().LoadFromBytes(Png(c.picture()), "png");
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    const QImage shown = image.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The exact average, in real numbers, of the area of the decoded picture that each pixel of the
    // control covers, with transparency weighing each colour, over the form's white.
    const QImage& source = image.Picture().Graphic()->Pixels();
    const double sx = double(source.width()) / c.width, sy = double(source.height()) / c.height;
    int largest = 0;
    for (int ty = 0; ty < c.height; ++ty)
        for (int tx = 0; tx < c.width; ++tx) {
            double red = 0, green = 0, blue = 0, alpha = 0, area = 0;
            for (int y = int(ty * sy); y < source.height() && y < (ty + 1) * sy; ++y)
                for (int x = int(tx * sx); x < source.width() && x < (tx + 1) * sx; ++x) {
                    const double w = (std::min(x + 1.0, (tx + 1) * sx) - std::max(double(x), tx * sx)) *
                                     (std::min(y + 1.0, (ty + 1) * sy) - std::max(double(y), ty * sy));
                    const QRgb p = source.pixel(x, y);
                    const double a = qAlpha(p) / 255.0;
                    red += qRed(p) * a * w;
                    green += qGreen(p) * a * w;
                    blue += qBlue(p) * a * w;
                    alpha += a * w;
                    area += w;
                }
            const double white = 255 * (1 - alpha / area);
            const QRgb got = shown.pixel(tx, ty);
            largest = std::max({largest, int(std::lround(std::abs(qRed(got) - (red / area + white)))),
                                int(std::lround(std::abs(qGreen(got) - (green / area + white)))),
                                int(std::lround(std::abs(qBlue(got) - (blue / area + white))))});
        }
    // Premultiplied bytes and the final drawing each round once.
    EXPECT_LE(largest, 2);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StretchedSmaller,
    ::testing::Values(
        TShrinkCase{"grey_by_a_third", [] { return Grey(300, 210); }, 100, 70},
        TShrinkCase{"grey_uneven", [] { return Grey(301, 207); }, 97, 83},
        TShrinkCase{"grey_one_side_only", [] { return Grey(120, 90); }, 120, 41},
        TShrinkCase{"grey_to_one_pixel", [] { return Grey(64, 48); }, 1, 1},
        TShrinkCase{"palette", [] { return Palette(250, 180, false); }, 111, 77},
        TShrinkCase{"palette_transparent", [] { return Palette(250, 180, true); }, 111, 77},
        TShrinkCase{"rgb", [] { return Colour(233, 157, QImage::Format_RGB888); }, 100, 61},
        TShrinkCase{"argb", [] { return Colour(233, 157, QImage::Format_ARGB32); }, 100, 61},
        // Over a megapixel: shrunk in two bands of rows at once, which must meet without a seam.
        TShrinkCase{"large_grey_in_two_bands", [] { return Grey(1501, 1103); }, 401, 293},
        TShrinkCase{"large_palette_in_two_bands", [] { return Palette(1400, 1000, true); }, 333, 251},
        TShrinkCase{"large_rgb_in_two_bands", [] { return Colour(1280, 1024, QImage::Format_RGB888); }, 640, 3}),
    [](const ::testing::TestParamInfo<TShrinkCase>& param) { return std::string(param.param.name); });

TEST(StretchedSmaller, FlatAreasKeepTheirColourAndTheEdgeBlends)
{
    // Four columns black, two white, shrunk to four: 1.5 source pixels a column, so the third
    // column takes one black pixel and half a white one.
    QImage picture(6, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            picture.scanLine(y)[x] = x < 4 ? 0 : 255;
    TTestForm form;
    TImage image(&form);
    image.SetBounds(0, 0, 4, 1);
    image.SetStretch(true);
    image.Picture().LoadFromBytes(Png(picture), "png");
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    const QImage shown = image.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qGray(shown.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(shown.pixel(1, 0)), 0);
    EXPECT_EQ(qGray(shown.pixel(2, 0)), 85);  // two thirds black, one third white
    EXPECT_EQ(qGray(shown.pixel(3, 0)), 255);
}

}  // namespace

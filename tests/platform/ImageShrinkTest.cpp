// A stretched picture control drawn smaller than its picture: whatever the picture's own layout
// (grey, a palette with or without transparency, RGB, RGB with alpha), each pixel on screen is the
// average of the part of the picture it covers, edge pixels counted by their share, so flat areas
// keep their exact colour and an edge between pixels blends.
#include "platform/window/Application.h"
#include "platform/window/Form.h"
#include "platform/window/Image.h"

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
            image.setPixelColor(
                x, y, QColor(v, 255 - v, (x * 7) % 256, format == QImage::Format_ARGB32 ? (y * 5) % 256 : 255));
        }
    return image;
}

// The largest difference, in any channel, between shown and the exact average, in real numbers, of
// the area of source that each of its pixels covers, with transparency weighing each colour, over
// white.
int LargestDifferenceFromAverage(const QImage& source, const QImage& shown)
{
    const int w = shown.width(), h = shown.height();
    const double sx = double(source.width()) / w, sy = double(source.height()) / h;
    int largest = 0;
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx) {
            double red = 0, green = 0, blue = 0, alpha = 0, area = 0;
            for (int y = int(ty * sy); y < source.height() && y < (ty + 1) * sy; ++y)
                for (int x = int(tx * sx); x < source.width() && x < (tx + 1) * sx; ++x) {
                    const double weight = (std::min(x + 1.0, (tx + 1) * sx) - std::max(double(x), tx * sx)) *
                                          (std::min(y + 1.0, (ty + 1) * sy) - std::max(double(y), ty * sy));
                    const QRgb p = source.pixel(x, y);
                    const double a = qAlpha(p) / 255.0;
                    red += qRed(p) * a * weight;
                    green += qGreen(p) * a * weight;
                    blue += qBlue(p) * a * weight;
                    alpha += a * weight;
                    area += weight;
                }
            const double white = 255 * (1 - alpha / area);
            const QRgb got = shown.pixel(tx, ty);
            largest = std::max({largest, int(std::lround(std::abs(qRed(got) - (red / area + white)))),
                                int(std::lround(std::abs(qGreen(got) - (green / area + white)))),
                                int(std::lround(std::abs(qBlue(got) - (blue / area + white))))});
        }
    return largest;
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

    const QImage& source = image.Picture().Graphic()->Pixels();
    const int largest = LargestDifferenceFromAverage(source, shown);
    // Premultiplied bytes and the final drawing each round once.
    EXPECT_LE(largest, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StretchedSmaller,
    ::testing::Values(TShrinkCase{"grey_by_a_third", [] { return Grey(300, 210); }, 100, 70},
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
                      TShrinkCase{"large_rgb_in_two_bands", [] { return Colour(1280, 1024, QImage::Format_RGB888); },
                                  640, 3}),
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

namespace {

// One step of a control's life: the picture it is given (or the one it holds, read again), then its size.
struct TStep {
    const char* picture;  // "rings", "inverse": loaded anew; "again": the picture held, assigned again
    int width, height;
};

QImage Inverse(const QImage& picture)
{
    QImage inverse = picture.copy();
    inverse.invertPixels();
    return inverse;
}

}  // namespace

// A window maximized and restored by turns gives its picture controls the same two sizes by turns,
// and reads the picture on show again at each: whichever rendering is kept for a size, each size
// shows the average of the picture held at that moment, never a rendering made from one held before.
// The large size enlarges, which makes no rendering of its own.
TEST(StretchedSmaller, SizesByTurnsShowThePictureHeldNow)
{
    const QImage rings = Grey(601, 507);
    const std::vector<TStep> steps = {
        {"rings", 97, 83},   {"again", 200, 150}, {"again", 97, 83},   {"again", 200, 150}, {"inverse", 97, 83},
        {"again", 200, 150}, {"rings", 97, 83},   {"again", 700, 600}, {"again", 97, 83},   {"inverse", 700, 600},
        {"again", 97, 83},   {"again", 200, 150}, {"rings", 200, 150}, {"again", 97, 83},
    };
    TTestForm form;
    form.SetColor(clWhite);
    TImage image(&form);
    image.SetStretch(true);
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TStep& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + step.picture + " at " + std::to_string(step.width) + "x" +
                     std::to_string(step.height));
        if (std::string(step.picture) == "again")
            image.Picture().Assign(*image.Picture().Graphic());
        else
            image.Picture().LoadFromBytes(Png(std::string(step.picture) == "rings" ? rings : Inverse(rings)), "png");
        image.SetBounds(0, 0, step.width, step.height);
        const QImage shown = image.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(step.width, step.height));
        if (step.width < rings.width()) {
            EXPECT_LE(LargestDifferenceFromAverage(image.Picture().Graphic()->Pixels(), shown), 2);
        }
    }
}

namespace {

// The control as a screen of ratio device pixels per pixel shows it: rendered into an image of that
// ratio, as the window's backing store on such a screen is.
QImage RenderAtRatio(const TImage& image, double ratio)
{
    const QSize device(int(std::lround(image.Width() * ratio)), int(std::lround(image.Height() * ratio)));
    QImage target(device, QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::white);
    image.Widget()->render(&target);
    target.setDevicePixelRatio(1);
    return target;
}

}  // namespace

// On a screen with more device pixels than pixels the fitting stays in pixels, but the picture is
// shrunk to the control's size in device pixels and painted 1:1: each device pixel is the average of
// the picture's area under it, not a copy of a pixel of a smaller rendering. Changing the ratio (the
// window moved to another screen) renders again, and back at one device pixel per pixel the
// rendering is the plain one.
TEST(StretchedOnDenseScreens, EachDevicePixelIsTheAverageOfTheAreaItCoversAtEveryRatio)
{
    TTestForm form;
    form.SetColor(clWhite);
    TImage image(&form);
    image.SetBounds(0, 0, 97, 83);
    image.SetStretch(true);
    image.Picture().LoadFromBytes(Png(Grey(601, 507)), "png");
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    const QImage& source = image.Picture().Graphic()->Pixels();

    for (const double ratio : {2.0, 1.5, 1.25, 3.0, 1.0, 2.0}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const QImage shown = RenderAtRatio(image, ratio);
        ASSERT_EQ(shown.size(), QSize(int(std::lround(97 * ratio)), int(std::lround(83 * ratio))));
        EXPECT_LE(LargestDifferenceFromAverage(source, shown), 2);
    }
}

// A control not stretched draws its picture at its natural size in pixels; with a double-size
// drawing it uses that one on a dense screen, pixel for pixel, and the plain one at one device pixel
// per pixel.
TEST(NaturalSizeOnDenseScreens, UsesTheDoubleSizeDrawingPixelForPixel)
{
    TTestForm form;
    form.SetColor(clWhite);
    TImage image(&form);
    image.SetBounds(0, 0, 40, 30);
    image.SetStretch(false);
    // One size: left half black, right half white; twice the size: a checkerboard of single pixels,
    // which a smooth enlargement of the first could never give.
    QImage small(20, 10, QImage::Format_Grayscale8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            small.scanLine(y)[x] = x < 10 ? 0 : 255;
    QImage large(40, 20, QImage::Format_Grayscale8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            large.scanLine(y)[x] = (x + y) % 2 == 0 ? 0 : 255;
    image.Picture().LoadFromBytes(Png(small), "png");
    image.DoubleSizePicture().LoadFromBytes(Png(large), "png");
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));

    const QImage dense = RenderAtRatio(image, 2.0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(qGray(dense.pixel(x, y)), (x + y) % 2 == 0 ? 0 : 255) << x << "," << y;
    // Beyond the natural size (20 x 10 pixels, 40 x 20 device pixels) the form shows.
    EXPECT_EQ(dense.pixel(45, 25), qRgb(255, 255, 255));

    const QImage plain = RenderAtRatio(image, 1.0);
    EXPECT_EQ(qGray(plain.pixel(2, 2)), 0);
    EXPECT_EQ(qGray(plain.pixel(15, 2)), 255);
    EXPECT_EQ(plain.pixel(25, 15), qRgb(255, 255, 255));

    // A new picture lets the double-size drawing go: it belonged to the old one.
    image.Picture().LoadFromBytes(Png(small), "png");
    const QImage after = RenderAtRatio(image, 2.0);
    EXPECT_EQ(qGray(after.pixel(1, 0)), 0);
    EXPECT_EQ(qGray(after.pixel(0, 1)), 0);
}

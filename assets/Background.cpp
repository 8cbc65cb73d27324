// The window background: a pastel sky with a soft rainbow, clouds, stars and balloons, hills edged
// with crayon lines along the bottom, and a scalloped border. The white picture panel covers the
// middle of the window, so the edges and the bottom band (where the green buttons and the logo
// sit) carry the pattern; everything is light and low in contrast so the buttons stand out.
#include "assets/AssetArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>

namespace {

// Size of the 1x artwork; every coordinate in this file is in these units.
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// xorshift32: a fixed sequence, so the scribbles come out the same on every run.
class Jitter {
public:
    // A seed of 0 would stay 0 under the shifts and always return low; both seeds used here are
    // non-zero.
    explicit Jitter(std::uint32_t seed) : state_(seed) {}
    double Next(double low, double high)  // uniform in [low, high)
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Dividing by 2^32 maps the state into [0, 1); a state of 2147483648 gives the midpoint of
        // the range.
        return low + (high - low) * (state_ / 4294967296.0);
    }

private:
    std::uint32_t state_;
};

// Every user indexes these modulo the size, so the six colours repeat in order.
const std::array<QColor, 6> kPastels = {QColor(255, 205, 215), QColor(255, 226, 190), QColor(255, 243, 180),
                                        QColor(210, 240, 205), QColor(200, 226, 255), QColor(226, 212, 255)};

void PaintSky(QPainter& painter)
{
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(214, 236, 255));
    sky.setColorAt(0.55, QColor(238, 246, 255));
    sky.setColorAt(1.0, QColor(255, 246, 236));
    painter.fillRect(0, 0, kWidth, kHeight, sky);
}

void PaintRainbow(QPainter& painter)
{
    // The centre lies 260 below the bottom edge, so only the tops of the arcs show. Radii run from
    // 1010 down to 780 in steps of 46, the pen width, so the bands touch, and the outer band peaks
    // at y = 250.
    const QPointF centre(kWidth / 2.0, kHeight + 260.0);
    const double width = 46;
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < kPastels.size(); ++i) {
        QColor colour = kPastels[i];
        colour.setAlpha(170);
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        const double r = 1010 - width * static_cast<double>(i);
        painter.drawEllipse(centre, r * 1.05, r);
    }
}

void PaintCloud(QPainter& painter, QPointF base, double size)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 215));
    QPainterPath cloud;
    cloud.addRoundedRect(base.x() - size, base.y() - size * 0.45, size * 2, size * 0.45, size * 0.22, size * 0.22);
    cloud.addEllipse(QPointF(base.x() - size * 0.45, base.y() - size * 0.5), size * 0.42, size * 0.4);
    cloud.addEllipse(QPointF(base.x() + size * 0.15, base.y() - size * 0.65), size * 0.55, size * 0.52);
    cloud.addEllipse(QPointF(base.x() + size * 0.7, base.y() - size * 0.42), size * 0.35, size * 0.32);
    // Winding fill makes the overlapping rectangle and puffs fill as one shape, where odd-even
    // fill would leave their overlaps empty.
    cloud.setFillRule(Qt::WindingFill);
    painter.drawPath(cloud);
}

QPainterPath StarPath(QPointF centre, double radius)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting at -90 degrees, which points up since y grows
        // downwards; even corners lie on radius, odd ones at 0.45 of it.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = i % 2 == 0 ? radius : radius * 0.45;
        const QPointF corner(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0)
            star.moveTo(corner);
        else
            star.lineTo(corner);
    }
    star.closeSubpath();
    return star;
}

void PaintStars(QPainter& painter)
{
    // A generator of its own with a fixed seed, so the stars stay put however many numbers the
    // hills and flowers draw.
    Jitter jitter(20240611);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        // y stays within the upper 800 units; the hills, painted later, cover any star that
        // reaches them.
        const QPointF centre(jitter.Next(10, kWidth - 10), jitter.Next(10, kHeight * 0.8));
        const double radius = jitter.Next(7, 16);
        QColor colour =
            i % 3 == 0 ? QColor(255, 226, 140) : kPastels[static_cast<std::size_t>(i) % kPastels.size()].darker(104);
        colour.setAlpha(210);
        painter.setBrush(colour);
        painter.drawPath(StarPath(centre, radius));
    }
}

void PaintBalloon(QPainter& painter, QPointF centre, double radius, QColor colour)
{
    // The string is drawn first so the body covers its top end; it hangs from 1.15 to 3 radii
    // below the centre, and the triangle near 1.2 radii is the knot.
    painter.setPen(QPen(QColor(200, 190, 205), 2.5));
    QPainterPath string;
    string.moveTo(centre.x(), centre.y() + radius * 1.15);
    string.cubicTo(centre.x() - radius * 0.4, centre.y() + radius * 1.8, centre.x() + radius * 0.4,
                   centre.y() + radius * 2.3, centre.x(), centre.y() + radius * 3.0);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(string);
    QRadialGradient shine(centre.x() - radius * 0.35, centre.y() - radius * 0.4, radius * 1.4);
    shine.setColorAt(0, colour.lighter(112));
    shine.setColorAt(1, colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawEllipse(centre, radius * 0.86, radius * 1.1);
    painter.drawPolygon(QPolygonF({QPointF(centre.x() - radius * 0.14, centre.y() + radius * 1.2),
                                   QPointF(centre.x() + radius * 0.14, centre.y() + radius * 1.2),
                                   QPointF(centre.x(), centre.y() + radius * 1.05)}));
}

// A crayon line along a curve: several thin passes, each a little shifted and wobbly, as wax on paper.
void PaintCrayonLine(QPainter& painter, Jitter& jitter, const QPainterPath& curve, QColor colour)
{
    // Four overlapping passes at alpha 120 build up colour. Each pass takes a random width and a
    // shift of up to 4 units, then 161 points each wobbled up to 1.5 units, so one line uses 4 ×
    // 163 = 652 numbers.
    colour.setAlpha(120);
    constexpr int kSteps = 160;
    for (int pass = 0; pass < 4; ++pass) {
        painter.setPen(QPen(colour, jitter.Next(2.5, 4.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double shift = jitter.Next(-4, 4);
        QPainterPath line;
        for (int i = 0; i <= kSteps; ++i) {
            const QPointF point = curve.pointAtPercent(static_cast<double>(i) / kSteps);
            const QPointF wobbly(point.x(), point.y() + shift + jitter.Next(-1.5, 1.5));
            if (i == 0)
                line.moveTo(wobbly);
            else
                line.lineTo(wobbly);
        }
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
}

// Returned open so the same top serves as a crayon line and, closed down to the bottom edge, as
// the fill; PaintHills asks twice because it extends its first copy.
QPainterPath BackHillTop()
{
    QPainterPath top;
    top.moveTo(0, 800);
    top.cubicTo(300, 730, 560, 760, 820, 820);
    top.cubicTo(1080, 880, 1330, 760, 1600, 780);
    return top;
}

QPainterPath FrontHillTop()
{
    QPainterPath top;
    top.moveTo(0, 900);
    top.cubicTo(260, 850, 520, 870, 780, 905);
    top.cubicTo(1040, 940, 1320, 860, 1600, 880);
    return top;
}

// Painted back hill, its line, front hill, then the front line, so the front hill covers the back
// hill's lower part.
void PaintHills(QPainter& painter, Jitter& jitter)
{
    painter.setPen(Qt::NoPen);
    QPainterPath back = BackHillTop();
    back.lineTo(1600, 1000);
    back.lineTo(0, 1000);
    back.closeSubpath();
    painter.setBrush(QColor(236, 226, 250));
    painter.drawPath(back);

    PaintCrayonLine(painter, jitter, BackHillTop(), QColor(196, 176, 232));

    // PaintCrayonLine leaves its pen set, and without this reset the front hill would get an
    // outline.
    painter.setPen(Qt::NoPen);
    QPainterPath front = FrontHillTop();
    front.lineTo(1600, 1000);
    front.lineTo(0, 1000);
    front.closeSubpath();
    painter.setBrush(QColor(253, 232, 238));
    painter.drawPath(front);
    PaintCrayonLine(painter, jitter, FrontHillTop(), QColor(244, 170, 196));
}

void PaintFlowers(QPainter& painter, Jitter& jitter)
{
    for (int i = 0; i < 22; ++i) {
        // Flowers sit in the band from 915 to 990, on the front hill, with five petals 72 degrees
        // apart and the yellow centre drawn last on top.
        const QPointF centre(jitter.Next(20, kWidth - 20), jitter.Next(915, 990));
        const double radius = jitter.Next(9, 15);
        QColor petal = kPastels[static_cast<std::size_t>(i) % kPastels.size()].darker(106);
        painter.setPen(Qt::NoPen);
        painter.setBrush(petal);
        for (int k = 0; k < 5; ++k) {
            const double angle = k * 2 * std::numbers::pi / 5;
            painter.drawEllipse(QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)),
                                radius * 0.7, radius * 0.7);
        }
        painter.setBrush(QColor(255, 236, 160));
        painter.drawEllipse(centre, radius * 0.55, radius * 0.55);
    }
}

void PaintScallopBorder(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    constexpr double kRadius = 26;
    int colourIndex = 0;
    // colourIndex carries on across all calls, so the colours keep cycling round the border.
    const auto scallop = [&](QPointF centre) {
        QColor colour = kPastels[static_cast<std::size_t>(colourIndex++) % kPastels.size()];
        painter.setBrush(colour);
        painter.drawEllipse(centre, kRadius, kRadius);
    };
    // Circles are 52 apart, their diameter, so they touch, and being centred on the edge only
    // their inner halves show. The sides start at 52 so the circle at the origin is not drawn
    // twice.
    for (double x = 0; x <= kWidth; x += 2 * kRadius)
        scallop(QPointF(x, 0));
    for (double y = 2 * kRadius; y <= kHeight; y += 2 * kRadius) {
        scallop(QPointF(0, y));
        scallop(QPointF(kWidth, y));
    }
}

}  // namespace

// Paints back to front on an opaque RGB32 image that the sky fills completely first.
QImage DrawBackground(int scale)
{
    // The same drawing on a finer grid: every coordinate below is in pixels of the 1x artwork.
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    PaintSky(painter);
    PaintRainbow(painter);
    PaintStars(painter);
    for (const auto& [x, y, size] : {std::tuple{170.0, 210.0, 110.0},
                                     {1420.0, 170.0, 120.0},
                                     {300.0, 700.0, 90.0},
                                     {1290.0, 660.0, 100.0},
                                     {780.0, 120.0, 90.0},
                                     {90.0, 520.0, 80.0},
                                     {1530.0, 480.0, 80.0}})
        PaintCloud(painter, QPointF(x, y), size);
    PaintBalloon(painter, QPointF(110, 650), 42, QColor(255, 196, 206));
    PaintBalloon(painter, QPointF(185, 600), 36, QColor(196, 222, 255));
    PaintBalloon(painter, QPointF(1480, 640), 40, QColor(255, 236, 170));
    PaintBalloon(painter, QPointF(1545, 700), 34, QColor(222, 206, 255));
    // Hills and flowers share this generator in that order, so the flowers start after the 1304
    // numbers the two crayon lines draw, and changing the hills moves the flowers.
    Jitter jitter(7);
    PaintHills(painter, jitter);
    PaintFlowers(painter, jitter);
    PaintScallopBorder(painter);
    painter.end();
    return image;
}

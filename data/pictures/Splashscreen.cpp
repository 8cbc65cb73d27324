// The welcome page: the program's name in big outlined letters under a rainbow, with a row of
// crayons standing below and stars around; colourable like every other page.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/TitleFont.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

#include <QString>

#include <array>
#include <tuple>

namespace {

// Text centred on x at the given baseline.
QPainterPath CentredText(const QString& text, double centreX, double baseline, double capHeight)
{
    // The text is laid out at x 0, measured, then shifted sideways only. If its box spans 0 to
    // 400, a centre of 707 moves it by 507 and keeps the baseline.
    const QPainterPath probe = TitleText(text, QPointF(0, baseline), capHeight);
    const QRectF box = probe.boundingRect();
    return probe.translated(centreX - box.center().x(), 0);
}

void DrawRainbow(Canvas& canvas, QPointF foot)
{
    // Each band is a closed half-disc, drawn from the widest inwards. Every smaller one covers the
    // middle of the one before and leaves a stripe 60 wide; the innermost stays a whole half-disc
    // of radius 320.
    for (const double r : {560.0, 500.0, 440.0, 380.0, 320.0}) {
        QPainterPath band;
        band.moveTo(foot.x() - r, foot.y());
        // From the left end the arc sweeps 180 degrees clockwise over the top to the right end,
        // and closing the subpath adds the straight base along the foot line.
        band.arcTo(QRectF(foot.x() - r, foot.y() - r, 2 * r, 2 * r), 180, -180);
        band.closeSubpath();
        canvas.Shape(band);
    }
    canvas.Union(Cloud(foot.x() - 660, foot.y() + 40, 260, 130, 3));
    canvas.Union(Cloud(foot.x() + 400, foot.y() + 40, 260, 130, 3));
}

void DrawCrayon(Canvas& canvas, double centreX, double bottom, double height, double width)
{
    const double half = width / 2;
    const double top = bottom - height;
    // The tip is 1.1 times the width: 92.4 for the crayons 84 wide.
    const double tipLength = width * 1.1;
    // The sharpened wood cone, then the wax point on it, then the wrapped body.
    canvas.Shape(
        Polygon({QPointF(centreX - half, top + tipLength), QPointF(centreX - half * 0.3, top + tipLength * 0.3),
                 QPointF(centreX + half * 0.3, top + tipLength * 0.3), QPointF(centreX + half, top + tipLength)}));
    canvas.Shape(Polygon({QPointF(centreX - half * 0.3, top + tipLength * 0.3), QPointF(centreX - half * 0.08, top),
                          QPointF(centreX + half * 0.08, top), QPointF(centreX + half * 0.3, top + tipLength * 0.3)}),
                 kThinLine);
    const QPainterPath body = Rect(centreX - half, top + tipLength, width, height - tipLength, 8);
    canvas.Shape(body);
    // The wrapper waves span the full width and are trimmed at the rounded sides by the clip, and
    // the body's outline is redrawn over their ends.
    canvas.Clip(body);
    const double bodyTop = top + tipLength;
    canvas.Line(Wave(centreX - half, centreX + half, bodyTop + 32, 2, 7), kThinLine);
    canvas.Line(Wave(centreX - half, centreX + half, bottom - 32, 2, 7), kThinLine);
    canvas.Unclip();
    canvas.Line(body);
    // The label sits midway down the body. For a crayon 280 high with its bottom at 975, the body
    // runs from 787.4 to 975 and the label's vertical radius is 33.8.
    canvas.Shape(Ellipse(QPointF(centreX, (bodyTop + bottom) / 2), half * 0.55, (bottom - bodyTop) * 0.18), kThinLine);
}

}  // namespace

void DrawSplashscreen(Canvas& canvas)
{
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    // The middle comes from the canvas's width rather than a fixed value, so everything below is
    // centred across this page.
    const double middle = canvas.Width() / 2;

    DrawSun(canvas, QPointF(125, 125), 46, 10);
    for (const auto& [x, y, size] : {std::tuple{1280.0, 120.0, 40.0},
                                     {1180.0, 230.0, 24.0},
                                     {1320.0, 330.0, 26.0},
                                     {300.0, 110.0, 26.0},
                                     {110.0, 380.0, 30.0}})
        canvas.Shape(Star(QPointF(x, y), size, size * 0.45, 5), kThinLine);
    DrawSparkle(canvas, QPointF(1230, 420), 22);
    DrawSparkle(canvas, QPointF(250, 300), 20);

    // The outer band, radius 560, peaks at y 80, above the title lines.
    DrawRainbow(canvas, QPointF(middle, 640));

    const QPainterPath welcome = CentredText(QStringLiteral("Welcome to"), middle, 195, 52);
    canvas.Shape(welcome, kThinLine);
    const QPainterPath name = CentredText(QStringLiteral("Frimble"), middle, 450, 200);
    // The shadow goes first so the name, drawn at its unshifted place, overlaps it.
    canvas.Shape(name.translated(16, 14));  // a shadow to colour in, too
    canvas.Shape(name);
    const QPainterPath subtitle = CentredText(QStringLiteral("Colouring Pictures"), middle, 615, 76);
    canvas.Shape(subtitle.translated(6, 6), kThinLine);
    canvas.Shape(subtitle, kThinLine);

    // A row of crayons, the middle ones tallest, standing on the frame's bottom edge.
    constexpr std::array kHeights = {190.0, 230.0, 260.0, 280.0, 260.0, 230.0, 190.0};
    for (std::size_t i = 0; i < kHeights.size(); ++i)
        DrawCrayon(canvas, middle + (static_cast<double>(i) - 3) * 130, 975, kHeights[i], 84);
    DrawGrassTuft(canvas, QPointF(100, 960), 70);
    DrawGrassTuft(canvas, QPointF(1314, 960), 70);
    DrawStemmedFlower(canvas, QPointF(200, 965), 160, 42, 6, -15);
    DrawStemmedFlower(canvas, QPointF(1214, 965), 160, 42, 6, 15);
    canvas.Unclip();
    canvas.Line(frame);
}

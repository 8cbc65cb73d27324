// A quilt of twelve stitched patches, each with its own little picture: heart, star, sun, moon,
// flower, rainbow, balloon, apple, mushroom, rain cloud, tree and cat. Every other patch is dotted.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

#include <array>

namespace {

void DrawHeartMotif(Canvas& canvas, QPointF c)
{
    canvas.Shape(Heart(c, 170));
    // The inner heart is raised by 5.
    canvas.Shape(Heart(QPointF(c.x(), c.y() - 5), 90), kThinLine);
}

void DrawStarMotif(Canvas& canvas, QPointF c)
{
    canvas.Shape(Star(c, 100, 45, 5));
    canvas.Shape(Star(c, 50, 22, 5), kThinLine);
}

void DrawSunMotif(Canvas& canvas, QPointF c) { DrawSun(canvas, c, 55, 10); }

void DrawMoonMotif(Canvas& canvas, QPointF c)
{
    // The crescent is shifted 10 right of the patch centre, and both stars lie to its right.
    canvas.Shape(Crescent(QPointF(c.x() + 10, c.y()), 90, -15));
    canvas.Shape(Star(QPointF(c.x() + 55, c.y() - 55), 28, 12, 5), kThinLine);
    canvas.Shape(Star(QPointF(c.x() + 70, c.y() + 45), 20, 9, 5), kThinLine);
}

void DrawFlowerMotif(Canvas& canvas, QPointF c) { DrawBlossom(canvas, c, 95, 8); }

void DrawRainbowMotif(Canvas& canvas, QPointF c)
{
    // All bands share a foot 50 below the centre. Their radii step down by 23, from 105 to 36, and
    // the largest is drawn first.
    const QPointF foot(c.x(), c.y() + 50);
    for (const double r : {105.0, 82.0, 59.0, 36.0}) {
        QPainterPath band;
        const QRectF box(foot.x() - r, foot.y() - r, 2 * r, 2 * r);
        // Each band is the upper half of its circle, closed along the foot line into a half-disc.
        band.moveTo(foot.x() - r, foot.y());
        band.arcTo(box, 180, -180);
        band.closeSubpath();
        canvas.Shape(band, kThinLine);
    }
    canvas.Union(Cloud(c.x() - 135, c.y() + 80, 85, 55, 2), kThinLine);
    canvas.Union(Cloud(c.x() + 50, c.y() + 80, 85, 55, 2), kThinLine);
}

void DrawBalloonMotif(Canvas& canvas, QPointF c)
{
    // The string starts at 45, inside the knot triangle that spans 36..52 and is drawn after it.
    // The balloon's centre is 30 above c.
    canvas.Line(PathAt(c, "M 0 45 C -25 80 25 95 0 120"), kThinLine);
    canvas.Shape(
        Polygon({QPointF(c.x() - 12, c.y() + 52), QPointF(c.x() + 12, c.y() + 52), QPointF(c.x(), c.y() + 36)}),
        kThinLine);
    canvas.Shape(Ellipse(QPointF(c.x(), c.y() - 30), 70, 82));
    canvas.Line(Arc(QPointF(c.x(), c.y() - 30), 48, 110, 50), kThinLine);
}

void DrawAppleMotif(Canvas& canvas, QPointF c)
{
    canvas.Line(PathAt(c, "M 0 -50 Q 5 -90 20 -105"));
    canvas.Shape(Petal(QPointF(c.x() + 8, c.y() - 80), -30, 70, 36), kThinLine);
    // The outline is one closed path relative to c, with its top notch at (0, -52), where the stem
    // starts.
    canvas.Shape(PathAt(
        c, "M 0 -52 C 30 -82 105 -78 102 5 C 100 75 50 102 0 88 C -50 102 -100 75 -102 5 C -105 -78 -30 -82 0 -52 Z"));
    canvas.Line(PathAt(c, "M -62 -20 C -70 0 -65 20 -55 35"), kThinLine);
}

void DrawMushroomMotif(Canvas& canvas, QPointF c)
{
    // The stem runs from 10 above to 95 below the centre. The cap, drawn after it, has its flat
    // base 5 below the centre.
    canvas.Shape(Rect(c.x() - 35, c.y() - 10, 70, 105, 22));
    QPainterPath cap;
    cap.moveTo(c.x() - 110, c.y() + 5);
    cap.cubicTo(c.x() - 110, c.y() - 120, c.x() + 110, c.y() - 120, c.x() + 110, c.y() + 5);
    cap.closeSubpath();
    canvas.Shape(cap);
    for (const QPointF spot :
         {QPointF(-55, -35), QPointF(0, -65), QPointF(55, -35), QPointF(-18, -18), QPointF(30, -10)})
        canvas.Shape(Circle(c + spot, 16), kThinLine);
}

void DrawRainMotif(Canvas& canvas, QPointF c)
{
    // The drops hang 55 to 110 below the centre and are drawn before the cloud.
    for (const QPointF drop : {QPointF(-60, 55), QPointF(0, 75), QPointF(60, 55), QPointF(-30, 110), QPointF(30, 110)})
        canvas.Shape(PathAt(c + drop, "M 0 -22 C 16 0 12 14 0 14 C -12 14 -16 0 0 -22 Z"), kThinLine);
    canvas.Union(Cloud(c.x() - 110, c.y() + 25, 220, 120, 3));
}

void DrawTreeMotif(Canvas& canvas, QPointF c)
{
    // The trunk starts 10 below the centre, and the crown circles are drawn after it.
    canvas.Shape(Rect(c.x() - 20, c.y() + 10, 40, 95, 8));
    canvas.Union({Circle(QPointF(c.x(), c.y() - 45), 62), Circle(QPointF(c.x() - 55, c.y()), 48),
                  Circle(QPointF(c.x() + 55, c.y()), 48)});
    for (const QPointF apple : {QPointF(-50, 0), QPointF(10, -60), QPointF(40, 10), QPointF(-15, -15)})
        canvas.Shape(Circle(c + apple, 12), kThinLine);
}

void DrawCatMotif(Canvas& canvas, QPointF c)
{
    // The ears are drawn before the head ellipse.
    canvas.Shape(
        Polygon({QPointF(c.x() - 85, c.y() - 10), QPointF(c.x() - 70, c.y() - 105), QPointF(c.x() - 15, c.y() - 60)}));
    canvas.Shape(
        Polygon({QPointF(c.x() + 85, c.y() - 10), QPointF(c.x() + 70, c.y() - 105), QPointF(c.x() + 15, c.y() - 60)}));
    canvas.Shape(Ellipse(QPointF(c.x(), c.y()), 95, 80));
    canvas.Ink(Ellipse(QPointF(c.x() - 35, c.y() - 15), 9, 14));
    canvas.Ink(Ellipse(QPointF(c.x() + 35, c.y() - 15), 9, 14));
    canvas.Shape(
        Polygon({QPointF(c.x() - 12, c.y() + 12), QPointF(c.x() + 12, c.y() + 12), QPointF(c.x(), c.y() + 25)}),
        kThinLine);
    canvas.Line(PathAt(c, "M -25 38 Q -12 50 0 27 Q 12 50 25 38"), kThinLine);
    // The whiskers start 55 from the centre, and each outer end moves by (dy - 20) * 0.8. The dy
    // 10 whisker rises to 2 and the dy 30 whisker falls to 38, so they fan out.
    for (const double side : {-1.0, 1.0})
        for (const double dy : {10.0, 30.0})
            canvas.Line(Polyline({QPointF(c.x() + side * 55, c.y() + dy),
                                  QPointF(c.x() + side * 125, c.y() + dy + (dy - 20) * 0.8)}),
                        kThinLine * 0.8);
}

using Motif = void (*)(Canvas&, QPointF);

// The index row * 4 + column fills motifs row by row: heart, sun, balloon and cat on top; then
// flower, rainbow, moon and apple; then mushroom, star, rain and tree. Twelve entries match the 4
// by 3 grid.
constexpr std::array<Motif, 12> kMotifs = {DrawHeartMotif,    DrawSunMotif,     DrawBalloonMotif, DrawCatMotif,
                                           DrawFlowerMotif,   DrawRainbowMotif, DrawMoonMotif,    DrawAppleMotif,
                                           DrawMushroomMotif, DrawStarMotif,    DrawRainMotif,    DrawTreeMotif};

void DrawPatch(Canvas& canvas, const QRectF& patch, bool dotted, Motif motif)
{
    const QPainterPath outline = Rect(patch.left(), patch.top(), patch.width(), patch.height(), 22);
    canvas.Shape(outline);
    // The stitching is a dashed rounded rectangle set 16 inside the patch outline.
    canvas.Dashed(Rect(patch.left() + 16, patch.top() + 16, patch.width() - 32, patch.height() - 32, 12));
    if (dotted) {
        // The dots are clipped to a rectangle 26 inside the edge, within the stitching, and the
        // clip is lifted before the motif is drawn.
        canvas.Clip(Rect(patch.left() + 26, patch.top() + 26, patch.width() - 52, patch.height() - 52, 8));
        // Dots are 46 apart within rows that are 46 apart. Odd rows, counted by (y - top) / 46,
        // shift by 23, which staggers the grid.
        for (double y = patch.top() + 40; y < patch.bottom() - 20; y += 46)
            for (double x = patch.left() + 40 + (static_cast<int>((y - patch.top()) / 46) % 2) * 23;
                 x < patch.right() - 20; x += 46)
                canvas.Shape(Circle(QPointF(x, y), 8), kThinLine * 0.8);
        canvas.Unclip();
    }
    // The motif is drawn at the patch centre after the dots.
    motif(canvas, patch.center());
}

}  // namespace

void DrawPatchwork(Canvas& canvas)
{
    const QPainterPath frame = canvas.Frame();
    constexpr int kColumns = 4;
    constexpr int kRows = 3;
    constexpr double kLeft = 70;
    constexpr double kTop = 70;
    constexpr double kGap = 16;
    // Patches share the canvas minus the 70 margins and the 16 gaps; for example, a width of 1000
    // gives (1000 - 140 - 48) / 4 = 203 per patch.
    const double width = (canvas.Width() - 2 * kLeft - (kColumns - 1) * kGap) / kColumns;
    const double height = (canvas.Height() - 2 * kTop - (kRows - 1) * kGap) / kRows;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const QRectF patch(kLeft + column * (width + kGap), kTop + row * (height + kGap), width, height);
            // An odd (row + column) dots every other patch in a checkerboard, six of the twelve.
            DrawPatch(canvas, patch, (row + column) % 2 == 1,
                      kMotifs[static_cast<std::size_t>(row * kColumns + column)]);
        }
    // No clip is set in this function; the frame is only outlined at the end.
    canvas.Line(frame);
}

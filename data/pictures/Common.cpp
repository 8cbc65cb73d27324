/*
 * Draws the small motifs that the picture pages share: a blossom of round petals, a flower on a
 * curved stem, a smiling sun with rays, a grass tuft and a four-pointed sparkle. Each function
 * builds its geometry from the centre or foot point and the sizes it is given, then passes it to
 * the Canvas through Shape, Line or Ink. DrawStemmedFlower ends by calling DrawBlossom for its
 * head. The other functions stand alone, and none keeps state between calls.
 */
#include "data/pictures/Common.h"

#include "data/Canvas.h"
#include "data/Shapes.h"

#include <cmath>

void DrawBlossom(Canvas& canvas, QPointF centre, double radius, int petals, double angleDeg)
{
    // Petals are spaced 360 / petals apart starting from angleDeg. The last size argument shrinks
    // as petals grows: radius 28 with 5 petals gives 25.76, with petals 72 degrees apart.
    for (int i = 0; i < petals; ++i)
        canvas.Shape(RoundPetal(centre, angleDeg + 360.0 * i / petals, radius, radius * 4.6 / petals), kThinLine);
    canvas.Shape(Circle(centre, radius * 0.36), kThinLine);
}

void DrawStemmedFlower(Canvas& canvas, QPointF foot, double height, double radius, int petals, double lean)
{
    const QPointF head(foot.x() + lean, foot.y() - height);
    QPainterPath stem;
    stem.moveTo(foot);
    stem.cubicTo(foot.x() - height * 0.12, foot.y() - height * 0.4, head.x() + height * 0.1, head.y() + height * 0.45,
                 head.x(), head.y());
    canvas.Line(stem);
    // The leaves are placed by distance along the stem using pointAtPercent, so they stay on its
    // curve for any height or lean.
    const QPointF leafBase = stem.pointAtPercent(0.35);
    canvas.Shape(Petal(leafBase, -25, height * 0.32, height * 0.13), kThinLine);
    canvas.Shape(Petal(stem.pointAtPercent(0.2), -160, height * 0.28, height * 0.12), kThinLine);
    DrawBlossom(canvas, head, radius, petals);
}

void DrawSun(Canvas& canvas, QPointF centre, double radius, int rays)
{
    for (int i = 0; i < rays; ++i) {
        const double angle = 360.0 * i / rays;
        // Each ray is a triangle whose base lies on a circle 1.18 radii out, spanning 7 degrees
        // either side, with its tip 1.75 radii out. A radius of 70 puts the base at 82.6 and the
        // tip at 122.5.
        canvas.Shape(Polygon({Polar(centre, radius * 1.18, angle - 7), Polar(centre, radius * 1.75, angle),
                              Polar(centre, radius * 1.18, angle + 7)}),
                     kThinLine);
    }
    canvas.Shape(Circle(centre, radius));
    const double eye = radius * 0.1;
    canvas.Ink(Circle(QPointF(centre.x() - radius * 0.33, centre.y() - radius * 0.15), eye));
    canvas.Ink(Circle(QPointF(centre.x() + radius * 0.33, centre.y() - radius * 0.15), eye));
    canvas.Line(Arc(QPointF(centre.x(), centre.y() + radius * 0.05), radius * 0.45, 200, 140), kThinLine);
}

void DrawGrassTuft(Canvas& canvas, QPointF foot, double height)
{
    QPainterPath blades;
    // Outer blades lean further and are shorter, because each tip rises height * (1 - |dx|). A
    // tuft of height 55 has inner tips 48.4 up and outer tips 35.75 up. Separate moveTo calls keep
    // all four blades in one path.
    for (const double dx : {-0.35, -0.12, 0.12, 0.35}) {
        blades.moveTo(foot);
        blades.quadTo(foot.x() + dx * height * 0.4, foot.y() - height * 0.6, foot.x() + dx * height,
                      foot.y() - height * (1 - std::abs(dx)));
    }
    canvas.Line(blades, kThinLine);
}

void DrawSparkle(Canvas& canvas, QPointF centre, double radius)
{
    canvas.Shape(Star(centre, radius, radius * 0.32, 4), kThinLine);
}

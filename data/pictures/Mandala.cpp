// A round mandala of petal rings, with small flower rosettes and hearts in the corners.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

namespace {

void DrawRosette(Canvas& canvas, QPointF centre, double radius)
{
    // Eight round petals sit at the half-steps 22.5 + 45 * i, between the eight pointed petals at
    // 45 * i, which are 0.8 times as long. A radius of 100 gives discs of 28 and 12.
    for (int i = 0; i < 8; ++i)
        canvas.Shape(RoundPetal(centre, 22.5 + 45.0 * i, radius, radius * 0.5), kThinLine);
    for (int i = 0; i < 8; ++i)
        canvas.Shape(Petal(centre, 45.0 * i, radius * 0.8, radius * 0.42), kThinLine);
    canvas.Shape(Circle(centre, radius * 0.28), kThinLine);
    canvas.Shape(Circle(centre, radius * 0.12), kThinLine);
}

void DrawMandalaRings(Canvas& canvas, QPointF c)
{
    // Outermost: round petals peeking between big pointed ones.
    for (int i = 0; i < 16; ++i)
        canvas.Shape(RoundPetal(Polar(c, 240, 11.25 + 22.5 * i), 11.25 + 22.5 * i, 175, 90));
    // Each petal is based at a point on a circle around c and points outward along that same
    // angle. The round petals at 240 use the half-steps 11.25 + 22.5 * i, which fall between the
    // pointed petals at 250 and line up with the dots at 402.
    for (int i = 0; i < 16; ++i) {
        const double angle = 22.5 * i;
        canvas.Shape(Petal(Polar(c, 250, angle), angle, 180, 115));
        canvas.Shape(Petal(Polar(c, 280, angle), angle, 110, 56), kThinLine);
        canvas.Shape(Circle(Polar(c, 402, angle + 11.25), 14), kThinLine);
    }
    // This disc of radius 262 is drawn after the petals based at 240, 250 and 280, and its edge
    // lies beyond the first two of those.
    canvas.Shape(Circle(c, 262));
    canvas.Line(Circle(c, 240), kThinLine);
    // A ring of small circles between two circles.
    for (int i = 0; i < 24; ++i)
        canvas.Shape(Circle(Polar(c, 226, 15.0 * i), 10), kThinLine);

    // The 24 small circles at radius 226, each of radius 10, span 216..236, between this disc of
    // 210 and the ring line at 240.
    canvas.Shape(Circle(c, 210));
    for (int i = 0; i < 12; ++i) {
        const double angle = 15 + 30.0 * i;
        canvas.Shape(RoundPetal(Polar(c, 110, angle), angle, 98, 70));
        canvas.Shape(Circle(Polar(c, 165, angle), 14), kThinLine);
    }
    for (int i = 0; i < 12; ++i)
        canvas.Shape(Petal(Polar(c, 120, 30.0 * i), 30.0 * i, 70, 34), kThinLine);

    // Each ring's disc is drawn after the petals based inside it; here the petals at 110 and 120
    // lie inside 122.
    canvas.Shape(Circle(c, 122));
    for (int i = 0; i < 8; ++i) {
        const double angle = 22.5 + 45.0 * i;
        canvas.Shape(Petal(c, angle, 118, 64));
        canvas.Line(Petal(c, angle, 84, 30), kThinLine);
    }
    canvas.Shape(Circle(c, 52));
    canvas.Shape(Star(c, 44, 22, 8, 22.5), kThinLine);
    canvas.Shape(Circle(c, 14), kThinLine);
}

}  // namespace

void DrawMandala(Canvas& canvas)
{
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    // The rosettes sit 150 in from the corners, and the rings, drawn after them, are centred on
    // canvas.Centre().
    const QPointF centre = canvas.Centre();
    DrawRosette(canvas, QPointF(150, 150), 100);
    DrawRosette(canvas, QPointF(850, 150), 100);
    DrawRosette(canvas, QPointF(150, 1264), 100);
    DrawRosette(canvas, QPointF(850, 1264), 100);
    for (const double y : {150.0, 1264.0}) {
        canvas.Shape(Heart(QPointF(500, y), 80));
        canvas.Shape(Heart(QPointF(340, y), 44), kThinLine);
        canvas.Shape(Heart(QPointF(660, y), 44), kThinLine);
    }
    DrawMandalaRings(canvas, centre);
    canvas.Unclip();
    canvas.Line(frame);
}

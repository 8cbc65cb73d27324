// A big striped fish with scales among bubbles, seaweed, a starfish and a shell on the sea floor.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

#include <cmath>
#include <numbers>
#include <tuple>

namespace {

void DrawSeaweed(Canvas& canvas, double footX, double footY, double height, double sway)
{
    // A ribbon narrowing to its tip, both edges swaying along the same wave.
    constexpr int kSteps = 60;
    constexpr double kHalfWidth = 30;
    // t runs from 0 at the foot to 1 at the tip. The centre line swings by sway * sin(2.6 pi t),
    // which is 1.3 full waves over the height, and each edge sits side * 30 from it, narrowing to
    // 4.5 at the tip. With sway 22, at t = 0.5 the centre is 17.8 left of footX.
    const auto edge = [&](double t, double side) {
        const double centreX = footX + sway * std::sin(t * 2.6 * std::numbers::pi);
        return QPointF(centreX + side * kHalfWidth * (1 - t * 0.85), footY - t * height);
    };
    QPainterPath ribbon;
    ribbon.moveTo(edge(0, -1));
    // The left edge is walked up from foot to tip and the right edge back down, so the 61 + 61
    // points form one closed outline. A negative sway mirrors the wave.
    for (int i = 1; i <= kSteps; ++i)
        ribbon.lineTo(edge(static_cast<double>(i) / kSteps, -1));
    for (int i = kSteps; i >= 0; --i)
        ribbon.lineTo(edge(static_cast<double>(i) / kSteps, 1));
    ribbon.closeSubpath();
    canvas.Shape(ribbon, kThinLine);
}

void DrawSeaFloor(Canvas& canvas)
{
    // The seaweed is drawn before the sand, and its feet at y 905 and 915 lie below the sand's top
    // edge.
    DrawSeaweed(canvas, 150, 905, 330, 22);
    DrawSeaweed(canvas, 225, 915, 230, -18);
    DrawSeaweed(canvas, 1245, 905, 300, -22);
    DrawSeaweed(canvas, 1170, 915, 210, 16);
    canvas.Shape(
        PathFrom("M 0 880 C 200 830 380 850 560 875 C 760 905 960 850 1150 845 C 1270 842 1350 860 1414 870 L 1414 "
                 "1000 L 0 1000 Z"));
    // A starfish and a shell lying on the sand.
    canvas.Shape(Star(QPointF(430, 915), 52, 24, 5, -80));
    canvas.Ink(Circle(QPointF(420, 912), 4.5));
    canvas.Ink(Circle(QPointF(440, 910), 4.5));
    // The shell is a fan on a flat base at y 935. Three ridge lines start on that base, and a
    // small Rect sits over the middle of it.
    const QPainterPath shell = PathFrom("M 900 935 C 880 880 930 845 965 845 C 1000 845 1050 880 1030 935 Z");
    canvas.Shape(shell);
    canvas.Line(PathFrom("M 965 935 L 965 852 M 935 935 L 918 870 M 995 935 L 1012 870"), kThinLine);
    canvas.Shape(Rect(950, 930, 30, 18, 6), kThinLine);
    canvas.Shape(Circle(QPointF(700, 930), 14), kThinLine);
    canvas.Shape(Circle(QPointF(735, 945), 9), kThinLine);
}

void DrawBubbles(Canvas& canvas)
{
    for (const auto& [x, y, r] : {std::tuple{270.0, 300.0, 30.0},
                                  {320.0, 210.0, 20.0},
                                  {290.0, 140.0, 13.0},
                                  {1190.0, 250.0, 34.0},
                                  {1255.0, 160.0, 22.0},
                                  {1130.0, 130.0, 15.0},
                                  {760.0, 110.0, 18.0}}) {
        canvas.Shape(Circle(QPointF(x, y), r), kThinLine);
        // Each bubble gets a highlight arc at 0.6 of its radius, drawn with a pen 0.8 times
        // kThinLine.
        canvas.Line(Arc(QPointF(x, y), r * 0.6, 100, 60), kThinLine * 0.8);
    }
}

void DrawLittleFish(Canvas& canvas, QPointF nose, double size)
{
    const double x = nose.x();
    const double y = nose.y();
    const double s = size;
    QPainterPath tail;
    // All coordinates are fractions of size measured from the nose, which is the left tip. The
    // body reaches 0.92 size and the tail starts at 0.85, so they overlap, and the tail is drawn
    // first. At size 150 from (1080, 720), the tail tips end at (1267.5, 675) and (1267.5, 765).
    tail.moveTo(x + s * 0.85, y);
    tail.lineTo(x + s * 1.25, y - s * 0.3);
    tail.quadTo(x + s * 1.15, y, x + s * 1.25, y + s * 0.3);
    tail.closeSubpath();
    canvas.Shape(tail, kThinLine);
    QPainterPath body;
    body.moveTo(x, y);
    body.cubicTo(x + s * 0.25, y - s * 0.42, x + s * 0.7, y - s * 0.4, x + s * 0.92, y);
    body.cubicTo(x + s * 0.7, y + s * 0.4, x + s * 0.25, y + s * 0.42, x, y);
    body.closeSubpath();
    canvas.Shape(body, kThinLine);
    // Two 60-degree arcs lie on opposite sides of one circle at the middle of the body.
    canvas.Line(Arc(QPointF(x + s * 0.5, y), s * 0.3, 60, 60), kThinLine);
    canvas.Line(Arc(QPointF(x + s * 0.5, y), s * 0.3, 240, 60), kThinLine);
    canvas.Ink(Circle(QPointF(x + s * 0.2, y - s * 0.06), s * 0.05));
}

void DrawBigFish(Canvas& canvas)
{
    // The fish looks left; its tail fans out on the right.
    const QPainterPath tail =
        PathFrom("M 940 470 C 1000 400 1060 320 1120 280 C 1090 380 1090 560 1120 660 C 1060 620 1000 540 940 470 Z");
    // The tail root at (940, 470) lies inside the body, whose right tip is at (970, 470). The tail
    // and fins are drawn before the body.
    canvas.Shape(tail);
    canvas.Line(PathFrom("M 985 470 L 1085 360 M 990 470 L 1080 470 M 985 470 L 1085 580"), kThinLine);
    const QPainterPath topFin = PathFrom("M 480 300 C 520 170 650 150 760 190 C 720 220 700 260 700 310 Z");
    const QPainterPath bottomFin = PathFrom("M 560 640 C 590 720 650 750 720 745 C 700 720 690 680 700 630 Z");
    canvas.Shape(topFin);
    canvas.Line(PathFrom("M 540 290 C 560 240 590 210 640 190 M 620 300 C 640 260 670 230 710 210"), kThinLine);
    canvas.Shape(bottomFin);

    const QPainterPath body = PathFrom(
        "M 230 470 C 300 300 500 250 650 260 C 820 270 920 380 970 470 C 920 560 820 670 650 680 "
        "C 500 690 300 640 230 470 Z");
    canvas.Shape(body);
    // The stripes reach past the body's top and bottom; this clip trims them, and the scales, to
    // the body until the Unclip below.
    canvas.Clip(body);
    // Two stripes behind the head, then rows of scales.
    canvas.Line(PathFrom("M 420 250 C 380 380 380 560 420 700"));
    canvas.Line(PathFrom("M 470 250 C 430 380 430 560 470 700"));
    // Columns of half circles bulging towards the tail; neighbouring columns are shifted by half
    // a scale, so the arcs meet in the classic scalloped pattern.
    constexpr double kScale = 34;
    for (int column = 0; column < 10; ++column) {
        // Columns are 1.25 * 34 = 42.5 apart, from x 505 to 887.5, and odd columns start 34 lower.
        // For example, column 1 is at x 547.5 with rows from y 274 in steps of 68. The last rows
        // reach past the body and are clipped.
        const double x = 505 + column * kScale * 1.25;
        for (int row = 0; row < 8; ++row) {
            const double y = 240 + row * 2 * kScale + (column % 2) * kScale;
            canvas.Line(Arc(QPointF(x, y), kScale, 270, 180), kThinLine);
        }
    }
    canvas.Unclip();
    // The body outline is stroked again after the clipped stripes and scales.
    canvas.Line(body);
    // A side fin over the scales, the eye and a smile.
    canvas.Shape(PathFrom("M 520 490 C 560 450 640 450 660 480 C 640 520 600 560 540 560 C 560 530 550 510 520 490 Z"));
    canvas.Shape(Circle(QPointF(330, 430), 42));
    canvas.Ink(Circle(QPointF(320, 428), 20));
    // This circle's centre is 10 from the pupil's centre and its radius is 6, so it stays within
    // the pupil's radius of 20.
    canvas.Erase(Circle(QPointF(314, 420), 6));
    canvas.Line(PathFrom("M 255 500 C 280 525 310 525 330 510"));
}

}  // namespace

void DrawFish(Canvas& canvas)
{
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    // The sea floor, bubbles and little fish are all drawn before the big fish.
    DrawSeaFloor(canvas);
    DrawBubbles(canvas);
    DrawLittleFish(canvas, QPointF(1080, 720), 150);
    DrawLittleFish(canvas, QPointF(120, 640), 110);
    DrawBigFish(canvas);
    canvas.Unclip();
    canvas.Line(frame);
}

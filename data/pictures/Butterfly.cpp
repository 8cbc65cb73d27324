// A big smiling butterfly over a meadow with flowers, a sun and clouds.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

namespace {

// The vertical axis of the 1000-wide page. Wings and their details are built on the right side and
// mirrored about it.
constexpr double kMiddle = 500;

// Each wing pair is drawn before its thin-line details, so the details follow both outlines.
void DrawWingPair(Canvas& canvas, const QPainterPath& rightWing, const std::vector<QPainterPath>& rightDetails)
{
    canvas.Shape(MirroredX(rightWing, kMiddle));
    canvas.Shape(rightWing);
    for (const QPainterPath& detail : rightDetails) {
        canvas.Shape(MirroredX(detail, kMiddle), kThinLine);
        canvas.Shape(detail, kThinLine);
    }
}

void DrawMeadow(Canvas& canvas)
{
    canvas.Shape(
        PathFrom("M 0 1195 C 220 1130 420 1150 560 1185 C 720 1225 860 1170 1000 1140 L 1000 1414 L 0 1414 Z"));
    canvas.Line(PathFrom("M 0 1290 C 180 1250 330 1262 470 1292"), kThinLine);
    DrawStemmedFlower(canvas, QPointF(150, 1300), 200, 52, 6, -10);
    DrawStemmedFlower(canvas, QPointF(860, 1285), 230, 58, 8, 12);
    DrawStemmedFlower(canvas, QPointF(640, 1330), 150, 40, 5, 5);
    DrawGrassTuft(canvas, QPointF(330, 1345), 70);
    DrawGrassTuft(canvas, QPointF(470, 1220), 55);
    DrawGrassTuft(canvas, QPointF(760, 1360), 60);
}

void DrawSky(Canvas& canvas)
{
    DrawSun(canvas, QPointF(150, 150), 52, 10);
    canvas.Union(Cloud(640, 215, 260, 120, 3));
    canvas.Union(Cloud(330, 190, 160, 75, 2));
    DrawSparkle(canvas, QPointF(105, 430), 26);
    DrawSparkle(canvas, QPointF(90, 760), 22);
    DrawSparkle(canvas, QPointF(905, 790), 26);
    canvas.Shape(Heart(QPointF(120, 1010), 50), kThinLine);
    canvas.Shape(Heart(QPointF(885, 1000), 44), kThinLine);
}

void DrawButterflyBody(Canvas& canvas)
{
    // Antennae first, so the head covers their roots.
    canvas.Line(PathFrom("M 485 485 C 470 420 430 370 390 340"));
    canvas.Line(PathFrom("M 515 485 C 530 420 570 370 610 340"));
    canvas.Shape(Circle(QPointF(385, 335), 20), kThinLine);
    canvas.Shape(Circle(QPointF(615, 335), 20), kThinLine);

    // The ellipse centred at y 765 with radius 215 spans y 550 to 980, and it is 68 wide.
    const QPainterPath body = Ellipse(QPointF(kMiddle, 765), 34, 215);
    canvas.Shape(body);
    // Clipping to the body keeps the stripes inside it. Each arc runs from 240 to 300 degrees, the
    // lower part of its circle, so the stripes sag with their lowest points at y 620, 682, ...
    // 930.
    canvas.Clip(body);
    for (int i = 0; i < 6; ++i)
        canvas.Line(Arc(QPointF(kMiddle, 560.0 + 62 * i), 60, 240, 60), kThinLine);
    canvas.Unclip();
    // Drawn again after Unclip so that the outline is not trimmed by the clip.
    canvas.Line(body);

    const QPointF head(kMiddle, 515);
    canvas.Shape(Circle(head, 52));
    // The eyes sit 19 units either side of the middle, 10 above the head's centre.
    canvas.Ink(Circle(QPointF(481, 505), 7));
    canvas.Ink(Circle(QPointF(519, 505), 7));
    // Runs from 210 to 330 degrees, the lower part of a radius-24 circle, a smile whose lowest
    // point is at y 539.
    canvas.Line(Arc(QPointF(kMiddle, 515), 24, 210, 120), kThinLine);
}

}  // namespace

void DrawButterfly(Canvas& canvas)
{
    // Everything up to the final Unclip is clipped to the frame, and the frame outline is drawn
    // last over it.
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    DrawSky(canvas);
    DrawMeadow(canvas);

    // The lower wings go first, then the upper wings, with the body last, following the file's
    // rule that later shapes cover the roots of earlier ones.
    const QPainterPath lowerWing =
        PathFrom("M 512 720 C 640 705 790 755 815 880 C 840 1010 735 1095 650 1060 C 565 1025 528 905 512 770 Z");
    // The first detail is the wing itself shrunk to 0.58 about (690, 915), an inner outline that
    // follows the wing's edge.
    DrawWingPair(canvas, lowerWing,
                 {Scaled(lowerWing, QPointF(690, 915), 0.58), Heart(QPointF(700, 925), 72),
                  Circle(QPointF(585, 790), 22), Circle(QPointF(770, 1020), 16)});

    const QPainterPath upperWing =
        PathFrom("M 512 660 C 555 450 735 255 865 280 C 965 300 962 470 905 565 C 845 665 690 720 512 712 Z");
    // The upper wing uses the same scheme: an inner outline at 0.6 about (720, 515), plus spots.
    DrawWingPair(
        canvas, upperWing,
        {Scaled(upperWing, QPointF(720, 515), 0.6), Circle(QPointF(770, 450), 48), Circle(QPointF(650, 585), 26),
         Circle(QPointF(880, 395), 18), Circle(QPointF(585, 470), 20), Circle(QPointF(845, 600), 18)});

    DrawButterflyBody(canvas);
    canvas.Unclip();
    canvas.Line(frame);
}

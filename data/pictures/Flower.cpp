// A big smiling flower in a decorated pot, with a ladybird on a leaf, a bee, tulips and clouds.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

namespace {

// This is the centre of the flower head used by DrawHead. The stem in DrawFlower ends at y 600,
// inside the head's disc of radius 108, which reaches down to 628.
constexpr QPointF kHead(500, 520);

void DrawTulip(Canvas& canvas, QPointF foot, double height)
{
    const QPointF top(foot.x(), foot.y() - height);
    QPainterPath stem;
    stem.moveTo(foot);
    stem.quadTo(foot.x() - 15, foot.y() - height * 0.5, top.x(), top.y());
    canvas.Line(stem);
    canvas.Shape(Petal(QPointF(foot.x() - 4, foot.y() - 10), -65, height * 0.55, height * 0.2), kThinLine);
    // Three points at -70, -78 and -70, with dips at -40, form the petal tips along the cup's top.
    // The bowl curves down to 5 below the stem top, and the cup is drawn after the stem.
    const QPainterPath cup =
        PathAt(top, "M -48 -70 L -24 -40 L 0 -78 L 24 -40 L 48 -70 C 58 -20 30 5 0 5 C -30 5 -58 -20 -48 -70 Z");
    canvas.Shape(cup);
}

void DrawLadybird(Canvas& canvas, QPointF centre, double angleDeg)
{
    // Every part goes through this lambda, which turns it by angleDeg about the ladybird's centre,
    // so the head, shell, split line and spots rotate together.
    const auto turned = [&](const QPainterPath& path) { return Rotated(path, centre, angleDeg); };
    // The head circle sits 42 above the centre and is drawn before the shell.
    canvas.Shape(turned(Circle(QPointF(centre.x(), centre.y() - 42), 22)), kThinLine);
    const QPainterPath shell = turned(Ellipse(centre, 38, 46));
    canvas.Shape(shell, kThinLine);
    canvas.Line(turned(Polyline({QPointF(centre.x(), centre.y() - 46), QPointF(centre.x(), centre.y() + 46)})),
                kThinLine);
    // Spot offsets are taken from the unturned centre and then turned along with everything else.
    for (const QPointF spot : {QPointF(-18, -14), QPointF(18, -14), QPointF(-20, 18), QPointF(20, 18)})
        canvas.Shape(turned(Circle(centre + spot, 8)), kThinLine * 0.8);
}

void DrawBee(Canvas& canvas, QPointF centre)
{
    // The wings and the stinger, whose tip is 78 right of centre, are drawn before the body.
    canvas.Shape(Ellipse(QPointF(centre.x() - 12, centre.y() - 42), 26, 34), kThinLine);
    canvas.Shape(Ellipse(QPointF(centre.x() + 20, centre.y() - 40), 24, 32), kThinLine);
    canvas.Shape(Polygon({QPointF(centre.x() + 55, centre.y() - 6), QPointF(centre.x() + 78, centre.y()),
                          QPointF(centre.x() + 55, centre.y() + 8)}),
                 kThinLine);
    const QPainterPath body = Ellipse(centre, 60, 38);
    canvas.Shape(body);
    // The two stripes are 80 tall, and this clip trims them to the body until the Unclip; the body
    // outline is then stroked again.
    canvas.Clip(body);
    for (const double dx : {-8.0, 22.0})
        canvas.Shape(Rect(centre.x() + dx, centre.y() - 40, 16, 80), kThinLine);
    canvas.Unclip();
    canvas.Line(body);
    canvas.Ink(Circle(QPointF(centre.x() - 36, centre.y() - 8), 5.5));
    canvas.Line(Arc(QPointF(centre.x() - 38, centre.y() + 6), 12, 200, 120), kThinLine * 0.8);
    // A dashed flight trail starts 90 right of and 20 below the bee's centre and loops downward.
    QPainterPath trail;
    trail.moveTo(centre.x() + 90, centre.y() + 20);
    trail.cubicTo(centre.x() + 150, centre.y() + 60, centre.x() + 120, centre.y() + 130, centre.x() + 80,
                  centre.y() + 100);
    canvas.Dashed(trail);
}

void DrawLittleButterfly(Canvas& canvas, QPointF centre, double angleDeg)
{
    // Each wing is first tilted about its own centre, by side * 30 for the lower wing and side *
    // -25 for the upper. Only then is it turned with the whole butterfly by angleDeg about centre.
    // The order matters, because the second rotation also moves the wing's own centre.
    const auto turned = [&](const QPainterPath& path) { return Rotated(path, centre, angleDeg); };
    const double x = centre.x();
    const double y = centre.y();
    canvas.Line(turned(PathAt(centre, "M -4 -40 Q -10 -70 -30 -80 M 4 -40 Q 10 -70 30 -80")), kThinLine);
    // side is -1 for the left wings and 1 for the right, mirroring the offsets and the tilts.
    for (const double side : {-1.0, 1.0}) {
        canvas.Shape(
            turned(Rotated(Ellipse(QPointF(x + side * 36, y + 22), 28, 22), QPointF(x + side * 36, y + 22), side * 30)),
            kThinLine);
        canvas.Shape(turned(Rotated(Ellipse(QPointF(x + side * 44, y - 14), 40, 30), QPointF(x + side * 44, y - 14),
                                    side * -25)),
                     kThinLine);
        canvas.Shape(turned(Circle(QPointF(x + side * 48, y - 16), 12)), kThinLine * 0.8);
    }
    // The body is drawn after all the wings.
    canvas.Shape(turned(Ellipse(centre, 10, 44)), kThinLine);
}

void DrawPot(Canvas& canvas)
{
    // The pot narrows from 345..655 at y 1090 to 385..615 at y 1330.
    const QPainterPath pot = PathFrom("M 345 1090 L 655 1090 L 615 1330 L 385 1330 Z");
    canvas.Shape(pot);
    // The zigzag and the wave run from 300 to 700, wider than the pot, so this clip trims them.
    // The pot is outlined again after the Unclip.
    canvas.Clip(pot);
    canvas.Line(ZigZag(300, 700, 1200, 10, 30), kThinLine);
    canvas.Line(Wave(300, 700, 1275, 6, 12), kThinLine);
    canvas.Unclip();
    canvas.Line(pot);
    for (const double x : {420.0, 500.0, 580.0})
        canvas.Shape(Heart(QPointF(x, 1142), 34), kThinLine);
    // The rim spans 320..680 and y 1030..1098, overlapping the pot's top edge at 1090. It is drawn
    // after the hearts.
    canvas.Shape(Rect(320, 1030, 360, 68, 14));
}

void DrawHead(Canvas& canvas)
{
    // The 14 outer petals are 360 / 14 ≈ 25.7 degrees apart.
    for (int i = 0; i < 14; ++i)
        canvas.Shape(RoundPetal(kHead, 360.0 / 14 * i, 235, 96));
    // The inner ring is offset by half a step, about 12.9 degrees, so its petals fall between the
    // outer ones.
    for (int i = 0; i < 14; ++i)
        canvas.Shape(RoundPetal(kHead, 360.0 / 14 * (i + 0.5), 165, 66), kThinLine);
    // The disc is drawn after both petal rings and is centred on kHead, their shared base point.
    canvas.Shape(Circle(kHead, 108));
    canvas.Line(Circle(kHead, 88), kThinLine);
    canvas.Ink(Circle(QPointF(kHead.x() - 32, kHead.y() - 22), 11));
    canvas.Ink(Circle(QPointF(kHead.x() + 32, kHead.y() - 22), 11));
    canvas.Line(Arc(QPointF(kHead.x(), kHead.y() + 2), 40, 205, 130));
    canvas.Shape(Circle(QPointF(kHead.x() - 55, kHead.y() + 18), 11), kThinLine * 0.8);
    canvas.Shape(Circle(QPointF(kHead.x() + 55, kHead.y() + 18), 11), kThinLine * 0.8);
}

}  // namespace

void DrawFlower(Canvas& canvas)
{
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    canvas.Union(Cloud(80, 170, 220, 95, 3));
    canvas.Union(Cloud(740, 140, 190, 80, 2));
    canvas.Shape(
        PathFrom("M 0 1300 C 200 1280 350 1290 500 1300 C 650 1310 800 1280 1000 1290 L 1000 1414 L 0 1414 Z"));
    DrawTulip(canvas, QPointF(170, 1360), 260);
    DrawTulip(canvas, QPointF(840, 1360), 300);
    DrawGrassTuft(canvas, QPointF(270, 1365), 55);
    DrawGrassTuft(canvas, QPointF(720, 1370), 55);

    // The stem runs from y 1040, below the pot rim's top at 1030, up to 600 inside the head. Both
    // the pot and the head are drawn later.
    canvas.Shape(PathFrom("M 488 1040 C 458 900 518 760 488 600 L 512 600 C 542 760 482 900 512 1040 Z"));
    const QPainterPath leftLeaf = Petal(QPointF(490, 900), -150, 240, 110);
    const QPainterPath rightLeaf = Petal(QPointF(505, 820), -28, 230, 105);
    canvas.Shape(leftLeaf);
    // Each vein starts at its leaf's base point, (490, 900) for the left leaf and (505, 820) for
    // the right.
    canvas.Line(PathFrom("M 490 900 C 420 870 360 850 285 780"), kThinLine);
    canvas.Shape(rightLeaf);
    canvas.Line(PathFrom("M 505 820 C 570 790 630 760 708 712"), kThinLine);
    DrawLadybird(canvas, QPointF(340, 840), -60);

    // The pot and the head come after the stem and leaves; the bee, butterflies and sparkles come
    // after the head.
    DrawPot(canvas);
    DrawHead(canvas);
    DrawBee(canvas, QPointF(810, 330));
    DrawLittleButterfly(canvas, QPointF(160, 700), -15);
    DrawLittleButterfly(canvas, QPointF(850, 880), 20);
    DrawSparkle(canvas, QPointF(150, 420), 24);
    DrawSparkle(canvas, QPointF(880, 620), 22);
    DrawSparkle(canvas, QPointF(250, 1000), 20);
    canvas.Shape(Heart(QPointF(720, 1000), 44), kThinLine);
    canvas.Unclip();
    canvas.Line(frame);
}

// A fairy-tale castle at night: towers with pointed roofs and flags, a gate with its portcullis,
// a drawbridge over the moat, bushes, stars and a smiling moon.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

#include <tuple>

namespace {

// A wall from the ground up to a top edge with merlons, as one closed outline.
QPainterPath CrenellatedWall(double left, double right, double top, double ground, int merlons, double toothHeight)
{
    // The outline climbs the left side, runs along the toothed top from left to right, then drops
    // down the right side; closeSubpath adds the ground edge.
    QPainterPath wall;
    wall.moveTo(left, ground);
    wall.lineTo(left, top - toothHeight);
    // The top is cut into 2 * merlons - 1 equal spans, with merlons and gaps alternating and a
    // merlon at each end. For 320..680 with 5 merlons, each span is 360 / 9 = 40 wide.
    const double step = (right - left) / (2 * merlons - 1);
    for (int i = 0; i < 2 * merlons - 1; ++i) {
        const double x = left + (i + 1) * step;
        // Even spans are merlons and run along the raised edge at top - toothHeight; odd spans are
        // gaps and run along top.
        const bool merlon = i % 2 == 0;
        wall.lineTo(x, merlon ? top - toothHeight : top);
        // After every span but the last, the edge steps up or down for the next one, so the final
        // merlon ends level at (right, top - toothHeight) before the drop to the ground. With
        // merlons of 1 the single span is flat.
        if (i < 2 * merlons - 2)
            wall.lineTo(x, merlon ? top : top - toothHeight);
    }
    wall.lineTo(right, ground);
    wall.closeSubpath();
    return wall;
}

QPainterPath ArchedOpening(double centreX, double top, double width, double height)
{
    // The curve is a half circle as wide as the opening, so the straight sides rise from the
    // bottom to top + r. For the gate (500, 910, 170, 220), r = 85: the sides run from y 1130 up
    // to 995, the peak is at 910, and x spans 415..585.
    const double r = width / 2;
    QPainterPath opening;
    opening.moveTo(centreX - r, top + height);
    opening.lineTo(centreX - r, top + r);
    // A sweep of -180 from 180 degrees on the width-sized square runs clockwise on screen, from
    // the left end over the peak at y = top to the right end.
    opening.arcTo(QRectF(centreX - r, top, width, width), 180, -180);
    opening.lineTo(centreX + r, top + height);
    opening.closeSubpath();
    return opening;
}

void DrawFlag(Canvas& canvas, QPointF poleFoot, double poleHeight, double flagWidth)
{
    const QPointF top(poleFoot.x(), poleFoot.y() - poleHeight);
    QPainterPath pole;
    pole.moveTo(poleFoot);
    pole.lineTo(top);
    canvas.Line(pole);
    QPainterPath flag;
    flag.moveTo(top);
    // The upper edge is an S-wave 18 units either side of the pole top. The fly end has a notch in
    // to 0.78 of flagWidth at 30 below. The lower edge waves back to the pole 60 below, so the
    // flag is 60 deep whatever flagWidth is.
    flag.cubicTo(top.x() + flagWidth * 0.35, top.y() - 18, top.x() + flagWidth * 0.65, top.y() + 18,
                 top.x() + flagWidth, top.y());
    flag.lineTo(top.x() + flagWidth * 0.78, top.y() + 30);
    flag.lineTo(top.x() + flagWidth, top.y() + 60);
    flag.cubicTo(top.x() + flagWidth * 0.65, top.y() + 78, top.x() + flagWidth * 0.35, top.y() + 42, top.x(),
                 top.y() + 60);
    // Closing runs back up the pole to its top.
    flag.closeSubpath();
    canvas.Shape(flag, kThinLine);
}

void DrawTower(Canvas& canvas, double left, double right, double top, double ground, double roofHeight)
{
    const double middle = (left + right) / 2;
    // The roof eaves and the band under them reach 24 units past each wall.
    const double overhang = 24;
    canvas.Shape(Polygon({QPointF(left, ground), QPointF(left, top), QPointF(right, top), QPointF(right, ground)}));
    // The pole foot is 10 below the roof apex at top - roofHeight, and the flag is drawn before
    // the roof. For a side tower 140..320 with top 560 and roof 230, the apex is (230, 330) and
    // the pole runs from 340 up to 250.
    DrawFlag(canvas, QPointF(middle, top - roofHeight + 10), 90, 80);
    QPainterPath roof;
    roof.moveTo(left - overhang, top);
    // Each half is a quadratic curve with its control point 20 from the middle and at 0.45 of the
    // roof height, so the spire narrows quickly towards the apex.
    roof.quadTo(middle - 20, top - roofHeight * 0.45, middle, top - roofHeight);
    roof.quadTo(middle + 20, top - roofHeight * 0.45, right + overhang, top);
    roof.closeSubpath();
    canvas.Shape(roof);
    // A 26-high band across the full eave width lies along the roof's base edge at y = top.
    canvas.Shape(Rect(left - overhang, top, right - left + 2 * overhang, 26, 8), kThinLine);
}

void DrawBricks(Canvas& canvas, std::initializer_list<QPointF> corners)
{
    // Each point gives the x and y of one 58 by 28 brick.
    for (const QPointF corner : corners)
        canvas.Shape(Rect(corner.x(), corner.y(), 58, 28, 4), kThinLine);
}

void DrawNightSky(Canvas& canvas)
{
    const QPointF moon(885, 165);
    const double r = 78;
    // The eye and the smile are placed as fractions of r from the moon's centre; for example, the
    // eye is at (885 - 48.4, 165 - 21.8).
    canvas.Shape(Crescent(moon, r, -10));
    canvas.Ink(Circle(QPointF(moon.x() - r * 0.62, moon.y() - r * 0.28), 7));
    canvas.Line(Arc(QPointF(moon.x() - r * 0.6, moon.y() + r * 0.02), r * 0.2, 200, 110), kThinLine);
    // Each tuple holds x, y and the outer size; the inner radius is 0.45 of that size.
    for (const auto& [x, y, size] : {std::tuple{150.0, 160.0, 38.0},
                                     {330.0, 110.0, 26.0},
                                     {640.0, 120.0, 30.0},
                                     {110.0, 420.0, 28.0},
                                     {905.0, 430.0, 26.0},
                                     {640.0, 330.0, 22.0}})
        canvas.Shape(Star(QPointF(x, y), size, size * 0.45, 5), kThinLine);
    DrawSparkle(canvas, QPointF(440, 230), 20);
    DrawSparkle(canvas, QPointF(250, 300), 16);
    DrawSparkle(canvas, QPointF(920, 300), 18);
}

}  // namespace

void DrawCastle(Canvas& canvas)
{
    // Everything between this Clip and the last Unclip is clipped to the frame, and the frame is
    // outlined only after that.
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    DrawNightSky(canvas);
    canvas.Shape(
        PathFrom("M 0 1120 C 200 1060 350 1080 500 1090 C 650 1080 800 1060 1000 1110 L 1000 1414 L 0 1414 Z"));

    // The tall middle tower stands behind the keep.
    DrawTower(canvas, 430, 570, 470, 800, 250);
    // The window's centre x of 500 is the middle of the 430..570 tower.
    canvas.Shape(ArchedOpening(500, 520, 50, 80), kThinLine);

    // Side towers, then the keep between them.
    DrawTower(canvas, 140, 320, 560, 1130, 230);
    DrawTower(canvas, 680, 860, 560, 1130, 230);
    // The wall runs exactly between the side towers' inner walls at 320 and 680. Its merlon tops
    // are at 690 - 44 = 646.
    canvas.Shape(CrenellatedWall(320, 680, 690, 1130, 5, 44));
    // The tower windows sit on the tower centres, (140 + 320) / 2 = 230 and (680 + 860) / 2 = 770.
    canvas.Shape(ArchedOpening(230, 640, 60, 100), kThinLine);
    canvas.Shape(ArchedOpening(770, 640, 60, 100), kThinLine);
    canvas.Shape(ArchedOpening(230, 840, 60, 100), kThinLine);
    canvas.Shape(ArchedOpening(770, 840, 60, 100), kThinLine);
    canvas.Shape(ArchedOpening(400, 760, 56, 90), kThinLine);
    canvas.Shape(ArchedOpening(600, 760, 56, 90), kThinLine);
    canvas.Shape(Heart(QPointF(500, 780), 60), kThinLine);
    DrawBricks(canvas, {QPointF(160, 1000), QPointF(250, 1040), QPointF(740, 990), QPointF(780, 1050),
                        QPointF(345, 900), QPointF(600, 880), QPointF(170, 740), QPointF(790, 740)});

    // The gate with its portcullis.
    const QPainterPath gate = ArchedOpening(500, 910, 170, 220);
    // The gate path is used three times: as a shape, as a clip region and as a final outline.
    canvas.Shape(gate);
    // The portcullis bars run from 900 to 1130, past the arch peak at 910, and this clip trims
    // them to the opening. The next Unclip matches this clip, and the last Unclip matches the
    // frame's.
    canvas.Clip(gate);
    canvas.Line(
        PathFrom(
            "M 450 900 L 450 1130 M 500 900 L 500 1130 M 550 900 L 550 1130 M 400 980 L 600 980 M 400 1050 L 600 1050"),
        kThinLine);
    canvas.Unclip();
    // The gate outline is stroked again after its bars.
    canvas.Line(gate);

    // The drawbridge over the moat, and bushes either side.
    canvas.Shape(Polygon({QPointF(415, 1130), QPointF(585, 1130), QPointF(640, 1374), QPointF(360, 1374)}));
    // The bridge's top edge is the gate foot, 415..585 at y 1130, widening to 360..640 at 1374.
    // Each plank line ends on the slanted sides; for example, at y 1200 the left side is at 415 -
    // 55 * 70 / 244 ≈ 399.
    canvas.Line(PathFrom("M 398 1200 L 602 1200 M 382 1270 L 618 1270 M 368 1335 L 632 1335"), kThinLine);
    // The water lines leave a gap from 340 to 660 where the bridge stands.
    canvas.Line(Wave(40, 340, 1250, 4, 14), kThinLine);
    canvas.Line(Wave(660, 960, 1250, 4, 14), kThinLine);
    canvas.Line(Wave(80, 320, 1320, 3, 14), kThinLine);
    canvas.Line(Wave(680, 920, 1320, 3, 14), kThinLine);
    // The two bushes are mirror images about x 500, and each is three circles passed together to
    // one Union call.
    canvas.Union({Circle(QPointF(110, 1140), 60), Circle(QPointF(180, 1120), 70), Circle(QPointF(255, 1150), 50)});
    canvas.Union({Circle(QPointF(890, 1140), 60), Circle(QPointF(820, 1120), 70), Circle(QPointF(745, 1150), 50)});
    canvas.Unclip();
    canvas.Line(frame);
}

// A rocket blasting off among stars, a ringed planet, a cratered moon and a comet.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

#include <tuple>
#include <utility>

namespace {

// The rocket's vertical axis, half of the page's short side: the fins are mirrored about it and
// the portholes are centred on it.
constexpr double kMiddle = 500;

void DrawSpace(Canvas& canvas)
{
    // A ringed planet: the whole ring, the planet over it, then the front half of the ring again.
    const QPointF planet(195, 265);
    // The ring, its hole, the planet's bands and the front-half mask are all turned by these
    // degrees about the planet's centre, so they stay lined up.
    constexpr double kTilt = -18;
    QPainterPath ring = Rotated(Ellipse(planet, 150, 42), planet, kTilt);
    ring.addPath(Rotated(Ellipse(planet, 108, 22), planet, kTilt));  // the hole, by the odd-even rule
    canvas.Shape(ring);
    const QPainterPath ball = Circle(planet, 88);
    canvas.Shape(ball);
    // The bands run from x 90 to 300, past the ball's edges at 107 and 283, so clipping to the
    // ball ends them exactly at its outline.
    canvas.Clip(ball);
    canvas.Line(Rotated(PathFrom("M 90 205 C 150 190 240 190 300 205"), planet, kTilt), kThinLine);
    canvas.Line(Rotated(PathFrom("M 90 330 C 150 345 240 345 300 330"), planet, kTilt), kThinLine);
    canvas.Unclip();
    QPainterPath front;
    // A 400 by 200 box starting at the planet's centre line spans x -5 to 395, wider than the
    // ring's 150 either side. Turned by the tilt, it covers the ring's near half, so redrawing the
    // ring inside it lays that half over the planet.
    front.addRect(planet.x() - 200, planet.y(), 400, 200);
    canvas.Clip(Rotated(front, planet, kTilt));
    canvas.Shape(ring);
    canvas.Unclip();

    // The craters have radii 20, 15 and 10 and lie wholly inside the moon: the first is 39 from
    // its centre, which makes 59 with its radius, under 80.
    const QPainterPath moon = Circle(QPointF(830, 200), 80);
    canvas.Shape(moon);
    canvas.Shape(Circle(QPointF(800, 175), 20), kThinLine);
    canvas.Shape(Circle(QPointF(855, 230), 15), kThinLine);
    canvas.Shape(Circle(QPointF(860, 160), 10), kThinLine);

    // A comet with its tail.
    canvas.Shape(PathFrom("M 805 590 C 840 560 900 530 950 515 C 905 545 880 575 870 600 C 900 590 930 585 955 590 "
                          "C 900 610 850 630 820 640 Z"),
                 kThinLine);
    // The head comes after the tail. The tail starts at (805, 590), about 30 from this centre and
    // within the radius of 32, so it seems to come out from behind the head.
    canvas.Shape(Circle(QPointF(800, 620), 32));

    // The stars have five points and an inner radius 0.45 of the outer, so the size-36 star has
    // notches at 16.2.
    for (const auto& [x, y, size] : {std::tuple{470.0, 120.0, 34.0},
                                     {130.0, 520.0, 30.0},
                                     {330.0, 440.0, 22.0},
                                     {650.0, 360.0, 26.0},
                                     {900.0, 400.0, 24.0},
                                     {150.0, 800.0, 36.0},
                                     {880.0, 860.0, 32.0},
                                     {170.0, 1120.0, 26.0},
                                     {860.0, 1130.0, 30.0},
                                     {600.0, 130.0, 18.0}})
        canvas.Shape(Star(QPointF(x, y), size, size * 0.45, 5), kThinLine);
    for (const auto& [x, y] :
         {std::pair{330.0, 120.0}, {90.0, 680.0}, {920.0, 700.0}, {260.0, 960.0}, {740.0, 1010.0}, {700.0, 470.0}})
        DrawSparkle(canvas, QPointF(x, y), 18);
    canvas.Shape(Circle(QPointF(260, 640), 30), kThinLine);
    canvas.Shape(Circle(QPointF(740, 770), 24), kThinLine);
}

// Both flames are symmetric about x 500. Their tops at y 1040 are later covered by the nozzle,
// which reaches down to 1045.
void DrawFlames(Canvas& canvas)
{
    canvas.Shape(
        PathFrom("M 420 1040 C 400 1120 380 1170 410 1230 C 425 1200 440 1190 450 1210 C 460 1260 480 1300 500 1330 "
                 "C 520 1300 540 1260 550 1210 C 560 1190 575 1200 590 1230 C 620 1170 600 1120 580 1040 Z"));
    canvas.Shape(
        PathFrom("M 455 1040 C 445 1100 450 1160 475 1210 C 482 1190 490 1185 500 1240 C 510 1185 518 1190 525 1210 "
                 "C 550 1160 555 1100 545 1040 Z"),
        kThinLine);
}

void DrawRocketShip(Canvas& canvas)
{
    // The fins go down before the body, so the body's outline lies over their inner edges.
    const QPainterPath leftFin = PathFrom("M 370 760 C 290 800 250 880 240 1060 C 280 1010 330 990 370 985 Z");
    canvas.Shape(leftFin);
    canvas.Shape(MirroredX(leftFin, kMiddle));

    const QPainterPath body =
        PathFrom("M 500 220 C 610 310 650 470 640 650 L 630 1000 L 370 1000 L 360 650 C 350 470 390 310 500 220 Z");
    canvas.Shape(body);
    // The nose line and the band run from x 340 to 660, wider than the body, so the clip trims
    // them at its sides. The body's outline is drawn again afterwards over their cut ends.
    canvas.Clip(body);
    canvas.Line(PathFrom("M 340 420 C 420 450 580 450 660 420"));  // the nose cone
    canvas.Shape(PathFrom("M 340 870 C 420 890 580 890 660 870 L 660 930 C 580 950 420 950 340 930 Z"), kThinLine);
    canvas.Unclip();
    canvas.Line(body);
    for (const double x : {400.0, 450.0, 500.0, 550.0, 600.0})
        canvas.Shape(Circle(QPointF(x, 910), 9), kThinLine);

    // Portholes, the big one with a shine.
    canvas.Shape(Circle(QPointF(kMiddle, 580), 78));
    canvas.Shape(Circle(QPointF(kMiddle, 580), 56));
    canvas.Line(Arc(QPointF(kMiddle, 580), 38, 100, 70), kThinLine);
    canvas.Shape(Circle(QPointF(kMiddle, 770), 42));
    canvas.Shape(Circle(QPointF(kMiddle, 770), 26), kThinLine);
    canvas.Shape(Circle(QPointF(kMiddle, 330), 18), kThinLine);

    // The nozzle starts at y 995, above the body's bottom at 1000, so no gap shows between them.
    canvas.Shape(Polygon({QPointF(400, 995), QPointF(600, 995), QPointF(575, 1045), QPointF(425, 1045)}));  // nozzle
    // Drawn last, this fin reaches from y 900 to 1075 and lies over the band, the nozzle and the
    // flames.
    canvas.Shape(Rect(482, 900, 36, 175, 18));                                                              // front fin
}

}  // namespace

// The layers go back to front: space, smoke, flames, ship. Everything is clipped to the frame so
// any shape running past its edges is cut there, and the frame's outline is drawn after unclipping
// so it stays whole.
void DrawRocket(Canvas& canvas)
{
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    DrawSpace(canvas);
    // Puffs of smoke where the flames meet the ground.
    canvas.Union({Circle(QPointF(200, 1330), 90), Circle(QPointF(330, 1290), 80), Circle(QPointF(440, 1340), 70),
                  Circle(QPointF(560, 1340), 70), Circle(QPointF(670, 1290), 80), Circle(QPointF(800, 1330), 90),
                  Circle(QPointF(90, 1370), 70), Circle(QPointF(910, 1370), 70)});
    DrawFlames(canvas);
    DrawRocketShip(canvas);
    canvas.Unclip();
    canvas.Line(frame);
}

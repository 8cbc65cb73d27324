// A cosy house with a smoking chimney, a tree, a fence, flowers, a sun and clouds.
#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Common.h"
#include "data/pictures/Pictures.h"

#include <tuple>

namespace {

void DrawWindow(Canvas& canvas, double left, double top, double width, double height)
{
    // The sill is 12 wider on each side and hangs from the window's bottom edge. It is drawn
    // before the window.
    canvas.Shape(Rect(left - 12, top + height, width + 24, 22, 6), kThinLine);  // sill
    canvas.Shape(Rect(left, top, width, height, 6));
    const double middleX = left + width / 2;
    const double middleY = top + height / 2;
    QPainterPath bars;
    // Both bars cross at the window's middle and are built as one path with two strokes.
    bars.moveTo(middleX, top);
    bars.lineTo(middleX, top + height);
    bars.moveTo(left, middleY);
    bars.lineTo(left + width, middleY);
    canvas.Line(bars, kThinLine);
}

void DrawTree(Canvas& canvas)
{
    // The trunk's top at y 560 lies within the crown circles, which are drawn next as one Union.
    canvas.Shape(PathFrom("M 215 840 C 232 760 235 660 228 560 L 282 560 C 275 660 280 760 300 840 Z"));
    canvas.Shape(Ellipse(QPointF(258, 700), 14, 22), kThinLine);  // a knot hole
    canvas.Union({Circle(QPointF(255, 430), 125), Circle(QPointF(165, 500), 85), Circle(QPointF(345, 500), 85),
                  Circle(QPointF(200, 380), 80), Circle(QPointF(315, 375), 80), Circle(QPointF(255, 560), 70)});
    // Apples.
    for (const QPointF apple : {QPointF(210, 450), QPointF(300, 420), QPointF(250, 520), QPointF(340, 520),
                                QPointF(170, 530), QPointF(255, 340)})
        canvas.Shape(Circle(apple, 20), kThinLine);
}

void DrawFence(Canvas& canvas)
{
    // The rails span 1000..1370. The six pickets start at x 1015 + 62 * i, so the last one ends at
    // 1363, inside the rails' right end.
    canvas.Shape(Rect(1000, 745, 370, 24, 4), kThinLine);
    canvas.Shape(Rect(1000, 805, 370, 24, 4), kThinLine);
    for (int i = 0; i < 6; ++i) {
        const double x = 1015 + i * 62;
        // Each picket is 38 wide, with its point 19 across at y 690.
        canvas.Shape(Polygon({QPointF(x, 870), QPointF(x, 715), QPointF(x + 19, 690), QPointF(x + 38, 715),
                              QPointF(x + 38, 870)}),
                     kThinLine);
    }
}

void DrawHouseItself(Canvas& canvas)
{
    // At x 870 the roof's right slope is at y ≈ 339, above the chimney's bottom at 350. The
    // chimney is drawn before the roof polygon, so its foot falls within the roof outline.
    canvas.Shape(Rect(870, 200, 70, 150));               // chimney
    canvas.Shape(Rect(858, 185, 94, 30, 6), kThinLine);  // its top
    canvas.Union(Cloud(880, 160, 120, 55, 2), kThinLine);
    canvas.Union(Cloud(930, 95, 90, 45, 2), kThinLine);

    canvas.Shape(Rect(470, 440, 480, 420));  // walls
    // The eaves at y 460 run from 420 to 1000, 50 past each wall, and cover the top 20 units of
    // the walls.
    canvas.Shape(Polygon({QPointF(420, 460), QPointF(710, 190), QPointF(1000, 460)}));
    canvas.Shape(Circle(QPointF(710, 350), 48), kThinLine);  // attic window
    // The cross spans the attic window's diameter, 710 ± 48 in both directions.
    canvas.Line(PathFrom("M 662 350 L 758 350 M 710 302 L 710 398"), kThinLine);

    // The door with its round top, knob and step.
    canvas.Shape(PathFrom("M 640 860 L 640 660 C 640 600 780 600 780 660 L 780 860 Z"));
    canvas.Shape(Circle(QPointF(710, 670), 26), kThinLine);
    canvas.Ink(Circle(QPointF(758, 770), 8));
    canvas.Shape(Rect(620, 855, 180, 26, 6), kThinLine);

    DrawWindow(canvas, 510, 520, 100, 110);
    DrawWindow(canvas, 815, 520, 100, 110);
    // Flower boxes under the windows.
    for (const double x : {500.0, 805.0}) {
        // Each box is 120 wide, at x 500 or 805, and is centred under its window (510..610 or
        // 815..915). The blossoms have radius 28, sit at y 652 and reach below the box top at 672;
        // the box is drawn after them.
        DrawBlossom(canvas, QPointF(x + 32, 652), 28, 5, 10);
        DrawBlossom(canvas, QPointF(x + 88, 652), 28, 5, -10);
        canvas.Shape(Rect(x, 672, 120, 36, 6), kThinLine);
    }
}

}  // namespace

void DrawHouse(Canvas& canvas)
{
    const QPainterPath frame = canvas.Frame();
    canvas.Clip(frame);
    DrawSun(canvas, QPointF(1230, 190), 70, 12);
    canvas.Union(Cloud(90, 190, 230, 100, 3));
    canvas.Union(Cloud(470, 150, 170, 75, 2));
    // Two birds.
    canvas.Line(PathFrom("M 700 90 Q 725 65 750 92 Q 775 65 800 90"), kThinLine);
    canvas.Line(PathFrom("M 360 260 Q 380 240 400 262 Q 420 240 440 260"), kThinLine);
    canvas.Shape(PathFrom("M 0 830 C 250 800 480 850 700 850 C 940 850 1150 800 1414 820 L 1414 1000 L 0 1000 Z"));
    DrawTree(canvas);
    DrawFence(canvas);
    DrawHouseItself(canvas);
    // A path to the door, flowers and grass in front.
    canvas.Shape(PathFrom("M 640 880 L 780 880 C 800 930 840 970 880 1000 L 520 1000 C 580 960 620 930 640 880 Z"));
    // Each tuple holds x, stem height, blossom radius and petal count, and every flower stands at
    // y 965 with no lean. The garden path before them starts at the door step's width, 640..780 at
    // y 880, and widens to 520..880 at the bottom.
    for (const auto& [x, h, r, n] : {std::tuple{100.0, 110.0, 34.0, 6},
                                     {430.0, 95.0, 30.0, 5},
                                     {1000.0, 100.0, 32.0, 7},
                                     {1150.0, 120.0, 36.0, 6},
                                     {1300.0, 95.0, 30.0, 5}})
        DrawStemmedFlower(canvas, QPointF(x, 965), h, r, n, 0);
    DrawGrassTuft(canvas, QPointF(340, 960), 45);
    DrawGrassTuft(canvas, QPointF(930, 975), 45);
    canvas.Unclip();
    canvas.Line(frame);
}

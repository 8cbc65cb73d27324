#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Pictures.h"

void DrawFlower(Canvas& canvas)
{
    canvas.Line(canvas.Frame());
}

#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Pictures.h"

void DrawRocket(Canvas& canvas)
{
    canvas.Line(canvas.Frame());
}

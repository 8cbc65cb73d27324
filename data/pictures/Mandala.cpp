#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Pictures.h"

void DrawMandala(Canvas& canvas)
{
    canvas.Line(canvas.Frame());
}

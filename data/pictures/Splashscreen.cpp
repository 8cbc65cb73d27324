#include "data/Canvas.h"
#include "data/Shapes.h"
#include "data/pictures/Pictures.h"

void DrawSplashscreen(Canvas& canvas)
{
    canvas.Line(canvas.Frame());
}

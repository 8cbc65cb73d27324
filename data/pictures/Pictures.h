// The drawing routines of the sample collection, one per page and one file each. Each draws black
// outlines on a white page in logical units (short side 1000) and knows nothing of pixels or files.
#pragma once

class Canvas;

void DrawSplashscreen(Canvas& canvas);
void DrawButterfly(Canvas& canvas);
void DrawCastle(Canvas& canvas);
void DrawFish(Canvas& canvas);
void DrawFlower(Canvas& canvas);
void DrawHouse(Canvas& canvas);
void DrawMandala(Canvas& canvas);
void DrawPatchwork(Canvas& canvas);
void DrawRocket(Canvas& canvas);

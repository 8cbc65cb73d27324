// Small motifs that several pages share: a daisy on a stem, a sun with rays, grass tufts.
// Drawn in logical units on a Canvas; each page places them itself.
#pragma once

#include <QPointF>

class Canvas;

// A flower head of round petals around a disc.
void DrawBlossom(Canvas& canvas, QPointF centre, double radius, int petals, double angleDeg = 0);
// A blossom on a curved stem with two leaves, standing on ground at the stem's foot.
void DrawStemmedFlower(Canvas& canvas, QPointF foot, double height, double radius, int petals, double lean = 0);
// A round sun with a smiling face and straight rays.
void DrawSun(Canvas& canvas, QPointF centre, double radius, int rays);
// A few blades of grass growing from a point.
void DrawGrassTuft(Canvas& canvas, QPointF foot, double height);
// Little sparkle: a four-pointed star.
void DrawSparkle(Canvas& canvas, QPointF centre, double radius);

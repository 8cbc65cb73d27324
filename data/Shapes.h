// Outline builders for the colouring pages: circles, stars, petals, hearts, clouds and free curves
// written as short path strings, all in the page's logical coordinates (the short side is 1000).
// They only build paths; Canvas draws them.
#pragma once

#include <QPainterPath>
#include <QPointF>

#include <initializer_list>
#include <string_view>
#include <vector>

// Builds a path from absolute SVG-style commands: "M x y", "L x y", "Q cx cy x y",
// "C c1x c1y c2x c2y x y" and "Z". Throws std::invalid_argument on anything else.
QPainterPath PathFrom(std::string_view commands);

// The same, written around the origin and moved to origin.
QPainterPath PathAt(QPointF origin, std::string_view commands);

QPainterPath Circle(QPointF centre, double radius);
QPainterPath Ellipse(QPointF centre, double radiusX, double radiusY);
QPainterPath Rect(double left, double top, double width, double height, double cornerRadius = 0);
QPainterPath Polygon(std::initializer_list<QPointF> corners);
QPainterPath Polyline(std::initializer_list<QPointF> points);  // open

// A star with the given number of points; the first point looks in the direction angleDeg
// (0 = right, -90 = up).
QPainterPath Star(QPointF centre, double outerRadius, double innerRadius, int points, double angleDeg = -90);

// A pointed petal (two arcs meeting at both ends) from base in direction angleDeg.
QPainterPath Petal(QPointF base, double angleDeg, double length, double width);

// A rounded petal: pointed at the base, round at the far end.
QPainterPath RoundPetal(QPointF base, double angleDeg, double length, double width);

// A heart whose bounding box is about size wide and size high, centred on centre.
QPainterPath Heart(QPointF centre, double size);

// A cloud with a flat bottom at y = bottom and round bumps above, width wide and height high, as
// overlapping parts for Canvas::Union.
std::vector<QPainterPath> Cloud(double left, double bottom, double width, double height, int bumps = 3);

// A crescent moon: a disc with a bite taken out on the right side.
QPainterPath Crescent(QPointF centre, double radius, double angleDeg = 0);

// A wavy line from (x0, y) to (x1, y) with the given number of waves and amplitude.
QPainterPath Wave(double x0, double x1, double y, int waves, double amplitude);

// A zig-zag line from (x0, y) to (x1, y).
QPainterPath ZigZag(double x0, double x1, double y, int teeth, double amplitude);

// An open circular arc around centre from startDeg sweeping sweepDeg (counter-clockwise positive,
// screen coordinates with y down, as QPainterPath::arcTo).
QPainterPath Arc(QPointF centre, double radius, double startDeg, double sweepDeg);

QPainterPath MirroredX(const QPainterPath& path, double axisX);
QPainterPath Rotated(const QPainterPath& path, QPointF centre, double angleDeg);
QPainterPath Scaled(const QPainterPath& path, QPointF centre, double factor);
QPainterPath Moved(const QPainterPath& path, double dx, double dy);

// The point at distance radius from centre in direction angleDeg.
QPointF Polar(QPointF centre, double radius, double angleDeg);

/*
 * Builds QPainterPath outlines in page coordinates. A small reader turns absolute SVG-style
 * command strings into paths, and fixed formulas build circles, stars, petals, hearts, clouds,
 * waves and arcs. Petals and the crescent are built around the origin pointing right, then placed
 * by a QTransform that translates to the anchor and rotates, applied through Transformed. The
 * mirror, rotate, scale and move helpers return new paths and leave their input unchanged.
 * PathFrom throws std::invalid_argument on malformed text.
 */
#include "data/Shapes.h"

#include <QTransform>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Reads the string left to right, treating whitespace and commas as separators, so "M 10,20" and
// "M10 20" read alike.
class CommandReader {
public:
    explicit CommandReader(std::string_view text) : text_(text) {}

    bool AtEnd()
    {
        SkipSeparators();
        return pos_ >= text_.size();
    }

    char Command()
    {
        SkipSeparators();
        // PathFrom calls this only after AtEnd returned false, so pos_ is inside the text. Any
        // character is taken as a command letter; PathFrom decides whether it is known.
        return text_[pos_++];
    }

    double Number()
    {
        SkipSeparators();
        double value = 0;
        const char* first = text_.data() + pos_;
        // std::from_chars does not depend on the locale and accepts a leading minus but not a
        // plus; on an empty remainder it reports an error, so a missing coordinate throws.
        const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value);
        if (error != std::errc())
            throw std::invalid_argument("path: number expected at '" + std::string(text_.substr(pos_)) + "'");
        // Advancing by the parsed length leaves pos_ on the next separator or letter, e.g. "12.5L"
        // stops at 'L'.
        pos_ += static_cast<std::size_t>(end - first);
        return value;
    }

    QPointF Point()
    {
        const double x = Number();
        const double y = Number();
        return {x, y};
    }

private:
    void SkipSeparators()
    {
        while (pos_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ','))
            ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

QPainterPath Transformed(const QPainterPath& path, const QTransform& transform) { return transform.map(path); }

}  // namespace

QPainterPath PathFrom(std::string_view commands)
{
    QPainterPath path;
    CommandReader reader(commands);
    while (!reader.AtEnd()) {
        // Only the upper-case absolute commands are known; a lower-case 'm' or an 'H' falls to
        // default and throws.
        switch (const char command = reader.Command()) {
            case 'M':
                path.moveTo(reader.Point());
                break;
            case 'L':
                path.lineTo(reader.Point());
                break;
            case 'Q': {
                // Points are read into locals one statement at a time because C++ leaves the order
                // of evaluating function arguments unspecified; two reader.Point() calls in one
                // argument list could swap the control and end points.
                const QPointF control = reader.Point();
                path.quadTo(control, reader.Point());
                break;
            }
            case 'C': {
                // Same reason: the two control points are read in order before the end point.
                const QPointF first = reader.Point();
                const QPointF second = reader.Point();
                path.cubicTo(first, second, reader.Point());
                break;
            }
            case 'Z':
                path.closeSubpath();
                break;
            default:
                throw std::invalid_argument(std::string("path: unknown command '") + command + "'");
        }
    }
    return path;
}

// The commands are parsed around (0, 0) and then translated, so their coordinates are offsets from
// origin.
QPainterPath PathAt(QPointF origin, std::string_view commands) { return PathFrom(commands).translated(origin); }

QPainterPath Circle(QPointF centre, double radius) { return Ellipse(centre, radius, radius); }

QPainterPath Ellipse(QPointF centre, double radiusX, double radiusY)
{
    QPainterPath path;
    path.addEllipse(centre, radiusX, radiusY);
    return path;
}

QPainterPath Rect(double left, double top, double width, double height, double cornerRadius)
{
    QPainterPath path;
    // A zero or negative radius gives square corners.
    if (cornerRadius > 0)
        path.addRoundedRect(left, top, width, height, cornerRadius, cornerRadius);
    else
        path.addRect(left, top, width, height);
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> corners)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& corner : corners) {
        if (first)
            path.moveTo(corner);
        else
            path.lineTo(corner);
        first = false;
    }
    // Adds the closing edge back to the first corner; Polyline below leaves this out and stays
    // open.
    path.closeSubpath();
    return path;
}

QPainterPath Polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath Star(QPointF centre, double outerRadius, double innerRadius, int points, double angleDeg)
{
    QPainterPath path;
    // Corners alternate between the outer and inner radius every half step. With 5 points the step
    // is 36 degrees, giving 10 corners at -90, -54, -18, ... with radii outer, inner, outer, ...
    const double step = 180.0 / points;
    for (int i = 0; i < 2 * points; ++i) {
        const QPointF corner = Polar(centre, i % 2 == 0 ? outerRadius : innerRadius, angleDeg + i * step);
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    return path;
}

QPainterPath Petal(QPointF base, double angleDeg, double length, double width)
{
    // Built pointing right from the origin, then turned and moved into place.
    QPainterPath path;
    path.moveTo(0, 0);
    // Each half is a cubic from (0, 0) to (length, 0) whose controls sit at 0.66 width off the
    // axis. Such a curve bulges 0.75 of the control offset, about 0.5 width per side, so the petal
    // is about width wide.
    path.cubicTo(length * 0.3, -width * 0.66, length * 0.7, -width * 0.66, length, 0);
    path.cubicTo(length * 0.7, width * 0.66, length * 0.3, width * 0.66, 0, 0);
    path.closeSubpath();
    // With translate called before rotate, QTransform rotates points about the origin first and
    // then moves them, so the petal turns around its base.
    QTransform transform;
    transform.translate(base.x(), base.y());
    transform.rotate(angleDeg);
    return Transformed(path, transform);
}

QPainterPath RoundPetal(QPointF base, double angleDeg, double length, double width)
{
    QPainterPath path;
    // The far end is two curves of radius about half. For example, width 40 gives half 20, so the
    // rounding starts 20 units before the tip at (length, 0).
    const double half = width / 2;
    path.moveTo(0, 0);
    path.cubicTo(length * 0.25, -half * 0.9, length - half * 1.6, -half, length - half, -half);
    path.cubicTo(length - half * 0.45, -half, length, -half * 0.55, length, 0);
    path.cubicTo(length, half * 0.55, length - half * 0.45, half, length - half, half);
    path.cubicTo(length - half * 1.6, half, length * 0.25, half * 0.9, 0, 0);
    path.closeSubpath();
    QTransform transform;
    transform.translate(base.x(), base.y());
    transform.rotate(angleDeg);
    return Transformed(path, transform);
}

QPainterPath Heart(QPointF centre, double size)
{
    // s is half the size: the point sits at y + s, the notch at y - 0.5s and the lobes reach x ±
    // s. For example, size 50 at (120, 1010) puts the point at (120, 1035) and the lobe sides near
    // x 95 and 145.
    const double s = size / 2;
    const double x = centre.x();
    const double y = centre.y();
    QPainterPath path;
    path.moveTo(x, y + s);
    path.cubicTo(x - s * 0.4, y + s * 0.6, x - s * 1.05, y + s * 0.15, x - s, y - s * 0.35);
    path.cubicTo(x - s * 0.95, y - s * 0.95, x - s * 0.2, y - s * 1.05, x, y - s * 0.5);
    path.cubicTo(x + s * 0.2, y - s * 1.05, x + s * 0.95, y - s * 0.95, x + s, y - s * 0.35);
    path.cubicTo(x + s * 1.05, y + s * 0.15, x + s * 0.4, y + s * 0.6, x, y + s);
    path.closeSubpath();
    return path;
}

std::vector<QPainterPath> Cloud(double left, double bottom, double width, double height, int bumps)
{
    // A flat rounded base with bumps along its top, the middle ones the biggest.
    const double baseHeight = height * 0.5;
    // The base is the lower half of the box; its corner radius is half its height, so its ends are
    // fully round.
    std::vector<QPainterPath> parts{Rect(left, bottom - baseHeight, width, baseHeight, baseHeight / 2)};
    // The bumps share the width left after removing the two round ends, one step each.
    const double step = (width - baseHeight) / bumps;
    for (int i = 0; i < bumps; ++i) {
        const double middle = (i + 0.5) / bumps;
        // A bump's radius runs from 0.62 step at the ends towards 0.87 step in the middle. For
        // example, Cloud(640, 215, 260, 120, 3) gives baseHeight 60 and step 66.7, and the middle
        // bump gets radius 58 at x 770.
        const double radius = step * (0.62 + 0.25 * std::sin(middle * std::numbers::pi));
        const double x = left + baseHeight / 2 + step * (i + 0.5);
        // The max keeps each bump centre no higher than the base's top edge. In the example above
        // 215 - 120 + 58 = 153 is raised to 155, so the bump's top ends at 97, inside the box top
        // at 95.
        const double y = std::max(bottom - height + radius, bottom - baseHeight);
        parts.push_back(Circle(QPointF(x, y), radius));
    }
    return parts;
}

QPainterPath Crescent(QPointF centre, double radius, double angleDeg)
{
    QPainterPath path;
    path.moveTo(0, -radius);
    path.cubicTo(-radius * 1.33, -radius, -radius * 1.33, radius, 0, radius);
    path.cubicTo(-radius * 0.45, radius * 0.55, -radius * 0.45, -radius * 0.55, 0, -radius);
    path.closeSubpath();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(angleDeg);
    return Transformed(path, transform);
}

QPainterPath Wave(double x0, double x1, double y, int waves, double amplitude)
{
    QPainterPath path;
    path.moveTo(x0, y);
    // Each wave takes one step: a crest amplitude above y and then a trough below. Each half is a
    // cubic whose two controls coincide at the peak.
    const double step = (x1 - x0) / waves;
    for (int i = 0; i < waves; ++i) {
        const double a = x0 + i * step;
        path.cubicTo(a + step * 0.25, y - amplitude, a + step * 0.25, y - amplitude, a + step * 0.5, y);
        path.cubicTo(a + step * 0.75, y + amplitude, a + step * 0.75, y + amplitude, a + step, y);
    }
    return path;
}

QPainterPath ZigZag(double x0, double x1, double y, int teeth, double amplitude)
{
    QPainterPath path;
    path.moveTo(x0, y);
    // Each tooth rises to y - amplitude at its midpoint and returns to y, so a positive amplitude
    // points up on screen.
    const double step = (x1 - x0) / teeth;
    for (int i = 0; i < teeth; ++i) {
        path.lineTo(x0 + (i + 0.5) * step, y - amplitude);
        path.lineTo(x0 + (i + 1) * step, y);
    }
    return path;
}

QPainterPath Arc(QPointF centre, double radius, double startDeg, double sweepDeg)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Moves to the arc's start first, because arcTo would otherwise draw a line from the current
    // position to it.
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, sweepDeg);
    return path;
}

QPainterPath MirroredX(const QPainterPath& path, double axisX)
{
    // The matrix maps x to 2 * axisX - x and keeps y. For example, axis 500 sends x 700 to 300.
    return Transformed(path, QTransform(-1, 0, 0, 1, 2 * axisX, 0));
}

QPainterPath Rotated(const QPainterPath& path, QPointF centre, double angleDeg)
{
    // Translating, rotating and translating back pivots around centre instead of the origin; with
    // y pointing down, positive angles turn clockwise on screen.
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(angleDeg);
    transform.translate(-centre.x(), -centre.y());
    return Transformed(path, transform);
}

QPainterPath Scaled(const QPainterPath& path, QPointF centre, double factor)
{
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.scale(factor, factor);
    transform.translate(-centre.x(), -centre.y());
    return Transformed(path, transform);
}

QPainterPath Moved(const QPainterPath& path, double dx, double dy) { return path.translated(dx, dy); }

QPointF Polar(QPointF centre, double radius, double angleDeg)
{
    const double a = Radians(angleDeg);
    // Angles start at +x and grow towards +y, which is down the page: Polar((0, 0), 10, 90) is
    // about (0, 10).
    return {centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a)};
}

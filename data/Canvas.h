// The drawing surface of one colouring page: a painter set up so that the page's short side is
// 1000 logical units whatever the pixel size, with black outlines on white as the only ink.
// Pictures get one from RenderPage (PageRenderer.h); it does not choose sizes or write files.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QSizeF>

#include <vector>

// Outline widths in logical units: about 8 and 6 pixels on an A4 page at 150 dpi.
inline constexpr double kLine = 6.5;
inline constexpr double kThinLine = 5.0;

class Canvas {
public:
    Canvas(QPainter& painter, QSizeF logicalSize);

    double Width() const { return size_.width(); }
    double Height() const { return size_.height(); }
    QPointF Centre() const { return {size_.width() / 2, size_.height() / 2}; }
    // The rounded border a little inside the page's edge that frames most pages.
    QPainterPath Frame() const;

    // A closed area: filled white (hiding whatever lies behind) and outlined in black.
    void Shape(const QPainterPath& path, double width = kLine);
    // Several overlapping areas drawn as one: only the outline of their union shows.
    void Union(const std::vector<QPainterPath>& parts, double width = kLine);
    // Black strokes only, for details inside areas and open lines.
    void Line(const QPainterPath& path, double width = kLine);
    // A dashed black line, for stitches and flight paths.
    void Dashed(const QPainterPath& path, double width = kThinLine * 0.8);
    // Solid black, for pupils and small dots.
    void Ink(const QPainterPath& path);
    // Clears an area to white without an outline.
    void Erase(const QPainterPath& path);

    // Limits drawing to an area until the matching Unclip; clips nest.
    void Clip(const QPainterPath& area);
    void Unclip();

    QPainter& Painter() { return painter_; }

private:
    QPen Pen(double width) const;

    QPainter& painter_;
    QSizeF size_;
};

/*
 * Wraps a caller-owned QPainter with a few fixed drawing styles that share one round-capped black
 * pen and white or black fills. Each drawing method sets both pen and brush before it draws, so no
 * style carries over into the next call. Clip saves the painter state and Unclip restores it, so
 * every Clip needs its own Unclip.
 */
#include "data/Canvas.h"

Canvas::Canvas(QPainter& painter, QSizeF logicalSize) : painter_(painter), size_(logicalSize) {}

QPainterPath Canvas::Frame() const
{
    // The frame is inset 40 units on each side with corner radius 36, so on a 1000 by 1414 page it
    // is a 920 by 1334 rectangle.
    constexpr double kMargin = 40;
    QPainterPath frame;
    frame.addRoundedRect(kMargin, kMargin, size_.width() - 2 * kMargin, size_.height() - 2 * kMargin, 36, 36);
    return frame;
}

QPen Canvas::Pen(double width) const
{
    QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

void Canvas::Shape(const QPainterPath& path, double width)
{
    painter_.setPen(Pen(width));
    painter_.setBrush(Qt::white);
    painter_.drawPath(path);
}

void Canvas::Union(const std::vector<QPainterPath>& parts, double width)
{
    // Each part's outline is drawn twice as wide, then all parts are filled white: the inner halves
    // of the strokes and every outline inside the union disappear, and the outer half stays.
    painter_.setBrush(Qt::NoBrush);
    // All outlines must be drawn before any fill; if they alternated, a later part's outline would
    // cross an earlier part's white interior.
    painter_.setPen(Pen(2 * width));
    for (const QPainterPath& part : parts)
        painter_.drawPath(part);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(Qt::white);
    for (const QPainterPath& part : parts)
        painter_.drawPath(part);
}

void Canvas::Line(const QPainterPath& path, double width)
{
    painter_.setPen(Pen(width));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(path);
}

void Canvas::Dashed(const QPainterPath& path, double width)
{
    QPen pen = Pen(width);
    // Qt multiplies dash lengths by the pen width, so at the default width of 4 each dash is 10
    // units and each gap 12, and the round caps lengthen the dashes a little.
    pen.setDashPattern({2.5, 3});  // in pen widths
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(path);
}

void Canvas::Ink(const QPainterPath& path)
{
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(Qt::black);
    painter_.drawPath(path);
}

void Canvas::Erase(const QPainterPath& path)
{
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(Qt::white);
    painter_.drawPath(path);
}

void Canvas::Clip(const QPainterPath& area)
{
    // The save comes first, so Unclip's restore drops this clip along with any pen or brush set
    // while clipped; IntersectClip narrows any clip already set, which is what lets clips nest.
    painter_.save();
    painter_.setClipPath(area, Qt::IntersectClip);
}

void Canvas::Unclip() { painter_.restore(); }

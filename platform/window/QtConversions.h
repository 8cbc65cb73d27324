// Conversions between the layer's colour values, fonts, sizes and margins and Qt's. Platform use only.
#pragma once

#include "platform/base/Types.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QSize>

inline QColor ToQColor(TColor color)
{
    // TColor holds red in its low byte, green in the next and blue in the third; the top byte is
    // never read, so the QColor is always opaque. For example, 0x0000FF gives QColor(255, 0, 0).
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

inline QFont ToQFont(const TFont& font)
{
    QFont result(QString::fromStdString(font.Name));
    // The height is set in pixels, not points.
    result.setPixelSize(font.PixelHeight);
    result.setBold(font.Bold);
    return result;
}

inline QSize ToQSize(TSize size) { return {size.Width, size.Height}; }

inline QMargins ToQMargins(TMargins margins) { return {margins.Left, margins.Top, margins.Right, margins.Bottom}; }

inline TMargins FromQMargins(QMargins margins)
{
    // This is the inverse of ToQMargins, with the same side order.
    return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}

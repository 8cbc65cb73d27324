// Conversions between the layer's colour values and fonts and Qt's. Platform use only.
#pragma once

#include "platform/base/Types.h"

#include <QColor>
#include <QFont>

inline QColor ToQColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

inline QFont ToQFont(const TFont& font)
{
    QFont result(QString::fromStdString(font.Name));
    result.setPixelSize(font.PixelHeight);
    result.setBold(font.Bold);
    return result;
}

// The one typeface of the artworks and the welcome page: DejaVu Sans Bold from fonts-dejavu-core,
// unhinted so that its outlines scale cleanly. Needs a QGuiApplication; it does not lay out text.
#pragma once

#include <QFont>
#include <QPainterPath>
#include <QString>

// Throws std::runtime_error when the font is not installed, so that no other face slips into a
// drawing that must come out the same on every machine.
QFont TitleFont(int pixelSize);

// The outline of text in the title font, scaled so that its capitals are capHeight units high,
// with the left end of its baseline at origin.
QPainterPath TitleText(const QString& text, QPointF origin, double capHeight);
